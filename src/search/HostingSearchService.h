#pragma once

#include "search/HostedProject.h"
#include "search/ProviderClient.h"
#include "search/ResultMerge.h"
#include "search/SearchMemory.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick {

// API roots; the request paths ("/search/repositories", "/api/v4/projects") are appended to the
// root's own path. The defaults are the two services' public API hosts.
struct HostingEndpoints {
    QUrl github;
    QUrl gitlab;
};

// Searches public projects on GitHub and GitLab: both requests of each service at once, a
// one-hour cache kept in a file, and at most four network searches per service in any minute.
// It only coordinates: ProviderClient sends the requests, SearchMemory keeps the cache and the
// limit, mergeOutcomes builds the result.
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
    QString cacheFile() const { return m_memory.cacheFile(); }

private:
    QCoro::Task<search::ProviderOutcome> searchProvider(HostingProvider provider, QString query);
    QDateTime now() const;

    HostingEndpoints m_endpoints;
    std::function<QDateTime()> m_clock;
    search::SearchMemory m_memory;
    search::ProviderClient m_http;
    bool m_disposed = false;
};

} // namespace tarnwick
