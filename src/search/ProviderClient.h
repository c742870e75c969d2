#pragma once

#include "search/HostedProject.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The HTTP side of the project search: one provider's two requests, their answers and how each
// failure reads to the user.
namespace tarnwick::search {

// A provider's failure with a message for the user; `cacheable` ones are replayed for an hour.
struct SearchFailure {
    QString message;
    bool cacheable = false;
};

// What one provider answered: its projects, or the failure that ended its search.
struct ProviderAnswer {
    QList<HostedProject> projects;
    std::optional<SearchFailure> failure;
};

// "Could not reach the service": every failure that has no message of its own.
QString unreachableMessage();

class ProviderClient
{
public:
    // The HTTP client is a child of `owner`, so that it goes only when the owner does.
    explicit ProviderClient(QObject *owner);

    // Both requests of the provider on the API root at once. Never throws.
    QCoro::Task<ProviderAnswer> search(HostingProvider provider, QUrl root, QString query,
                                       std::chrono::milliseconds headTimeout);
    // Ends the open requests and the client; every search still waiting finishes at once.
    void close();

private:
    QCoro::Task<QList<HostedProject>> fetch(HostingProvider provider, QUrl root, QString query,
                                            std::chrono::milliseconds headTimeout);
    // One request's answer or failure, with the place of its end among the requests counted by
    // `ended`, so that the failure that came first in time can be told.
    struct Attempt {
        std::optional<nlohmann::json> answer;
        std::exception_ptr failure;
        int endedAs = 0;
    };
    QCoro::Task<Attempt> attempt(QUrl address, HostingProvider provider, std::chrono::milliseconds headTimeout,
                                 std::shared_ptr<int> ended);
    QCoro::Task<nlohmann::json> getJson(QUrl address, HostingProvider provider, std::chrono::milliseconds headTimeout);

    // The most of an answer that is read; a bigger one fails the search.
    static constexpr qint64 maximumAnswerBytes = 8 * 1024 * 1024;

    QPointer<QNetworkAccessManager> m_client;
};

} // namespace tarnwick::search
