#include "dialogs/DialogAwait.h"

#include <QCoreApplication>
#include <coroutine>
#include <memory>

namespace tarnwick {
namespace {

struct Outcome {
    bool done = false;
    std::optional<int> result;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;

    void complete(std::optional<int> value)
    {
        if (done)
            return;
        done = true;
        result = value;
        QObject::disconnect(finished);
        QObject::disconnect(destroyed);
        if (auto handle = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

struct OutcomeAwaiter {
    std::shared_ptr<Outcome> outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<std::optional<int>> dialogFinished(QDialog *dialog)
{
    auto outcome = std::make_shared<Outcome>();
    if (!dialog)
        co_return std::nullopt;
    outcome->finished = QObject::connect(dialog, &QDialog::finished, qApp, [outcome](int result) { outcome->complete(result); });
    outcome->destroyed = QObject::connect(dialog, &QObject::destroyed, qApp, [outcome] { outcome->complete(std::nullopt); });
    co_await OutcomeAwaiter{outcome};
    co_return outcome->result;
}

} // namespace tarnwick
