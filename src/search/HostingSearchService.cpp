#include "search/HostingSearchService.h"

#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Platform.h"
#include "search/ProviderAnswers.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>
#include <array>
#include <coroutine>
#include <vector>

namespace tarnwick {
namespace {

const QString unreachable = QStringLiteral("Не удалось связаться с сервисом. Проверьте подключение к интернету.");

// A provider's failure with a message for the user; `cacheable` ones are replayed for an hour.
struct SearchFailure {
    QString message;
    bool cacheable = false;
};

// Waits for a reply's end, or for the reply to be deleted, and goes on right there rather than
// later from the event loop: a search cut off by dispose() finishes at once, while all it uses
// still exists, instead of waiting forever for an event that is dropped with the reply.
struct ReplyEnd {
    QPointer<QNetworkReply> reply;
    std::array<QMetaObject::Connection, 2> connections;

    bool await_ready() const noexcept { return !reply || reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        const auto resume = [this, waiter] {
            for (const QMetaObject::Connection &connection : connections)
                QObject::disconnect(connection);
            waiter.resume(); // this awaiter may be gone after this line
        };
        connections = {QObject::connect(reply.data(), &QNetworkReply::finished, resume),
                       QObject::connect(reply.data(), &QObject::destroyed, resume)};
    }
    void await_resume() const noexcept {}
};

} // namespace

HostingSearchService::HostingSearchService(QProcessEnvironment environment, std::optional<HostingEndpoints> endpoints,
                                           std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_endpoints(endpoints.value_or(HostingEndpoints{QUrl(QStringLiteral("https://api.github.com")),
                                                      QUrl(QStringLiteral("https://gitlab.com"))}))
    , m_clock(std::move(clock))
    , m_client(new QNetworkAccessManager(this))
{
}

QDateTime HostingSearchService::now() const
{
    return m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
}

void HostingSearchService::dispose()
{
    // Nothing is written from now on. The requests still open end here, while everything their
    // searches use is alive: deleting the client alone would leave those searches waiting forever.
    m_disposed = true;
    QNetworkAccessManager *client = m_client.data();
    m_client = nullptr;
    if (!client)
        return;
    for (QNetworkReply *reply : client->findChildren<QNetworkReply *>())
        reply->abort();
    delete client;
}

QString HostingSearchService::cacheFile() const
{
    const QChar separator = platform::pathSeparator();
    const QString folder = platform::ensureApplicationFolder(m_environment, separator);
    if (folder.isEmpty())
        throw std::runtime_error("cannot create the application folder");
    return folder + separator + QStringLiteral("project_search_cache.json");
}

void HostingSearchService::loadCache()
{
    if (m_cache)
        return;
    m_cache.emplace();
    try {
        QFile file(cacheFile());
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return;
        search::LoadedCache loaded = search::decodeCache(file.readAll(), now());
        *m_cache = std::move(loaded.entries);
        for (const auto &fromFile : loaded.recent) {
            const auto existing = std::find_if(m_recent.begin(), m_recent.end(),
                                               [&](const auto &p) { return p.first == fromFile.first; });
            if (existing != m_recent.end())
                existing->second = fromFile.second;
            else
                m_recent.append(fromFile);
        }
    } catch (const std::exception &) {
        m_cache->clear();
    }
}

void HostingSearchService::saveCache() const
{
    if (m_disposed)
        return;
    try {
        // Written beside and renamed over the old file: a crash never leaves half a cache.
        writeFileAtomically(cacheFile(), search::encodeCache(m_cache.value_or(search::CacheEntries()), m_recent));
    } catch (const std::exception &) {
        // A failed write is not reported; the search result is unaffected.
    }
}

QCoro::Task<HostedSearchResult> HostingSearchService::search(QString query, QList<HostingProvider> providers)
{
    query = search::normalisedQuery(query);
    if (query.isEmpty())
        co_return HostedSearchResult{};
    QPointer<HostingSearchService> self(this);
    loadCache();
    // Every provider at once.
    std::vector<QCoro::Task<ProviderOutcome>> running;
    for (const HostingProvider provider : providers)
        running.push_back(searchProvider(provider, query));
    QList<ProviderOutcome> outcomes;
    for (auto &task : running)
        outcomes.append(co_await std::move(task));
    if (!self)
        co_return HostedSearchResult{};
    saveCache();

    HostedSearchResult result;
    QList<HostedProject> merged;
    QHash<QString, qsizetype> placeOf;
    for (const ProviderOutcome &outcome : outcomes) {
        if (outcome.error) {
            result.errors.append({outcome.provider, *outcome.error});
            continue;
        }
        if (outcome.cached)
            result.cachedProviders.append(outcome.provider);
        for (const HostedProject &project : outcome.projects) {
            const QString key = providerName(project.provider) + u':' + project.id;
            if (const auto place = placeOf.constFind(key); place != placeOf.cend()) {
                merged[*place] = project;
            } else {
                placeOf.insert(key, merged.size());
                merged.append(project);
            }
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const HostedProject &a, const HostedProject &b) { return a.stars > b.stars; });
    result.projects = std::move(merged);
    co_return result;
}

QCoro::Task<HostingSearchService::ProviderOutcome> HostingSearchService::searchProvider(HostingProvider provider,
                                                                                        QString query)
{
    ProviderOutcome outcome{provider, false, {}, std::nullopt};
    const QString key = providerName(provider) + u':' + query.toLower();
    for (const auto &[existing, entry] : *m_cache) {
        if (existing == key && entry.fetchedAt.msecsTo(now()) < search::freshMilliseconds) {
            // From memory: nothing is sent and nothing counts toward the limit.
            if (entry.error)
                outcome.error = entry.error;
            else
                outcome = ProviderOutcome{provider, true, entry.projects, std::nullopt};
            co_return outcome;
        }
    }

    const QDateTime started = now();
    auto recent = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto &p) { return p.first == provider; });
    if (recent == m_recent.end()) {
        m_recent.append({provider, {}});
        recent = std::prev(m_recent.end());
    }
    recent->second.removeIf([&started](const QDateTime &time) { return time.msecsTo(started) >= search::recentMilliseconds; });
    if (recent->second.size() >= 4) {
        const qint64 wait = (started.msecsTo(recent->second.first().addMSecs(search::recentMilliseconds))) / 1000;
        outcome.error = QStringLiteral("Слишком частый поиск. Повторите через %1 сек.").arg(std::clamp<qint64>(wait, 1, 60));
        co_return outcome;
    }
    recent->second.append(started);

    QPointer<HostingSearchService> self(this);
    std::optional<QList<HostedProject>> projects;
    std::optional<SearchFailure> failure;
    try {
        projects = co_await searchService(provider, query);
    } catch (const SearchFailure &searchFailure) {
        failure = searchFailure;
    } catch (...) {
        failure = SearchFailure{unreachable, false};
    }
    if (!self) {
        outcome.error = unreachable;
        co_return outcome;
    }
    if (projects) {
        search::store(*m_cache, key, search::CacheEntry{now(), *projects, std::nullopt});
        search::prune(*m_cache, now());
        outcome.projects = std::move(*projects);
        co_return outcome;
    }
    if (failure->cacheable) {
        search::store(*m_cache, key, search::CacheEntry{now(), {}, failure->message});
        search::prune(*m_cache, now());
    }
    outcome.error = failure->message;
    co_return outcome;
}

QCoro::Task<QList<HostedProject>> HostingSearchService::searchService(HostingProvider provider, QString query)
{
    const QList<QUrl> addresses =
        search::requests(provider, provider == HostingProvider::github ? m_endpoints.github : m_endpoints.gitlab, query);
    // Both at once; the failure that came first in time fails the search (a rate limit met by
    // one request is then remembered even when the other fails later for another reason).
    const auto ended = std::make_shared<int>(0);
    auto byName = attempt(addresses[0], provider, ended);
    auto byTopic = attempt(addresses[1], provider, ended);
    const Attempt attempts[2] = {co_await std::move(byName), co_await std::move(byTopic)};
    const Attempt *firstFailed = nullptr;
    for (const Attempt &each : attempts) {
        if (each.failure && (!firstFailed || each.endedAs < firstFailed->endedAs))
            firstFailed = &each;
    }
    if (firstFailed)
        std::rethrow_exception(firstFailed->failure);
    const std::optional<nlohmann::json> answers[2] = {attempts[0].answer, attempts[1].answer};
    QList<nlohmann::json> items = search::items(provider, *answers[0]);
    items += search::items(provider, *answers[1]);
    co_return search::keptProjects(provider, items, query);
}

QCoro::Task<HostingSearchService::Attempt> HostingSearchService::attempt(QUrl address, HostingProvider provider,
                                                                          std::shared_ptr<int> ended)
{
    Attempt result;
    try {
        result.answer = co_await getJson(std::move(address), provider);
    } catch (...) {
        result.failure = std::current_exception();
    }
    result.endedAs = ++*ended;
    co_return result;
}

QCoro::Task<nlohmann::json> HostingSearchService::getJson(QUrl address, HostingProvider provider)
{
    if (!m_client)
        throw std::runtime_error("the search service is closed");
    QNetworkRequest request(address);
    request.setTransferTimeout(15000);
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("user-agent", "Tarnwick/0.2.1");
    if (provider == HostingProvider::github)
        request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    QPointer<QNetworkReply> reply = m_client->get(request);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    // The head must come within the limit (the timer then gives up on a reply still without a
    // status); the body may take as long as it takes. The timer lives with the reply, since the
    // search may go on from inside the timer's own signal.
    auto *headTimer = new QTimer(reply.data());
    headTimer->setSingleShot(true);
    QObject::connect(headTimer, &QTimer::timeout, reply.data(), [reply] {
        if (reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
            reply->abort();
    });
    headTimer->start(headTimeout);
    // An answer past the bound (announced, or as it arrives) is not read on: memory stays bounded
    // whatever a server sends.
    const auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(),
                     [reply, tooLarge](qint64 received, qint64 total) {
                         if (reply && (received > maximumAnswerBytes || total > maximumAnswerBytes)) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    co_await ReplyEnd{reply};
    if (!reply)
        throw std::runtime_error("the search service is closed");
    headTimer->stop();
    if (*tooLarge)
        throw SearchFailure{QStringLiteral("Ответ сервиса слишком большой (больше 8 МБ)."), false};

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isNull())
        throw std::runtime_error(reply->errorString().toStdString());
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    if (code >= 200 && code <= 299)
        co_return nlohmann::json::parse(body.constBegin(), body.constEnd());

    if (code == 403 || code == 429) {
        const QByteArray retry = reply->rawHeader("retry-after");
        throw SearchFailure{reply->hasRawHeader("retry-after")
                                ? QStringLiteral("Сервис ограничил поиск. Повторите через ") + QString::fromLatin1(retry)
                                      + QStringLiteral(" сек.")
                                : QStringLiteral("Сервис ограничил частоту поиска. Попробуйте позже."),
                            true};
    }
    QString detail = QStringLiteral("HTTP %1").arg(code);
    try {
        const nlohmann::json decoded = nlohmann::json::parse(body.constBegin(), body.constEnd());
        if (decoded.is_object() && decoded.contains("message") && decoded["message"].is_string())
            detail = QString::fromStdString(decoded["message"].get<std::string>());
    } catch (const nlohmann::json::exception &) {
    }
    throw SearchFailure{providerLabel(provider) + QStringLiteral(": ") + detail, false};
}

} // namespace tarnwick
