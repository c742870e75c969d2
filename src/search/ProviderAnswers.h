#pragma once

#include "search/HostedProject.h"

#include <QUrl>
#include <stdexcept>

// What a search asks each service and what it keeps of the answers: pure functions, tested
// with literal answers.
namespace tarnwick::search {

// Trimmed, with every run of white space one space.
QString normalisedQuery(const QString &query);
// The query in lower case with runs of white space as "-": the form a topic takes.
QString topicForm(const QString &query);
// Whether the lower-case text holds every lower-case term of the query.
bool containsAllTerms(const QString &text, const QString &query);

// The two requests of a provider, by name and by topic, on the API root (its path kept).
QList<QUrl> requests(HostingProvider provider, const QUrl &root, const QString &query);

// Thrown for an answer whose shape is unusable as a whole (GitHub's top level not an object).
class AnswerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The items of one decoded answer: GitHub's "items" array, or GitLab's top-level array.
QList<nlohmann::json> items(HostingProvider provider, const nlohmann::json &answer);
// The matching items as projects, in order; a later item with the same id replaces an earlier
// one in its place.
QList<HostedProject> keptProjects(HostingProvider provider, const QList<nlohmann::json> &items, const QString &query);

} // namespace tarnwick::search
