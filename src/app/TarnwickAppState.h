#pragma once

#include "app/DeletedBranchEvent.h"
#include "app/OperationSlot.h"
#include "app/SettingsDocument.h"
#include "git/GitService.h"
#include "git/PartialPatch.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class CommitGraphKeeper;
class DialogHost;
struct PartialOutcome;
struct PartialStaging;
class HostingSearchService;
class SystemEnvironment;

// The one controller behind the window: it owns the git layer, the open repository's snapshot,
// the remembered settings and the status line, and carries out every user operation. Views read
// its state and are drawn again after each changed().
//
// Its coroutines may resume after the controller is gone (the window closed while git ran): each
// holds a QPointer to it and ends at once, touching nothing, when that is null.
class TarnwickAppState : public QObject
{
    Q_OBJECT

public:
    // One git operation on the repository at the path it is given, run through the service it is
    // given (bound to the operation's stop token).
    using GitAction = std::function<QCoro::Task<GitResult>(std::shared_ptr<GitService>, QString)>;
    // Whether an operation talks to a remote: such runs also end by themselves after a long silence.
    enum class Reach { Local, Network };

    // `dialogs` and `system` must outlive the controller. `environment` is the one git runs in and
    // the one the application folder is found from.
    TarnwickAppState(DialogHost &dialogs, SystemEnvironment &system,
                     QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                     QObject *parent = nullptr);
    ~TarnwickAppState() override;

    // What views read.
    const std::shared_ptr<const RepositorySnapshot> &snapshot() const { return m_snapshot; }
    // Git runs for the operation that holds the slot (the window shows it busy).
    bool busy() const { return m_slot->running(); }
    // The one operation at a time: what it was started for, and its stop token.
    const OperationSlot &operation() const { return *m_slot; }
    const QString &status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    const QStringList &recentRepositories() const { return m_recentRepositories; }
    const QString &repositoryPath() const { return m_repositoryPath; }
    const QList<DeletedBranchEvent> &deletedBranches() const { return m_deletedBranches; }
    std::optional<bool> darkPreference() const { return m_darkPreference; }
    std::optional<bool> englishPreference() const { return m_englishPreference; }
    const QString &commitMessage() const { return m_commitMessage; }
    // The text of the commit message field; kept as the user types, without a redraw.
    void setCommitMessage(const QString &message) { m_commitMessage = message; }
    void setRepositoryPath(const QString &path) { m_repositoryPath = path; }
    // Shared, so that a run started through it keeps the service alive as the controller's own do.
    std::shared_ptr<GitService> git() const { return m_git; }
    // The project search, one for the life of the controller; the search dialog uses it.
    HostingSearchService &hostingSearch() const { return *m_search; }
    // The program git starts to ask the user for a password or the like (Tarnwick itself).
    void setAskpassProgram(const QString &program) { m_git->setAskpassProgram(program); }

    // The theme and language in use: the preference, else the system's.
    bool dark() const;
    bool english() const;

    // Start: registers for the system's notifications, sets the language flag and starts
    // initializeApp without waiting for it.
    void initState();
    QCoro::Task<> initializeApp();
    QCoro::Task<> openRepository(QString path);
    QCoro::Task<> refresh();
    // Opens a folder the user named from outside the window (the command line, a second start, a
    // folder dropped on the window): during start-up instead of the last repository, later at once;
    // refused, with the usual message, while an operation runs.
    void requestOpen(const QString &folder);
    // The window is active again after the user was in another program: the files may have
    // changed. Reloads without the operation slot and without a status, and shows the result only
    // when it differs and nothing else changed the repository meanwhile.
    QCoro::Task<> refreshOnActivation();
    QCoro::Task<> reloadCurrentRepository(bool errorFlag, QString message);
    // Every git action that changes the repository: one at a time, with a progress message, a
    // reload afterwards whatever happened, and the outcome in the status line. Stoppable.
    QCoro::Task<> runAction(QString progressMessage, GitAction action, QString successMessage,
                            Reach reach = Reach::Local);
    // The same for an operation that took the slot before it asked the user: refused, with
    // nothing run, when the slot was taken from it or the repository changed meanwhile.
    QCoro::Task<> runHeld(OperationSlot::Lease &lease, QString progressMessage, GitAction action,
                          QString successMessage, Reach reach = Reach::Local);
    void rememberRepository(const QString &path);
    QCoro::Task<> tidySavedWork();
    // The remembered hashes of branches deleted in the repository whose top-level folder this is.
    QStringList graphRevisionsForRepository(const QString &topLevel) const;
    // The same rule, over a copy of today's records, for a load to apply once git names the top level.
    GitService::GraphRevisionsFor graphRevisionsFor() const;
    QCoro::Task<> pickRepository();
    void showStartupGuide(std::optional<GitSshCheck> sshCheck);
    void dispose();

    // Everyday work: each runs one git operation through runAction.
    QCoro::Task<> push();
    QCoro::Task<> pull();
    QCoro::Task<> fetch();
    QCoro::Task<> switchBranch(QString branch);
    QCoro::Task<> stageAll();
    QCoro::Task<> unstageAll();
    QCoro::Task<> toggleFileStage(GitChange change, bool stage);
    // Commits with the trimmed commit message; clears it after a success, unless it was changed
    // while the commit ran.
    QCoro::Task<> commit();
    // Loads the file's diff (without taking the slot) and shows it over `context`, line by line
    // with its parts to stage, unstage or discard where the file has such lines.
    QCoro::Task<> showFileDiff(QObject *context, GitChange change);
    // The diff view's staging of parts of `change`; none for a conflicted file or a new folder.
    QCoro::Task<std::shared_ptr<PartialStaging>> partialStaging(GitChange change);
    // Stages, unstages or discards the selected lines of `path` (refused when its side is no longer
    // `shown`), and gives the sides as they are afterwards.
    QCoro::Task<PartialOutcome> applyPartial(QString path, FileDiffHunks::Direction direction,
                                             FileDiffHunks::Selection selection, QByteArray shown);
    // The whole of `path` staged or unstaged from the diff view, and the sides as they are afterwards.
    QCoro::Task<PartialOutcome> applyWhole(QString path, bool stage);
    // Branches, tags, history and rollback.
    QCoro::Task<> confirmDeleteBranch(QObject *context, QString branch);
    QCoro::Task<> showMergeDialog();
    QCoro::Task<> showBranchDialog(QObject *context);
    QCoro::Task<> showCreateTagDialog();
    QCoro::Task<> showPublishTagDialog();
    QCoro::Task<> showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    QCoro::Task<> confirmRollback(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot, GitCommit commit);
    QCoro::Task<> showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    // Window-level work, possible without an open repository: clone (the clone becomes the open
    // repository), search public projects and clone one, change theme and language.
    QCoro::Task<> showCloneDialog(QObject *context, std::optional<QString> initialUrl = std::nullopt);
    QCoro::Task<> showProjectSearchDialog(QObject *context);
    QCoro::Task<> showSettingsDialog(QObject *context);
    // Never stuck, never lost. Conflicts of the unfinished operation, file by file: one side's
    // version, the file in the system's editor, the file marked resolved (asked first while it
    // still has conflict markers), or its blocks chosen one by one in the conflict view.
    QCoro::Task<> keepConflictSide(GitChange change, bool mine);
    QCoro::Task<> openInEditor(GitChange change);
    QCoro::Task<> markResolved(QObject *context, GitChange change);
    QCoro::Task<> resolveInView(GitChange change);
    // The unfinished operation thrown away (asked first), or finished: the merge commit with git's
    // prepared message, edited by the user; the next step of a rebase, cherry-pick or revert.
    QCoro::Task<> abortUnfinished(QObject *context);
    QCoro::Task<> finishUnfinished();
    // Discards the changes of `changes` (every change when empty), asked first and kept among the
    // recently discarded; the list of those, and bringing one back; the changes left on this branch.
    QCoro::Task<> discardChanges(QObject *context, QList<GitChange> changes);
    QCoro::Task<> showDiscarded();
    QCoro::Task<> restoreLeftChanges();
    // The last commit taken back (its changes staged, its message in the field), or amended.
    QCoro::Task<> undoLastCommit();
    QCoro::Task<> amendLastCommit();
    // The last action that moved a branch or changed the work tree, put back as it was before;
    // offered until the next action.
    bool canUndo() const { return m_undo && m_undo->kind != UndoRecord::Kind::Push; }
    // What the undo would take back ("коммит"), or empty.
    QString undoLabel() const { return canUndo() ? m_undo->label : QString(); }
    QCoro::Task<> undo();

    // Git's commit-graph cache for the open repository, kept by the commit-graph keeper.
    bool writesCommitGraph() const;
    bool maintaining() const;
    // A line about background work that has run for longer than a moment; empty otherwise.
    QString maintenanceNote() const;
    // How far the running operation is, 0 to 100, where git reports it; none otherwise.
    std::optional<int> progress() const { return m_slot->progress(); }
    // Whether the running operation can be stopped, and stopping it: its git ends with every
    // process it started, the repository is left as git left it, and it is loaded again. Not while
    // git writes the work tree or the index: that run finishes, and nothing starts after it.
    bool canCancel() const { return m_slot->stoppable(); }
    void cancelOperation();
    // How long a network operation (or a load) may go without a word from git before it is ended.
    std::chrono::milliseconds silenceLimit() const { return m_silenceLimit; }
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }
    // The status line for a progress report: the phase in Russian where it is known, "Фаза: 45 %".
    static QString progressText(const GitProgress &progress);
    // One plain sentence about an operation git stopped in the middle of, with the count of
    // conflicted files: "Идёт слияние: 2 файла с конфликтами."; empty when there is none.
    static QString unfinishedNote(const RepositorySnapshot &snapshot);
    // The conflicted files among `changes` that still hold conflict markers (a line that begins
    // with "<<<<<<< ", "=======" or ">>>>>>> "): staging them would record the markers.
    static QStringList filesWithMarkers(const QString &folder, const QList<GitChange> &changes);
    // The first seven characters of a hash, or all of a shorter one.
    static QString shortHash(const QString &hash) { return hash.left(7); }

    // Whether a failed push's message says the remote branch has commits the local one lacks.
    static bool isNonFastForwardError(const QString &text);

    // The settings file, created with its folder on demand; throws std::runtime_error when the
    // folder cannot be created.
    QCoro::Task<QString> settingsFile();
    // Writes the whole settings file when what it remembers changed; a failure is silent.
    QCoro::Task<> saveSettings();
    // Reads the settings file; a missing file leaves every setting as it was. A file that cannot be
    // read is moved aside (never overwritten) and a wrongly typed key falls back to its default;
    // either is said once in the status line when start-up ends.
    QCoro::Task<> restoreSettings();

Q_SIGNALS:
    void changed();

private:
    // What an undo needs of the last action: where the repository stood before and after it, the
    // put-aside work it made, or the branch it deleted. A push has none: it cannot be taken back.
    struct UndoRecord {
        enum class Kind { State, Head, Saved, DeletedBranch, Push };
        Kind kind = Kind::State;
        QString label;
        QString repository;
        WorkState before;
        WorkState after;
        QString savedRef; // Saved, and for State: put-aside work to bring back after
        QString branch;   // DeletedBranch
        QString hash;
    };
    using UndoSlot = std::shared_ptr<std::optional<UndoRecord>>;
    // `action`, with where the repository stood before and after it written to `record` when it
    // succeeds (nothing when the state cannot be told: no commit yet, or conflicts).
    // With `headOnly`, for an action that only moves HEAD: undone by moving it back.
    static GitAction recordingUndo(GitAction action, QString label, UndoSlot record, bool headOnly = false);
    // Offers the recorded undo once the action that filled it ended well.
    void offerUndo(const UndoSlot &record);
    void setStatus(const QString &status, bool isError);
    void onBrightnessChanged();
    void onLocaleChanged();
    // Sets the process-wide language flag, and the language git's questions are asked in.
    void applyLanguageFlag();
    void showProgress(const GitProgress &progress);
    // What restoring the settings had to say, once, after start-up has opened what it opens.
    void showSettingsNotice();
    // How a loaded snapshot arrives: a repository opened (or cloned), the open one reloaded after an
    // operation, or reloaded quietly (the window came back from another program).
    enum class Arrival { Opened, Reloaded, Quiet };
    // Says so and gives true when one of the conflicted files among `changes` still has its
    // conflict markers: staging it would mark it resolved.
    bool refuseConflictMarkers(const QList<GitChange> &changes);
    // Makes a loaded snapshot the open repository's: the one place the snapshot is replaced, with
    // the recent list, the status line, the redraw and the commit-graph keeper's look. The
    // operation holding the slot follows it to the new snapshot. Callers save the settings after.
    void showSnapshot(RepositorySnapshot loaded, Arrival arrival, const QString &status = QString(),
                      bool isError = false);
    // Takes the slot for the open repository before asking the user; says so and gives none when
    // another operation holds it.
    std::optional<OperationSlot::Lease> takeForDialog();
    // Whether `lease` may still act on the open repository; otherwise says why in the status line.
    bool stillBound(const OperationSlot::Lease &lease);
    // The service for the runs of the slot's holder while it runs: stopped with it, and for the
    // network (and loads) also by a long silence; the plain service when nothing can be stopped.
    std::shared_ptr<GitService> runningGit(Reach reach);
    // What a stopped or failed action left in the open repository's git folders, for the status
    // line: its lock files, and an operation left halfway unless it was unfinished `before` too.
    // A sentence each; empty when there is nothing.
    QCoro::Task<QString> leftBehind(RepositorySnapshot::Unfinished before);
    // The open snapshot's change of `path`; a plain modification when it lists none.
    GitChange changeOf(const QString &path) const;
    // `message` followed by the line that says which part of the snapshot could not be read.
    QString withLoadProblem(const QString &message) const;

    DialogHost &m_dialogs;
    OperationSlot *m_slot; // a child: deleted with the controller
    std::chrono::milliseconds m_silenceLimit{std::chrono::seconds(120)};
    QPointer<SystemEnvironment> m_system;
    QProcessEnvironment m_environment;
    // Shared so that a git run in flight keeps the service alive after the controller is gone.
    std::shared_ptr<GitService> m_git;
    HostingSearchService *m_search; // a child: deleted with the controller
    CommitGraphKeeper *m_graphKeeper; // a child: deleted with the controller

    QString m_repositoryPath;
    QString m_commitMessage;
    QList<DeletedBranchEvent> m_deletedBranches;
    // Repositories whose saved work was tidied (moved into the store, expired) in this run.
    QSet<QString> m_tidiedSavedWork;
    QStringList m_recentRepositories;
    std::shared_ptr<const RepositorySnapshot> m_snapshot;
    std::optional<bool> m_darkPreference;
    std::optional<bool> m_englishPreference;
    bool m_starting = false;                // start-up has not chosen the repository to open yet
    std::optional<QString> m_startFolder;   // asked for during start-up
    quint64 m_snapshotGeneration = 0;       // counts every replacement of the snapshot
    QSet<QString> m_diffsOpening; // files whose diff is being loaded or shown
    std::optional<UndoRecord> m_undo; // the last action, while it may be undone
    QString m_status;
    bool m_statusIsError = false;
    std::optional<settings::SettingsDocument> m_savedSettings; // what the file holds, as far as known
    bool m_settingsLocked = false; // the file could not be read nor moved aside: never written
    QString m_settingsNotice;      // said once, when start-up ends
};

} // namespace tarnwick
