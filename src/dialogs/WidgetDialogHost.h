#pragma once

#include "app/DialogHost.h"

#include <QList>
#include <QObject>
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace tarnwick {

struct Theme;

// The dialog layer of the window: real, modal dialogs over it. Made before the window, which
// needs it for its controller, and attached to the window once that exists.
class WidgetDialogHost : public QObject, public DialogHost
{
public:
    WidgetDialogHost() = default;

    // Dialogs open over `window` in the colours `theme` gives when they open.
    void attach(QWidget *window, std::function<const Theme &()> theme);

    bool attached() const override;
    void afterNextDraw(std::function<void()> work) override;
    QCoro::Task<std::optional<QString>> pickFolder(QString confirmText, std::optional<QString> startFolder) override;
    QCoro::Task<> showStartupGuide(std::optional<GitSshCheck> sshCheck) override;
    QCoro::Task<bool> confirmForcePush(QString branch) override;
    QCoro::Task<> showFileDiff(QObject *context, QString title, GitFileDiff diff,
                               std::shared_ptr<PartialStaging> staging, FileLinks links) override;
    QCoro::Task<bool> confirmDeleteBranch(QObject *context, QString branch) override;
    QCoro::Task<std::optional<QString>> chooseMergeBranch(MergeRequest request) override;
    QCoro::Task<std::optional<QString>> askBranchName(QObject *context) override;
    QCoro::Task<std::optional<NewTag>> askNewTag(QString branch) override;
    QCoro::Task<std::optional<TagPublication>> choosePublishTag(PublishRequest request) override;
    QCoro::Task<> showHistory(QObject *context, HistoryRequest request) override;
    QCoro::Task<bool> confirmRollback(QObject *context, QString branch, QString shortHash, QString subject,
                                      QStringList preview) override;
    QCoro::Task<std::optional<DivergedPullChoice>> chooseDivergedPull(DivergedPullRequest request) override;
    QCoro::Task<std::optional<DetachedChoice>> chooseDetachedStep(DetachedRequest request) override;
    QCoro::Task<> showGraph(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot,
                            QList<DeletedBranchEvent> deletedBranches, OpenCommit openCommit) override;
    // In WidgetDialogHostHistory.cpp.
    QCoro::Task<> showCommit(QObject *context, CommitViewRequest request) override;
    QCoro::Task<> showFileHistory(QObject *context, FileHistoryRequest request) override;
    QCoro::Task<> showBlame(QObject *context, BlameRequest request) override;
    QCoro::Task<std::optional<PickChoice>> choosePick(QObject *context, PickRequest request) override;
    QCoro::Task<std::optional<QString>> showJournal(QObject *context, QList<JournalRow> rows) override;
    QCoro::Task<std::optional<QString>> showProjectSearch(HostingSearchService &service) override;
    QCoro::Task<std::optional<CloneTarget>> askCloneTarget(QObject *context, std::optional<QString> initialUrl) override;
    QCoro::Task<std::optional<SettingsChoice>> chooseSettings(QObject *context, SettingsChoice current,
                                                              QString executablePath) override;
    QCoro::Task<bool> confirm(QObject *context, Confirmation question) override;
    QCoro::Task<std::optional<SwitchChoice>> chooseSwitch(SwitchRequest request) override;
    QCoro::Task<std::optional<QString>> askMessage(MessageRequest request) override;
    QCoro::Task<std::optional<DiscardedChoice>> chooseDiscarded(QList<SavedWork> entries) override;
    QCoro::Task<std::optional<QList<ConflictText::Choice>>> resolveConflict(ConflictRequest request) override;
    void closeTopmostDialog(QObject *context) override;
    void cancelDialogs() override;

    // Where the settings dialog's link rows open their pages; the system's browser by default.
    std::function<void(const QUrl &)> openUrl;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The folder picker, modal to `parent` (the window, or a dialog that asked for it).
    QCoro::Task<std::optional<QString>> pickFolderOver(QWidget *parent, QString confirmText,
                                                       std::optional<QString> startFolder);
    // The window over which a dialog asked for by `context` opens.
    QWidget *over(QObject *context) const;

    QPointer<QWidget> m_window;
    QPointer<QDialog> m_history;
    std::function<const Theme &()> m_theme;
    QList<std::function<void()>> m_afterDraw;
};

} // namespace tarnwick
