#pragma once

#include "search/HostedProject.h"
#include "search/SearchCache.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <memory>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tarnwick {

// API roots; the request paths ("/search/repositories", "/api/v4/projects") are appended to the
// root's own path. The defaults are the two services' public API hosts.
struct HostingEndpoints {
    QUrl github;
    QUrl gitlab;
};

// Searches public projects on GitHub and GitLab: both requests of each service at once, a
// one-hour cache kept in a file, and at most four network searches per service in any minute.
class HostingSearchService : public QObject
{
public:
    // `environment` gives HOME / USERPROFILE for the cache file; `clock` gives "now" in UTC.
    explicit HostingSearchService(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                                  std::optional<HostingEndpoints> endpoints = std::nullopt,
                                  std::function<QDateTime()> clock = {}, QObject *parent = nullptr);
    // Never fails: every failure is one message per provider in the result.
    QCoro::Task<HostedSearchResult> search(QString query, QList<HostingProvider> providers);
    // Closes the HTTP client at once, abandoning open requests.
    void dispose();
    // Another server for the searches that follow (a company's own GitHub or GitLab, or a test's).
    void setEndpoints(HostingEndpoints endpoints) { m_endpoints = std::move(endpoints); }

    // How long the response head may take.
    std::chrono::milliseconds headTimeout{20000};

    // The cache file, its folder created on demand; throws std::runtime_error when it cannot be.
    QString cacheFile() const;

private:
    struct ProviderOutcome {
        HostingProvider provider;
        bool cached = false;
        QList<HostedProject> projects;
        std::optional<QString> error;
    };

    QCoro::Task<ProviderOutcome> searchProvider(HostingProvider provider, QString query);
    QCoro::Task<QList<HostedProject>> searchService(HostingProvider provider, QString query);
    // The most of an answer that is read; a bigger one fails the search.
    static constexpr qint64 maximumAnswerBytes = 8 * 1024 * 1024;
    QCoro::Task<nlohmann::json> getJson(QUrl address, HostingProvider provider);
    // One request's answer or failure, with the place of its end among the requests counted by
    // `ended`, so that the failure that came first in time can be told.
    struct Attempt {
        std::optional<nlohmann::json> answer;
        std::exception_ptr failure;
        int endedAs = 0;
    };
    QCoro::Task<Attempt> attempt(QUrl address, HostingProvider provider, std::shared_ptr<int> ended);
    void loadCache();
    void saveCache() const;
    QDateTime now() const;

    QProcessEnvironment m_environment;
    HostingEndpoints m_endpoints;
    std::function<QDateTime()> m_clock;
    QPointer<QNetworkAccessManager> m_client;
    bool m_disposed = false;
    std::optional<search::CacheEntries> m_cache;
    search::RecentSearches m_recent;
};

} // namespace tarnwick
