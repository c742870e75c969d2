#include "search/HostingSearchService.h"

#include "search/ProviderAnswers.h"

#include <vector>

namespace tarnwick {

HostingSearchService::HostingSearchService(QProcessEnvironment environment, std::optional<HostingEndpoints> endpoints,
                                           std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent)
    , m_endpoints(endpoints.value_or(HostingEndpoints{QUrl(QStringLiteral("https://api.github.com")),
                                                      QUrl(QStringLiteral("https://gitlab.com"))}))
    , m_clock(std::move(clock))
    , m_memory(std::move(environment))
    // The HTTP client is this object's child, not the member's: it goes in ~QObject, after every
    // QPointer to this object reads null, so the searches it cuts off return without touching a
    // member that is already gone.
    , m_http(this)
{
}

QDateTime HostingSearchService::now() const
{
    return m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
}

void HostingSearchService::dispose()
{
    // Nothing is written from now on; the searches cut off below finish at once.
    m_disposed = true;
    m_http.close();
}

QCoro::Task<HostedSearchResult> HostingSearchService::search(QString query, QList<HostingProvider> providers)
{
    query = search::normalisedQuery(query);
    if (query.isEmpty())
        co_return HostedSearchResult{};
    QPointer<HostingSearchService> self(this);
    m_memory.load(now());
    // Every provider at once.
    std::vector<QCoro::Task<search::ProviderOutcome>> running;
    for (const HostingProvider provider : providers)
        running.push_back(searchProvider(provider, query));
    QList<search::ProviderOutcome> outcomes;
    for (auto &task : running)
        outcomes.append(co_await std::move(task));
    if (!self)
        co_return HostedSearchResult{};
    if (!m_disposed)
        m_memory.save();
    co_return search::mergeOutcomes(outcomes);
}

QCoro::Task<search::ProviderOutcome> HostingSearchService::searchProvider(HostingProvider provider, QString query)
{
    search::ProviderOutcome outcome{provider, false, {}, std::nullopt};
    const QString key = providerName(provider) + u':' + query.toLower();
    if (const std::optional<search::CacheEntry> entry = m_memory.fresh(key, now())) {
        // From memory: nothing is sent and nothing counts toward the limit.
        if (entry->error)
            outcome.error = entry->error;
        else
            outcome = search::ProviderOutcome{provider, true, entry->projects, std::nullopt};
        co_return outcome;
    }
    if (std::optional<QString> refused = m_memory.startSearch(provider, now())) {
        outcome.error = std::move(refused);
        co_return outcome;
    }

    QPointer<HostingSearchService> self(this);
    QUrl root = provider == HostingProvider::github ? m_endpoints.github : m_endpoints.gitlab;
    search::ProviderAnswer answer = co_await m_http.search(provider, std::move(root), query, headTimeout);
    if (!self) {
        outcome.error = search::unreachableMessage();
        co_return outcome;
    }
    const QDateTime arrived = now();
    if (!answer.failure) {
        m_memory.remember(key, search::CacheEntry{arrived, answer.projects, std::nullopt}, arrived);
        outcome.projects = std::move(answer.projects);
        co_return outcome;
    }
    if (answer.failure->cacheable)
        m_memory.remember(key, search::CacheEntry{arrived, {}, answer.failure->message}, arrived);
    outcome.error = answer.failure->message;
    co_return outcome;
}

} // namespace tarnwick
