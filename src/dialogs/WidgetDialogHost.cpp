/*
 * Implements the dialog host over one Qt window. attach stores that window and a theme getter and
 * installs an event filter on the window; the filter flushes the after-draw queue on the window's
 * paints. over picks the parent for a dialog from the caller's context. Most questions make a
 * dialog on the heap, await runDialog, read the answer in the finished handler and turn any
 * non-accepted result into none or false. m_window and m_history are QPointers, so they clear
 * themselves when their objects are destroyed; the history dialog is also the parent for rollback
 * and is the first one closeTopmostDialog closes.
 */
#include "dialogs/WidgetDialogHost.h"

#include "dialogs/BranchDialogs.h"
#include "dialogs/BranchGraphDialog.h"
#include "dialogs/CloneRepositoryDialog.h"
#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/DialogAwait.h"
#include "dialogs/FileDiffDialog.h"
#include "dialogs/ForcePushDialog.h"
#include "dialogs/PartialDiffDialog.h"
#include "dialogs/ProjectSearchDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/StartupSetupDialog.h"
#include "l10n/AppLanguage.h"
#include "widgets/ExternalUrl.h"

#include <QApplication>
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
    // The base fills the text the model itself formats; for a file-system model it is then
    // replaced by the date in the view's locale and short format.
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
    // The tree is looked up by its object name; when no child of that name exists the picker is
    // left as it is.
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    // In a file-system model column 1 is size and column 2 is type; column 3 holds the
    // modification date.
    details->setColumnHidden(1, true);
    details->setColumnHidden(2, true);
    details->setItemDelegateForColumn(3, new PickerDateDelegate(details));
    // The name column takes the spare width and the date column only what its text needs.
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    details->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
}

} // namespace

// The filter is removed from the previous window first, so an old window's paints no longer flush
// the queue; attaching null only clears.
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
    // A window that exists but is hidden does not count as attached.
    return m_window && m_window->isVisible();
}

// The update asks for a repaint, so the filter soon sees a paint; with no window the work stays
// queued until a window is attached and painted.
void WidgetDialogHost::afterNextDraw(std::function<void()> work)
{
    m_afterDraw.append(std::move(work));
    if (m_window)
        m_window->update();
}

bool WidgetDialogHost::eventFilter(QObject *watched, QEvent *event)
{
    // Only paints of the attached window act, and only when work is waiting.
    if (watched == m_window && event->type() == QEvent::Paint && !m_afterDraw.isEmpty()) {
        // The paint is still being delivered: run the work once the event loop is free again.
        for (auto &work : std::exchange(m_afterDraw, {}))
            QTimer::singleShot(0, this, std::move(work));
    }
    // The event always passes on; the filter only watches.
    return QObject::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::pickFolder(QString confirmText, std::optional<QString> startFolder)
{
    // Unlike the sync questions, a missing window here is an error, not a cancel.
    if (!m_window)
        throw std::runtime_error("the window is closed");
    co_return co_await pickFolderOver(m_window, std::move(confirmText), std::move(startFolder));
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::pickFolderOver(QWidget *parent, QString confirmText,
                                                                     std::optional<QString> startFolder)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("folderPicker"));
    // The picker's own texts and dates in the interface language, not the system's.
    dialog->setLocale(parent->window()->locale());
    // Directory mode with ShowDirsOnly lets only folders be listed and chosen.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    if (startFolder)
        dialog->setDirectory(*startFolder);
    adaptFolderPicker(dialog);
    QStringList chosen;
    // Files are read only on Accepted, so a dismissed picker leaves chosen empty.
    const auto readChoice = [dialog, &chosen](int result) {
        if (result == QDialog::Accepted)
            chosen = dialog->selectedFiles();
    };
    const std::optional<int> result = co_await runDialog(dialog, readChoice, false);
    // An accepted but empty selection also counts as cancelled; otherwise the first path is the
    // answer.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<> WidgetDialogHost::showStartupGuide(std::optional<GitSshCheck> sshCheck)
{
    // With no window the guide is skipped silently and the dialog's result is ignored.
    if (!m_window)
        co_return;
    co_await runDialog(new StartupSetupDialog(std::move(sshCheck), m_theme(), m_window));
}

QCoro::Task<bool> WidgetDialogHost::confirmForcePush(QString branch)
{
    if (!m_window)
        co_return false;
    const std::optional<int> result = co_await runDialog(new ForcePushDialog(branch, AppLanguage::useEnglish, m_window));
    // Only Accepted confirms the force push; any other result is false.
    co_return result == QDialog::Accepted;
}

QCoro::Task<> WidgetDialogHost::showFileDiff(QObject *context, QString title, GitFileDiff diff,
                                             std::shared_ptr<PartialStaging> staging, FileLinks links)
{
    // A widget context opens the diff over its own top-level window; otherwise the attached window
    // is used.
    auto *over = qobject_cast<QWidget *>(context);
    if (!over)
        over = m_window;
    if (!over)
        throw std::runtime_error("the window is closed");
    // With staging the partial-staging dialog takes ownership of it and diff is not used; without
    // it the plain diff dialog is shown.
    if (staging)
        co_await runDialog(new PartialDiffDialog(title, std::move(staging), m_theme(), over->window(), std::move(links)));
    else
        co_await runDialog(new FileDiffDialog(title, diff, m_theme(), over->window(), std::move(links)));
}

QWidget *WidgetDialogHost::over(QObject *context) const
{
    // A widget context gives its top-level window; a null or non-widget context falls back to
    // m_window, and with neither this throws.
    if (auto *view = qobject_cast<QWidget *>(context))
        return view->window();
    if (!m_window)
        throw std::runtime_error("the window is closed");
    return m_window;
}

QCoro::Task<bool> WidgetDialogHost::confirmDeleteBranch(QObject *context, QString branch)
{
    auto *dialog = new ConfirmDialog(QStringLiteral("deleteBranchDialog"), QStringLiteral("Удалить ветку?"),
                                     QStringLiteral("Локальная ветка «") + branch
                                         + QStringLiteral("» будет удалена. Git не удалит её, если в ней есть неслитые коммиты."),
                                     QStringLiteral("Удалить"), over(context));
    // True only when the dialog was accepted.
    co_return co_await runDialog(dialog) == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::chooseMergeBranch(MergeRequest request)
{
    auto *dialog = new MergeDialog(request, over(nullptr));
    QString chosen;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &chosen](int) { chosen = dialog->selection(); });
    // An accepted but empty selection comes back as an empty string, unlike askBranchName, which
    // treats an empty name as none.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::askBranchName(QObject *context)
{
    auto *dialog = new NewBranchDialog(over(context));
    QString name;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &name](int) { name = dialog->name(); });
    // An empty name counts as cancelled.
    if (result != QDialog::Accepted || name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<std::optional<NewTag>> WidgetDialogHost::askNewTag(QString branch)
{
    auto *dialog = new CreateTagDialog(branch, over(nullptr));
    NewTag tag;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &tag](int) { tag = dialog->tag(); });
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return tag;
}

QCoro::Task<std::optional<TagPublication>> WidgetDialogHost::choosePublishTag(PublishRequest request)
{
    auto *dialog = new PublishTagDialog(request, over(nullptr));
    TagPublication chosen;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &chosen](int) { chosen = dialog->selection(); });
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<> WidgetDialogHost::showHistory(QObject *context, HistoryRequest request)
{
    auto *dialog = new CommitHistoryDialog(std::move(request), m_theme(), over(context));
    // Kept while the dialog lives, so rollback opens over it and closeTopmostDialog closes it
    // first; the QPointer clears once the dialog object is destroyed.
    m_history = dialog;
    co_await runDialog(dialog);
}

QCoro::Task<bool> WidgetDialogHost::confirmRollback(QObject *context, QString branch, QString shortHash, QString subject,
                                                    QStringList preview)
{
    // Over the history dialog, which is the topmost window then.
    QWidget *parent = m_history ? static_cast<QWidget *>(m_history.data()) : over(context);
    auto *dialog = new ConfirmDialog(QStringLiteral("rollbackDialog"), QStringLiteral("Откатить текущую ветку?"),
                                     QStringLiteral("Ветка «") + branch + QStringLiteral("» будет перемещена к коммиту ")
                                         + shortHash + QStringLiteral(" — ") + subject
                                         + QStringLiteral(".\n\nВсе более новые коммиты исчезнут из истории этой "
                                                          "локальной ветки. Удалённая ветка не изменится. Продолжить?"),
                                     QStringLiteral("Откатить ветку"), parent, preview);
    co_return co_await runDialog(dialog) == QDialog::Accepted;
}

QCoro::Task<> WidgetDialogHost::showGraph(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot,
                                          QList<DeletedBranchEvent> deletedBranches, OpenCommit openCommit)
{
    // The snapshot is dereferenced here, so it must not be null.
    co_await runDialog(new BranchGraphDialog(*snapshot, deletedBranches, m_theme(), over(context), std::move(openCommit)));
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::showProjectSearch(HostingSearchService &service)
{
    auto *dialog = new ProjectSearchDialog(service, m_theme(), over(nullptr));
    QString chosen;
    // An empty address counts as cancelled.
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &chosen](int) { chosen = dialog->chosenUrl(); });
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<std::optional<CloneTarget>> WidgetDialogHost::askCloneTarget(QObject *context,
                                                                         std::optional<QString> initialUrl)
{
    // The clone dialog passes the widget to open over, for example itself, and pickFolderOver
    // needs no attached window, unlike pickFolder.
    const auto pick = [this](QWidget *over) {
        return pickFolderOver(over, AppLanguage::localize(QStringLiteral("Выбрать папку")), std::nullopt);
    };
    auto *dialog = new CloneRepositoryDialog(std::move(initialUrl), pick, m_theme(), over(context));
    CloneTarget target;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &target](int) { target = dialog->target(); });
    // Both the address and the parent folder must be filled for the target to count.
    if (result != QDialog::Accepted || target.address.isEmpty() || target.parentFolder.isEmpty())
        co_return std::nullopt;
    co_return target;
}

QCoro::Task<std::optional<SettingsChoice>> WidgetDialogHost::chooseSettings(QObject *context, SettingsChoice current,
                                                                            QString executablePath)
{
    // The openUrl member is used when set; otherwise the system's browser opens the link.
    auto *dialog = new SettingsDialog(std::move(current), executablePath, m_theme(),
                                      openUrl ? openUrl : std::function<void(const QUrl &)>(openExternalUrl), over(context));
    SettingsChoice chosen;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &chosen](int) { chosen = dialog->choice(); });
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}

void WidgetDialogHost::cancelDialogs()
{
    if (!m_window)
        return;
    // Each is answered as dismissed; its flow sees a cancel.
    for (QDialog *dialog : m_window->findChildren<QDialog *>()) {
        // Only visible dialogs are rejected; dialogs nested under another dialog in the window are
        // found too, since the search goes through all descendants.
        if (dialog->isVisible())
            dialog->reject();
    }
}

void WidgetDialogHost::closeTopmostDialog(QObject *)
{
    // The history dialog wins over the active modal widget, and the context is not used.
    if (m_history) {
        m_history->reject();
        return;
    }
    // Otherwise the active modal widget is rejected, but only when it is a QDialog.
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        dialog->reject();
}

} // namespace tarnwick
