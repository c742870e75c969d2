#pragma once

#include "app/DialogHost.h"
#include "app/SystemEnvironment.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <stdexcept>

// Stand-ins for the window's dialog layer and the system, with answers that tests script.
namespace tarnwick::test {

class ScriptedDialogHost : public QObject, public DialogHost
{
public:
    struct FolderRequest {
        QString confirmText;
        std::optional<QString> startFolder;
    };

    // What attached() reports; a test clears it to act as if no window holds the dialogs.
    bool isAttached = true;
    // Answers of the folder picker, in order; none is a cancel, and so is running out of answers.
    QList<std::optional<QString>> folderAnswers;
    // When set, pickFolder still records the request and then throws, so folderRequests counts
    // failed attempts too.
    bool folderPickerFails = false;

    // Answers of the force push confirmation, in order; running out counts as a dismissal.
    QList<bool> forcePushAnswers;
    bool diffViewFails = false;

    QList<FolderRequest> folderRequests;
    QList<std::optional<GitSshCheck>> startupGuides;
    QStringList forcePushQuestions; // the branch each confirmation named
    // Runs after the branch is recorded and before an answer is taken, so it can still append to
    // forcePushAnswers and decide the reply.
    std::function<void()> onForcePushAsked; // what happens elsewhere while the question is open
    // Likewise while a merge, a branch deletion or a rollback is asked about.
    std::function<void()> onAsked;
    // Only counted by cancelDialogs(); nothing else is closed or answered.
    int dialogsCancelled = 0;
    struct DiffShown {
        QObject *context;
        QString title;
        GitFileDiff diff;
        std::shared_ptr<PartialStaging> staging;
    };
    QList<DiffShown> diffsShown;

    // Branches and tags: scripted answers in order; running out is a cancel.
    QList<bool> deleteAnswers;
    QStringList deleteQuestions;
    QList<std::optional<QString>> mergeAnswers;
    QList<MergeRequest> mergeRequests;
    QList<std::optional<QString>> branchNameAnswers;
    bool branchDialogFails = false;
    int branchDialogs = 0;
    QList<std::optional<NewTag>> tagAnswers;
    QStringList tagBranches;
    QList<std::optional<TagPublication>> publishAnswers;
    QList<PublishRequest> publishRequests;
    QList<HistoryRequest> histories;
    QList<bool> rollbackAnswers;
    QStringList rollbackQuestions; // "branch|short hash|subject"
    int dialogsClosed = 0;
    std::function<void()> onCloseTopmost;

    bool attached() const override { return isAttached; }
    // A zero-delay timer with this object as context runs the work on a later turn of the event
    // loop. It is dropped if the host is destroyed first, rather than run at once.
    void afterNextDraw(std::function<void()> work) override { QTimer::singleShot(0, this, std::move(work)); }

    QCoro::Task<std::optional<QString>> pickFolder(QString confirmText, std::optional<QString> startFolder) override
    {
        folderRequests.append({confirmText, startFolder});
        // The request is appended above before this check, so a throwing picker still leaves its
        // request in folderRequests.
        if (folderPickerFails)
            throw std::runtime_error("no folder picker on this display");
        co_return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
    }

    QCoro::Task<> showStartupGuide(std::optional<GitSshCheck> sshCheck) override
    {
        startupGuides.append(sshCheck);
        co_return;
    }

    QCoro::Task<bool> confirmForcePush(QString branch) override
    {
        forcePushQuestions.append(branch);
        // The hook runs before the queue is read, so a hook that appends an answer decides this
        // very question.
        if (onForcePushAsked)
            onForcePushAsked();
        co_return forcePushAnswers.isEmpty() ? false : forcePushAnswers.takeFirst();
    }

    QCoro::Task<> showFileDiff(QObject *context, QString title, GitFileDiff diff,
                               std::shared_ptr<PartialStaging> staging, FileLinks links) override
    {
        // Checked before anything is recorded, so a failed open leaves diffsShown and diffLinks
        // unchanged.
        if (diffViewFails)
            throw std::runtime_error("the diff view cannot open");
        diffsShown.append({context, title, diff, std::move(staging)});
        // diffLinks grows in step with diffsShown, so entry i of each comes from the same call.
        diffLinks.append(std::move(links));
        co_return;
    }
    QList<FileLinks> diffLinks;

    QCoro::Task<bool> confirmDeleteBranch(QObject *, QString branch) override
    {
        deleteQuestions.append(branch);
        if (onAsked)
            onAsked();
        co_return deleteAnswers.isEmpty() ? false : deleteAnswers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> chooseMergeBranch(MergeRequest request) override
    {
        mergeRequests.append(request);
        if (onAsked)
            onAsked();
        co_return mergeAnswers.isEmpty() ? std::nullopt : mergeAnswers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> askBranchName(QObject *) override
    {
        // Counted before the failure check, so branchDialogs counts every attempt, including the
        // ones that throw.
        ++branchDialogs;
        if (branchDialogFails)
            throw std::runtime_error("no dialog on this display");
        co_return branchNameAnswers.isEmpty() ? std::nullopt : branchNameAnswers.takeFirst();
    }
    QCoro::Task<std::optional<NewTag>> askNewTag(QString branch) override
    {
        tagBranches.append(branch);
        co_return tagAnswers.isEmpty() ? std::nullopt : tagAnswers.takeFirst();
    }
    QCoro::Task<std::optional<TagPublication>> choosePublishTag(PublishRequest request) override
    {
        publishRequests.append(request);
        co_return publishAnswers.isEmpty() ? std::nullopt : publishAnswers.takeFirst();
    }
    // Kept for the test to drive: it loads and chooses a rollback as the dialog would.
    QCoro::Task<> showHistory(QObject *, HistoryRequest request) override
    {
        histories.append(std::move(request));
        co_return;
    }
    QList<QStringList> rollbackPreviews;
    QCoro::Task<bool> confirmRollback(QObject *, QString branch, QString shortHash, QString subject,
                                      QStringList preview) override
    {
        // One string per question, for example "main|1a2b3c4|Add readme" for a rollback of main to
        // that commit.
        rollbackQuestions.append(branch + u'|' + shortHash + u'|' + subject);
        // Kept in step with rollbackQuestions: entry i here is the preview shown with question i.
        rollbackPreviews.append(preview);
        co_return rollbackAnswers.isEmpty() ? false : rollbackAnswers.takeFirst();
    }
    QList<DivergedPullRequest> divergedRequests;
    QList<std::optional<DivergedPullChoice>> divergedAnswers;
    QCoro::Task<std::optional<DivergedPullChoice>> chooseDivergedPull(DivergedPullRequest request) override
    {
        divergedRequests.append(request);
        // A diverged pull, like merges, switches, picks and confirmations, shares the single
        // onAsked hook, which runs on every such question.
        if (onAsked)
            onAsked();
        co_return divergedAnswers.isEmpty() ? std::nullopt : divergedAnswers.takeFirst();
    }
    QList<DetachedRequest> detachedRequests;
    QList<std::optional<DetachedChoice>> detachedAnswers;
    QCoro::Task<std::optional<DetachedChoice>> chooseDetachedStep(DetachedRequest request) override
    {
        detachedRequests.append(request);
        co_return detachedAnswers.isEmpty() ? std::nullopt : detachedAnswers.takeFirst();
    }
    struct GraphShown {
        std::shared_ptr<const RepositorySnapshot> snapshot;
        QList<DeletedBranchEvent> deletedBranches;
    };
    QList<GraphShown> graphsShown;
    QList<OpenCommit> graphOpeners;
    QCoro::Task<> showGraph(QObject *, std::shared_ptr<const RepositorySnapshot> snapshot,
                            QList<DeletedBranchEvent> deletedBranches, OpenCommit openCommit) override
    {
        graphsShown.append({std::move(snapshot), std::move(deletedBranches)});
        // Kept in step with graphsShown, so that a test can call the opener of graph i as the
        // graph view would.
        graphOpeners.append(std::move(openCommit));
        co_return;
    }
    // Kept for the test to drive, as the views would.
    QList<CommitViewRequest> commitsShown;
    QList<FileHistoryRequest> fileHistoriesShown;
    QList<BlameRequest> blamesShown;
    QCoro::Task<> showCommit(QObject *, CommitViewRequest request) override
    {
        commitsShown.append(std::move(request));
        co_return;
    }
    QCoro::Task<> showFileHistory(QObject *, FileHistoryRequest request) override
    {
        fileHistoriesShown.append(std::move(request));
        co_return;
    }
    QCoro::Task<> showBlame(QObject *, BlameRequest request) override
    {
        blamesShown.append(std::move(request));
        co_return;
    }
    // Copies and reverses asked, and scripted answers; running out is a cancel.
    QList<PickRequest> pickRequests;
    QList<std::optional<PickChoice>> pickAnswers;
    QCoro::Task<std::optional<PickChoice>> choosePick(QObject *, PickRequest request) override
    {
        pickRequests.append(std::move(request));
        if (onAsked)
            onAsked();
        co_return pickAnswers.isEmpty() ? std::nullopt : pickAnswers.takeFirst();
    }
    // The journal as each opening showed it; an answer chooses the entry at that index of the rows
    // shown, none closes it.
    QList<QList<JournalRow>> journalsShown;
    QList<std::optional<int>> journalAnswers;
    QCoro::Task<std::optional<QString>> showJournal(QObject *, QList<JournalRow> rows) override
    {
        journalsShown.append(rows);
        const std::optional<int> answer = journalAnswers.isEmpty() ? std::nullopt : journalAnswers.takeFirst();
        // Any answer outside the rows shown closes the journal. With three rows, answer 1 returns
        // rows[1].id, while answers 3 and -1 return nullopt.
        if (!answer || *answer < 0 || *answer >= rows.size())
            co_return std::nullopt;
        co_return rows[*answer].id;
    }
    QList<std::optional<QString>> projectSearchAnswers;
    int projectSearches = 0;
    QCoro::Task<std::optional<QString>> showProjectSearch(HostingSearchService &) override
    {
        ++projectSearches;
        co_return projectSearchAnswers.isEmpty() ? std::nullopt : projectSearchAnswers.takeFirst();
    }
    // The clone dialog: the initial address of each opening, and scripted answers.
    QList<std::optional<QString>> cloneDialogUrls;
    QList<std::optional<CloneTarget>> cloneAnswers;
    bool cloneDialogFails = false;
    QCoro::Task<std::optional<CloneTarget>> askCloneTarget(QObject *, std::optional<QString> initialUrl) override
    {
        cloneDialogUrls.append(initialUrl);
        if (cloneDialogFails)
            throw std::runtime_error("no dialog on this display");
        co_return cloneAnswers.isEmpty() ? std::nullopt : cloneAnswers.takeFirst();
    }
    struct SettingsShown {
        SettingsChoice current;
        QString executablePath;
    };
    QList<SettingsShown> settingsShown;
    QList<std::optional<SettingsChoice>> settingsAnswers;
    QCoro::Task<std::optional<SettingsChoice>> chooseSettings(QObject *, SettingsChoice current,
                                                              QString executablePath) override
    {
        settingsShown.append({current, executablePath});
        co_return settingsAnswers.isEmpty() ? std::nullopt : settingsAnswers.takeFirst();
    }
    // Never stuck, never lost: what each question was, and scripted answers in order; running out
    // is a cancel.
    QList<Confirmation> confirmations;
    QList<bool> confirmAnswers;
    QCoro::Task<bool> confirm(QObject *, Confirmation question) override
    {
        confirmations.append(question);
        if (onAsked)
            onAsked();
        co_return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
    }
    QList<SwitchRequest> switchRequests;
    QList<std::optional<SwitchChoice>> switchAnswers;
    QCoro::Task<std::optional<SwitchChoice>> chooseSwitch(SwitchRequest request) override
    {
        switchRequests.append(request);
        if (onAsked)
            onAsked();
        co_return switchAnswers.isEmpty() ? std::nullopt : switchAnswers.takeFirst();
    }
    QList<MessageRequest> messageRequests;
    QList<std::optional<QString>> messageAnswers;
    QCoro::Task<std::optional<QString>> askMessage(MessageRequest request) override
    {
        messageRequests.append(request);
        if (onAsked)
            onAsked();
        co_return messageAnswers.isEmpty() ? std::nullopt : messageAnswers.takeFirst();
    }
    QList<QList<SavedWork>> discardedShown;
    // Restores the entry at this index of what is shown (deletes it for good at -1 - index); none
    // closes the list.
    QList<std::optional<int>> discardedAnswers;
    QCoro::Task<std::optional<DiscardedChoice>> chooseDiscarded(QList<SavedWork> entries) override
    {
        discardedShown.append(entries);
        const std::optional<int> answer = discardedAnswers.isEmpty() ? std::nullopt : discardedAnswers.takeFirst();
        // A negative answer means forget instead of restore.
        const bool forget = answer && *answer < 0;
        // Maps a negative answer back to an index: -1 gives 0 and -3 gives 2, while 2 stays 2. No
        // answer gives -1, which closes the list below.
        const int index = answer ? (forget ? -1 - *answer : *answer) : -1;
        // An index past the entries closes the list too. With two entries, answers 2 and -3 both
        // give nullopt, and so does any answer when entries is empty.
        if (index < 0 || index >= entries.size())
            co_return std::nullopt;
        // Only the chosen entry's ref and the forget flag go back to the caller; the other fields
        // of SavedWork are not passed on.
        co_return DiscardedChoice{entries[index].ref, forget};
    }
    QList<ConflictRequest> conflictRequests;
    QList<std::optional<QList<ConflictText::Choice>>> conflictAnswers;
    QCoro::Task<std::optional<QList<ConflictText::Choice>>> resolveConflict(ConflictRequest request) override
    {
        conflictRequests.append(request);
        co_return conflictAnswers.isEmpty() ? std::nullopt : conflictAnswers.takeFirst();
    }
    // Closing every dialog is only counted here; pending scripted answers stay queued.
    void cancelDialogs() override { ++dialogsCancelled; }
    void closeTopmostDialog(QObject *) override
    {
        ++dialogsClosed;
        // The hook runs after the count is bumped, so a hook that reads dialogsClosed sees this
        // close already included.
        if (onCloseTopmost)
            onCloseTopmost();
    }
};

// The system side: what dark() and languageCode() report comes from plain fields, and requests to
// open things are only recorded.
class ScriptedSystemEnvironment : public SystemEnvironment
{
public:
    bool isDark = false;
    QString language = QStringLiteral("ru");

    bool dark() const override { return isDark; }
    QString languageCode() const override { return language; }
    QStringList opened; // what the system was asked to open
    // Always reports success, so a test cannot script a failed open here.
    bool openLocal(const QString &path) override
    {
        opened.append(path);
        return true;
    }
    QList<QStringList> started; // each program started, then its arguments
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        // Program and arguments are flattened into one list: startProgram("editor", {"a.txt"})
        // stores {"editor", "a.txt"}.
        started.append(QStringList{program} + arguments);
        return true;
    }

    void setDark(bool dark)
    {
        // The field changes before the signal, so a handler that reads dark() sees the new value.
        isDark = dark;
        Q_EMIT brightnessChanged();
    }
    void setLanguage(const QString &code)
    {
        // As with setDark, languageCode() already gives the new code when localeChanged reaches
        // its listeners.
        language = code;
        Q_EMIT localeChanged();
    }
};

} // namespace tarnwick::test
