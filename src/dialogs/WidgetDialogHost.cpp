#include "dialogs/WidgetDialogHost.h"

#include "dialogs/FileDiffDialog.h"
#include "dialogs/ForcePushDialog.h"
#include "dialogs/StartupSetupDialog.h"
#include "l10n/AppLanguage.h"

#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include "dialogs/DialogAwait.h"

namespace tarnwick {

WidgetDialogHost::WidgetDialogHost(QWidget *window, std::function<const Theme &()> theme)
    : QObject(window)
    , m_window(window)
    , m_theme(std::move(theme))
{
    window->installEventFilter(this);
}

bool WidgetDialogHost::attached() const
{
    return m_window && m_window->isVisible();
}

void WidgetDialogHost::afterNextDraw(std::function<void()> work)
{
    m_afterDraw.append(std::move(work));
    if (m_window)
        m_window->update();
}

bool WidgetDialogHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint && !m_afterDraw.isEmpty()) {
        // The paint is still being delivered: run the work once the event loop is free again.
        for (auto &work : std::exchange(m_afterDraw, {}))
            QTimer::singleShot(0, this, std::move(work));
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::pickFolder(QString confirmText, std::optional<QString> startFolder)
{
    if (!m_window)
        throw std::runtime_error("the window is closed");
    QPointer<QFileDialog> dialog = new QFileDialog(m_window);
    dialog->setObjectName(QStringLiteral("folderPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    if (startFolder)
        dialog->setDirectory(*startFolder);
    dialog->open();
    const std::optional<int> result = co_await dialogFinished(dialog);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<> WidgetDialogHost::showStartupGuide(std::optional<GitSshCheck> sshCheck)
{
    if (!m_window)
        co_return;
    QPointer<StartupSetupDialog> dialog = new StartupSetupDialog(std::move(sshCheck), m_theme(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogFinished(dialog);
}

} // namespace tarnwick

namespace tarnwick {

QCoro::Task<bool> WidgetDialogHost::confirmForcePush(QString branch)
{
    if (!m_window)
        co_return false;
    QPointer<ForcePushDialog> dialog = new ForcePushDialog(branch, AppLanguage::useEnglish, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const std::optional<int> result = co_await dialogFinished(dialog);
    co_return result == QDialog::Accepted;
}

QCoro::Task<> WidgetDialogHost::showFileDiff(QObject *context, QString title, GitFileDiff diff)
{
    auto *over = qobject_cast<QWidget *>(context);
    if (!over)
        over = m_window;
    if (!over)
        throw std::runtime_error("the window is closed");
    QPointer<FileDiffDialog> dialog = new FileDiffDialog(title, diff, m_theme(), over->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogFinished(dialog);
}

} // namespace tarnwick
