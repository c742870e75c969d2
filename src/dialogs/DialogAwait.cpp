#include "dialogs/DialogAwait.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace tarnwick {
namespace {

struct Outcome {
    bool done = false;
    std::optional<int> result;
    std::function<void(int)> readAnswer;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;

    void disconnect()
    {
        QObject::disconnect(finished);
        QObject::disconnect(destroyed);
        readAnswer = {};
    }

    void complete(std::optional<int> value)
    {
        if (done)
            return;
        done = true;
        result = value;
        if (value && readAnswer)
            readAnswer(*value);
        disconnect();
        // Resumed from the event loop, never from inside the dialog's own signal.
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

// Should the waiting frame be destroyed first, the dialog must not call into it afterwards.
struct DisconnectOnExit {
    std::shared_ptr<Outcome> outcome;
    ~DisconnectOnExit() { outcome->disconnect(); }
};

} // namespace

QCoro::Task<std::optional<int>> runDialog(QDialog *dialog, std::function<void(int result)> readAnswer)
{
    if (!dialog)
        co_return std::nullopt;
    auto outcome = std::make_shared<Outcome>();
    DisconnectOnExit guard{outcome};
    outcome->readAnswer = std::move(readAnswer);
    outcome->finished = QObject::connect(dialog, &QDialog::finished, qApp, [outcome](int result) { outcome->complete(result); });
    outcome->destroyed = QObject::connect(dialog, &QObject::destroyed, qApp, [outcome] { outcome->complete(std::nullopt); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await OutcomeAwaiter{outcome};
    co_return outcome->result;
}

} // namespace tarnwick
