#include "dialogs/WidgetDialogHost.h"

#include "dialogs/DialogAwait.h"
#include "dialogs/FileDiffDialog.h"
#include "dialogs/ForcePushDialog.h"
#include "dialogs/StartupSetupDialog.h"
#include "l10n/AppLanguage.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTimer>

namespace tarnwick {
namespace {

// Modification dates in the picker's own locale: Qt's file model writes them in the system's.
class PickerDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto *model = qobject_cast<const QFileSystemModel *>(index.model()))
            option->text = option->widget->locale().toString(model->lastModified(index), QLocale::ShortFormat);
    }
};

// Qt's own picker (where the platform has none): only folders are listed, so their size and type
// say nothing; the dates follow the interface language.
void adaptFolderPicker(QFileDialog *dialog)
{
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    details->setColumnHidden(1, true);
    details->setColumnHidden(2, true);
    details->setItemDelegateForColumn(3, new PickerDateDelegate(details));
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    details->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
}

} // namespace

void WidgetDialogHost::attach(QWidget *window, std::function<const Theme &()> theme)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_theme = std::move(theme);
    if (window)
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
    auto *dialog = new QFileDialog(m_window);
    dialog->setObjectName(QStringLiteral("folderPicker"));
    // The picker's own texts and dates in the interface language, not the system's.
    dialog->setLocale(m_window->locale());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    if (startFolder)
        dialog->setDirectory(*startFolder);
    adaptFolderPicker(dialog);
    QStringList chosen;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &chosen](int result) {
        if (result == QDialog::Accepted)
            chosen = dialog->selectedFiles();
    });
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<> WidgetDialogHost::showStartupGuide(std::optional<GitSshCheck> sshCheck)
{
    if (!m_window)
        co_return;
    co_await runDialog(new StartupSetupDialog(std::move(sshCheck), m_theme(), m_window));
}

QCoro::Task<bool> WidgetDialogHost::confirmForcePush(QString branch)
{
    if (!m_window)
        co_return false;
    const std::optional<int> result = co_await runDialog(new ForcePushDialog(branch, AppLanguage::useEnglish, m_window));
    co_return result == QDialog::Accepted;
}

QCoro::Task<> WidgetDialogHost::showFileDiff(QObject *context, QString title, GitFileDiff diff)
{
    auto *over = qobject_cast<QWidget *>(context);
    if (!over)
        over = m_window;
    if (!over)
        throw std::runtime_error("the window is closed");
    co_await runDialog(new FileDiffDialog(title, diff, m_theme(), over->window()));
}

} // namespace tarnwick
