/*
 * Builds the search URLs sent to GitHub and GitLab and turns their JSON answers into HostedProject
 * lists. For each provider, requests gives two URLs: one searching by name or text and one by
 * topic, where the topic form is the query lowercased with its words joined by hyphens. items
 * extracts the project objects from an answer, and keptProjects checks each again locally, so only
 * projects whose name, full name or topics match survive, keyed by id so one found by both
 * requests appears once.
 */
#include "search/ProviderAnswers.h"

#include <QRegularExpression>

namespace tarnwick::search {
namespace {

using Json = nlohmann::json;

const QRegularExpression &whiteSpace()
{
    // Built once and shared by every function here that splits or collapses whitespace runs.
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return runs;
}

// Query-string form: UTF-8, percent-escaped, a space written as "+".
QString encoded(const QString &value)
{
    // toPercentEncoding escapes every reserved character, '+' included as %2B, so the only '+'
    // left stands for a space: "c++ tools" becomes "c%2B%2B+tools".
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

QUrl withQuery(const QUrl &root, const QString &path, const QList<std::pair<QString, QString>> &parameters)
{
    QUrl url = root;
    QString base = root.path();
    // Trailing slashes are dropped so a root path "/api/" and "/search/repositories" join as
    // "/api/search/repositories", without a double slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    QStringList pairs;
    for (const auto &[key, value] : parameters)
        pairs.append(key + u'=' + encoded(value));
    url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    return url;
}

// A missing member and a non-string value, such as a null description, both give none.
std::optional<QString> textOf(const Json &item, const char *key)
{
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QString normalisedQuery(const QString &query)
{
    return query.trimmed().replace(whiteSpace(), QStringLiteral(" "));
}

QString topicForm(const QString &query)
{
    return query.toLower().replace(whiteSpace(), QStringLiteral("-"));
}

// Each term need only appear as a substring, in any order: "site static" matches "static-site". An
// empty query has no terms and matches everything.
bool containsAllTerms(const QString &text, const QString &query)
{
    const QString lower = text.toLower();
    const QStringList terms = query.toLower().split(whiteSpace(), Qt::SkipEmptyParts);
    return std::all_of(terms.begin(), terms.end(), [&lower](const QString &term) { return lower.contains(term); });
}

QList<QUrl> requests(HostingProvider provider, const QUrl &root, const QString &query)
{
    const QString topic = topicForm(query);
    if (provider == HostingProvider::github) {
        const QString path = QStringLiteral("/search/repositories");
        const auto github = [&](const QString &q) {
            return withQuery(root, path, {{QStringLiteral("q"), q}, {QStringLiteral("sort"), QStringLiteral("stars")},
                                          {QStringLiteral("order"), QStringLiteral("desc")},
                                          {QStringLiteral("per_page"), QStringLiteral("30")}});
        };
        // The topic search uses the hyphen form, so "Static Site" asks for topic:static-site.
        return {github(query + QStringLiteral(" in:name is:public")),
                github(QStringLiteral("topic:") + topic + QStringLiteral(" is:public"))};
    }
    // GitLab's two requests share these parameters and differ only in a final search or topic
    // pair.
    const QList<std::pair<QString, QString>> common{
        {QStringLiteral("simple"), QStringLiteral("true")},      {QStringLiteral("per_page"), QStringLiteral("30")},
        {QStringLiteral("order_by"), QStringLiteral("star_count")}, {QStringLiteral("sort"), QStringLiteral("desc")},
        {QStringLiteral("visibility"), QStringLiteral("public")}};
    const QString path = QStringLiteral("/api/v4/projects");
    return {withQuery(root, path, common + QList<std::pair<QString, QString>>{{QStringLiteral("search"), query}}),
            withQuery(root, path, common + QList<std::pair<QString, QString>>{{QStringLiteral("topic"), topic}})};
}

// GitHub wraps the list in an "items" member and a non-object answer throws AnswerError; GitLab
// answers a bare array. A missing or non-array list gives an empty result, and non-object entries
// are dropped.
QList<Json> items(HostingProvider provider, const Json &answer)
{
    QList<Json> result;
    const Json *list = &answer;
    if (provider == HostingProvider::github) {
        if (!answer.is_object())
            throw AnswerError("GitHub's answer is not an object");
        const auto found = answer.find("items");
        if (found == answer.end())
            return result;
        list = &*found;
    }
    if (!list->is_array())
        return result;
    for (const Json &item : *list)
        if (item.is_object())
            result.append(item);
    return result;
}

QList<HostedProject> keptProjects(HostingProvider provider, const QList<Json> &items, const QString &query)
{
    const bool github = provider == HostingProvider::github;
    const QString topic = topicForm(query);
    QList<HostedProject> kept;
    QHash<QString, qsizetype> placeOf;
    for (const Json &item : items) {
        const QString name = textOf(item, "name").value_or(QString());
        // When the full-name member is absent the short name stands in.
        const QString fullName = textOf(item, github ? "full_name" : "path_with_namespace").value_or(name);
        QStringList topics;
        if (const auto found = item.find("topics"); found != item.end() && found->is_array())
            for (const Json &t : *found)
                if (t.is_string())
                    topics.append(QString::fromStdString(t.get<std::string>()));
        // A topic matches when it contains the topic form: query "static site" keeps a project
        // tagged "static-site-generator".
        const bool matches = containsAllTerms(name, query) || containsAllTerms(fullName, query)
            || std::any_of(topics.begin(), topics.end(), [&topic](const QString &t) { return t.toLower().contains(topic); });
        if (!matches)
            continue;
        const std::optional<QString> webUrl = textOf(item, github ? "html_url" : "web_url");
        const std::optional<QString> cloneUrl = textOf(item, github ? "clone_url" : "http_url_to_repo");
        if (!webUrl || !cloneUrl)
            continue;
        QString id = fullName;
        // A string id is used as is and a number as its JSON text (42 gives "42"); a missing or
        // null id falls back to the full name.
        if (const auto found = item.find("id"); found != item.end() && !found->is_null())
            id = found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString::fromStdString(found->dump());
        qint64 stars = 0;
        if (const auto found = item.find(github ? "stargazers_count" : "star_count");
            found != item.end() && found->is_number_integer())
            stars = found->get<qint64>();
        HostedProject project{provider, id, name, fullName, textOf(item, "description").value_or(QString()), *webUrl,
                              *cloneUrl, topics, stars, textOf(item, github ? "language" : "programming_language")};
        // A later item with the same id replaces the earlier one in its first position, so the
        // order follows first appearance.
        if (const auto place = placeOf.constFind(id); place != placeOf.cend()) {
            kept[*place] = std::move(project);
        } else {
            placeOf.insert(id, kept.size());
            kept.append(std::move(project));
        }
    }
    return kept;
}

} // namespace tarnwick::search
