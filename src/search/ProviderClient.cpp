#include "search/ProviderClient.h"

#include "search/ProviderAnswers.h"
#include "platform/ProductVersion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>
#include <array>
#include <coroutine>

namespace tarnwick::search {
namespace {

// Waits for a reply's end, or for the reply to be deleted, and goes on right there rather than
// later from the event loop: a search cut off by close() finishes at once, while all it uses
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

QString unreachableMessage()
{
    return QStringLiteral("Не удалось связаться с сервисом. Проверьте подключение к интернету.");
}

ProviderClient::ProviderClient(QObject *owner)
    : m_client(new QNetworkAccessManager(owner))
{
}

void ProviderClient::close()
{
    // The requests still open end here, while everything their searches use is alive: deleting
    // the client alone would leave those searches waiting forever.
    QNetworkAccessManager *client = m_client.data();
    m_client = nullptr;
    if (!client)
        return;
    for (QNetworkReply *reply : client->findChildren<QNetworkReply *>())
        reply->abort();
    delete client;
}

// None of the coroutines below touches this object after a wait: the service it belongs to may
// be gone by then.
QCoro::Task<ProviderAnswer> ProviderClient::search(HostingProvider provider, QUrl root, QString query,
                                                   std::chrono::milliseconds headTimeout)
{
    ProviderAnswer answer;
    try {
        answer.projects = co_await fetch(provider, std::move(root), std::move(query), headTimeout);
    } catch (const SearchFailure &failure) {
        answer.failure = failure;
    } catch (...) {
        answer.failure = SearchFailure{unreachableMessage(), false};
    }
    co_return answer;
}

QCoro::Task<QList<HostedProject>> ProviderClient::fetch(HostingProvider provider, QUrl root, QString query,
                                                        std::chrono::milliseconds headTimeout)
{
    const QList<QUrl> addresses = requests(provider, root, query);
    // Both at once; the failure that came first in time fails the search (a rate limit met by
    // one request is then remembered even when the other fails later for another reason).
    const auto ended = std::make_shared<int>(0);
    auto byName = attempt(addresses[0], provider, headTimeout, ended);
    auto byTopic = attempt(addresses[1], provider, headTimeout, ended);
    const Attempt attempts[2] = {co_await std::move(byName), co_await std::move(byTopic)};
    const Attempt *firstFailed = nullptr;
    for (const Attempt &each : attempts) {
        if (each.failure && (!firstFailed || each.endedAs < firstFailed->endedAs))
            firstFailed = &each;
    }
    if (firstFailed)
        std::rethrow_exception(firstFailed->failure);
    QList<nlohmann::json> found = items(provider, *attempts[0].answer);
    found += items(provider, *attempts[1].answer);
    co_return keptProjects(provider, found, query);
}

QCoro::Task<ProviderClient::Attempt> ProviderClient::attempt(QUrl address, HostingProvider provider,
                                                             std::chrono::milliseconds headTimeout,
                                                             std::shared_ptr<int> ended)
{
    Attempt result;
    try {
        result.answer = co_await getJson(std::move(address), provider, headTimeout);
    } catch (...) {
        result.failure = std::current_exception();
    }
    result.endedAs = ++*ended;
    co_return result;
}

QCoro::Task<nlohmann::json> ProviderClient::getJson(QUrl address, HostingProvider provider,
                                                    std::chrono::milliseconds headTimeout)
{
    if (!m_client)
        throw std::runtime_error("the search service is closed");
    QNetworkRequest request(address);
    request.setTransferTimeout(15000);
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("user-agent", QByteArrayLiteral("Tarnwick/") + product::version);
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
    co_await ReplyEnd{reply, {}};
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

} // namespace tarnwick::search
