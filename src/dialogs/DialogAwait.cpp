#include "dialogs/DialogAwait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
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

// Lies over the window under a dialog: it dims it, takes every click meant for it, and a click
// there dismisses the dialog, as Escape does. The dialog itself is then not modal in Qt's sense,
// since a window Qt blocks would never see the click.
class DismissScrim : public QWidget
{
public:
    DismissScrim(QWidget *window, QDialog *dialog)
        : QWidget(window)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogScrim"));
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        window->installEventFilter(this);
        // Gone with the dialog, whatever ends it.
        connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
        connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 46)); }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_dialog)
            m_dialog->reject();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The keyboard, too, stays with the dialog while it is open.
        if (watched == parent() && event->type() == QEvent::WindowActivate && m_dialog) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

QCoro::Task<std::optional<int>> runDialog(QDialog *dialog, std::function<void(int result)> readAnswer,
                                          bool dismissOutside)
{
    if (!dialog)
        co_return std::nullopt;
    auto outcome = std::make_shared<Outcome>();
    DisconnectOnExit guard{outcome};
    outcome->readAnswer = std::move(readAnswer);
    outcome->finished = QObject::connect(dialog, &QDialog::finished, qApp, [outcome](int result) { outcome->complete(result); });
    outcome->destroyed = QObject::connect(dialog, &QObject::destroyed, qApp, [outcome] { outcome->complete(std::nullopt); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!dismissOutside || !under) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::NonModal);
        new DismissScrim(under, dialog);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
    co_await OutcomeAwaiter{outcome};
    co_return outcome->result;
}

} // namespace tarnwick
