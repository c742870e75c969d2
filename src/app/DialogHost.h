#pragma once

#include "app/DeletedBranchEvent.h"
#include "git/ConflictText.h"
#include "git/GitService.h"
#include "git/PartialPatch.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class HostingSearchService;

// What the merge dialog offers: the other local branches, then the remote-tracking ones
// ("origin/feature"), the current branch, and whether the working tree is clean (a merge is
// offered only then). `preview`: what merging a candidate would do, in plain lines, shown for the
// selected candidate as it is computed; none when it cannot be told.
struct MergeRequest {
    QStringList candidates;
    QString currentBranch;
    bool clean = true;
    QStringList remoteCandidates;
    std::function<QCoro::Task<QStringList>(QString candidate)> preview = {};
};

// A pull of a branch that has diverged from its upstream: how far each side went, the way the
// user's configuration prefers (focused first), and what will happen in plain lines.
struct DivergedPullRequest {
    QString branch;
    QString upstream;
    int ahead = 0;
    int behind = 0;
    PullWay preferred = PullWay::Merge;
    QStringList preview;
};
// The way chosen, and whether to remember it for this repository.
struct DivergedPullChoice {
    PullWay way = PullWay::Merge;
    bool remember = false;
};

// A step away from a detached HEAD: a commit made there (no branch will hold it), or a move that
// leaves `commits` commits no branch or tag holds. The user makes a branch here first, or goes on.
struct DetachedRequest {
    enum class Step { Commit, Leave };
    Step step = Step::Leave;
    int commits = 0;
    QStringList subjects; // the first few of them, newest first
    QString target;       // where a Leave goes: a branch or a short hash
};
enum class DetachedChoice { CreateBranch, GoOn };

struct NewTag {
    QString name;
    QString message;
};

// The publish dialog's choices, with the remote selected at first.
struct PublishRequest {
    QStringList tags;
    QStringList remotes;
    QString remote;
};

struct TagPublication {
    QString tag;
    QString remote;
};

// A streamed read of the history: it runs until its end, a failure, or `owner` goes (git is
// stopped then); what it finds is passed on as it comes. Exit code 0 once complete.
template<typename Piece>
using HistoryFeed = std::function<QCoro::Task<GitResult>(QObject *owner, std::function<void(Piece)> found)>;
// Opening a commit's view from a view of the history: the view that asks (the new one opens over
// it), the commit's full hash, and the file to show at first (may be empty).
using OpenCommit = std::function<void(QObject *from, QString hash, QString path)>;
// A file's story ("История файла") or who changed its lines ("Кто менял строки"), asked from `from`
// for `path`; `revision` names the commit whose file is meant (empty: the work tree's).
using OpenFileView = std::function<void(QObject *from, QString path, QString revision)>;

// An action on one commit asked from a view of the history: the view that asks, the full hash.
using CommitAction = std::function<void(QObject *from, QString hash)>;

// "Перенести в текущую ветку" and "Создать обратный коммит", offered where a commit is shown;
// none when the repository cannot take them now.
struct CommitActions {
    CommitAction copyToBranch = {};
    CommitAction reverse = {};
};

// What the history dialog is given: how to load the history into `log` (ended when `owner` goes,
// `grown` after each piece), whether a rollback may be offered, and what a chosen rollback does;
// "Поиск по истории", and opening a commit (Enter, a double click, "Показать изменения").
struct HistoryRequest {
    std::function<QCoro::Task<GitResult>(QObject *owner, std::shared_ptr<CommitLog> log, std::function<void()> grown)>
        loadHistory;
    bool canRollback = false;
    std::function<void(GitCommit)> onRollback;
    std::function<QCoro::Task<GitResult>(QObject *owner, HistorySearch search, std::function<void(QList<SearchMatch>)> found)>
        search = {};
    OpenCommit openCommit = {};
    CommitActions actions = {};
};

// A commit's view: its details (throw GitError on failure), one file's diff, the file chosen at
// first, and where its links lead (a parent, a file's story, who changed a file's lines).
struct CommitViewRequest {
    QString hash;
    QString path;
    std::function<QCoro::Task<CommitDetails>()> details;
    std::function<QCoro::Task<CommitFileDiff>(CommitFileChange file)> fileDiff;
    OpenCommit openCommit = {};
    OpenFileView fileHistory = {};
    OpenFileView blame = {};
    CommitActions actions = {};
};

// What a copy or a reverse would do for one choice of the main line, in plain lines.
struct PickPreviewLines {
    QStringList lines;
    // The user's changes that stand in the way: the dialog offers to set them aside.
    QStringList changesInTheWay;
    // False when it cannot run at all (the change is there already): the lines say why.
    bool canRun = true;
};

// A copy or a reverse of one commit, asked before it runs: the commit, the branch it lands on, and
// for a merge commit its parents, of which the user picks the main line (from 1; the first is the
// branch that was merged into). `preview` tells what it would do for a main line (0 for a commit
// with one parent).
struct PickRequest {
    PickKind kind = PickKind::Copy;
    QString hash;
    QString subject;
    QString branch; // empty when HEAD is detached
    QList<GitCommit> parents;
    std::function<QCoro::Task<PickPreviewLines>(int mainline)> preview;
};
// The main line chosen (0 for a commit with one parent), and whether the user's changes in the way
// are set aside first (and brought back after).
struct PickChoice {
    int mainline = 0;
    bool setAside = false;
};

// One entry of "Журнал действий" as the dialog shows it, newest first.
struct JournalRow {
    QString id;
    QDateTime at;
    QString sentence;
    bool outside = false; // a move made outside Tarnwick, read from the reflog
    QString unusable;     // why it cannot be come back to; empty when it can
    bool current = false; // the repository stands here now
};

// "История файла": the commits that changed `path`, each opening the commit's view at that file.
struct FileHistoryRequest {
    QString path;
    HistoryFeed<QList<FileHistoryEntry>> load;
    OpenCommit openCommit = {};
    OpenFileView blame = {};
};

// "Кто менял строки": each line of `path` at `revision` (empty: the work tree's file) with the
// commit that last changed it; a line opens its commit.
struct BlameRequest {
    QString path;
    QString revision;
    HistoryFeed<QList<BlameLine>> load;
    OpenCommit openCommit = {};
    OpenFileView fileHistory = {};
};

// Where a file's diff view leads besides its lines: the file's story, who changed its lines.
struct FileLinks {
    OpenFileView fileHistory = {};
    OpenFileView blame = {};
};

// What the clone dialog gives: the remote's address and the existing folder to clone into.
struct CloneTarget {
    QString address;
    QString parentFolder;
};

// The preferences the settings dialog shows and returns: "system", "light" or "dark", and
// "system", "ru" or "en".
struct SettingsChoice {
    QString themePreference;
    QString languagePreference;
};

// A question whose yes throws something away or is hard to take back. Texts are Russian (the
// dialog shows them in the interface language); `items` are names shown as a list (files), as they are.
struct Confirmation {
    QString objectName;  // the dialog's; its main button is objectName + "Confirm"
    QString title;
    QString text;
    QStringList items;
    QString confirmText;
    bool destructive = true; // Enter presses "Отмена", and the main button wears the error colour
};

// Switching branch with uncommitted changes: bring them along (git carries them when it can), or
// leave them on the branch they were made on.
struct SwitchRequest {
    QString from;
    QString to;
    QStringList changedFiles;
    QStringList preview = {}; // what the switch does, in plain lines
};
enum class SwitchChoice { Bring, Leave };

// An entry of the recently discarded work, to bring back or to delete for good.
struct DiscardedChoice {
    QString ref;
    bool forget = false;
};

// A commit message to write before going on: finishing a merge, amending the last commit.
struct MessageRequest {
    QString objectName;  // the dialog's; the field is objectName + "Message", the button + "Confirm"
    QString title;
    QString text;        // what will happen
    QString message;     // the field's text at first
    QString warning;     // shown in the warning colour when not empty
    QString confirmText;
    bool allowEmpty = false; // otherwise the main button stays disabled while the field is blank
};

// The conflict view of one file: its blocks, each to be resolved with mine, theirs or both; and
// what each side is (a branch or a commit), empty when it is not known.
struct ConflictRequest {
    QString path;
    ConflictText text;
    QString mineName = {};
    QString theirsName = {};
};

// What applying a selection gave: the sides as they are now, and a line to show (an error when
// nothing was applied).
struct PartialOutcome {
    DiffSides sides;
    QString message;
    bool error = false;
};
// The diff view's side of staging parts of a file: the sides it shows, and the action that stages,
// unstages or discards the selected lines of the side it shows (`shown`: that side's bytes, so
// that a file changed since is refused rather than patched blind).
struct PartialStaging {
    QString path;
    DiffSides sides;
    std::function<QCoro::Task<PartialOutcome>(FileDiffHunks::Direction, FileDiffHunks::Selection, QByteArray shown)> apply;
    // The whole file staged (true) or unstaged, where its lines cannot be chosen.
    std::function<QCoro::Task<PartialOutcome>(bool stage)> whole;
};

// Every dialog the controller opens goes through this interface: real dialogs in the window,
// scripted answers in tests. Each dialog is a coroutine that completes with the user's answer.
class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // Whether the host belongs to a window that is shown, so dialogs can open over it.
    virtual bool attached() const = 0;
    // Runs `work` once, after the window has next been drawn; dropped if the host goes first.
    virtual void afterNextDraw(std::function<void()> work) = 0;

    // The platform's folder picker. None when cancelled; throws std::exception when it cannot open.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString confirmText, std::optional<QString> startFolder) = 0;
    // The start-up setup guide: for a missing git (no check) or a failed SSH check.
    virtual QCoro::Task<> showStartupGuide(std::optional<GitSshCheck> sshCheck) = 0;
    // Asks whether to replace the remote branch's history with the local one (a push with lease).
    // True only for an explicit yes; a dismissal is a no.
    virtual QCoro::Task<bool> confirmForcePush(QString branch) = 0;
    // Shows one file's diff over `context` (the view that asked) until the user closes it; with
    // `staging`, line by line, with its hunks and lines to stage, unstage or discard.
    // Throws std::exception when it cannot be opened.
    virtual QCoro::Task<> showFileDiff(QObject *context, QString title, GitFileDiff diff,
                                       std::shared_ptr<PartialStaging> staging, FileLinks links) = 0;

    // Branches and tags. Each dismissal (Escape, a click outside) is a cancel: false or none.
    virtual QCoro::Task<bool> confirmDeleteBranch(QObject *context, QString branch) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseMergeBranch(MergeRequest request) = 0;
    // The trimmed, non-empty name of a new branch. Throws std::exception when it cannot be opened.
    virtual QCoro::Task<std::optional<QString>> askBranchName(QObject *context) = 0;
    // A trimmed tag name and its message (the name when the description is blank).
    virtual QCoro::Task<std::optional<NewTag>> askNewTag(QString branch) = 0;
    virtual QCoro::Task<std::optional<TagPublication>> choosePublishTag(PublishRequest request) = 0;
    // The history of the current branch, until the user closes it.
    virtual QCoro::Task<> showHistory(QObject *context, HistoryRequest request) = 0;
    // A commit's view, a file's story, who changed each line: each until the user closes it.
    virtual QCoro::Task<> showCommit(QObject *context, CommitViewRequest request) = 0;
    virtual QCoro::Task<> showFileHistory(QObject *context, FileHistoryRequest request) = 0;
    virtual QCoro::Task<> showBlame(QObject *context, BlameRequest request) = 0;
    // "Перенести в текущую ветку" / "Создать обратный коммит" of one commit: none when cancelled.
    virtual QCoro::Task<std::optional<PickChoice>> choosePick(QObject *context, PickRequest request) = 0;
    // "Журнал действий": the entry chosen with "Вернуться к этому моменту", or none when closed.
    virtual QCoro::Task<std::optional<QString>> showJournal(QObject *context, QList<JournalRow> rows) = 0;
    // `preview`: what the rollback does, in plain lines.
    virtual QCoro::Task<bool> confirmRollback(QObject *context, QString branch, QString shortHash, QString subject,
                                              QStringList preview) = 0;
    // The two ways of pulling a diverged branch ("Слить", "Перебазировать"); none when cancelled.
    virtual QCoro::Task<std::optional<DivergedPullChoice>> chooseDivergedPull(DivergedPullRequest request) = 0;
    // A commit on, or a move away from, a detached HEAD ("Создать ветку здесь", or go on); none
    // when cancelled.
    virtual QCoro::Task<std::optional<DetachedChoice>> chooseDetachedStep(DetachedRequest request) = 0;
    // The branch graph of `snapshot`, with the deletions recorded for its repository.
    virtual QCoro::Task<> showGraph(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot,
                                    QList<DeletedBranchEvent> deletedBranches, OpenCommit openCommit) = 0;
    // The public project search; the chosen project's clone address, or none when closed otherwise.
    virtual QCoro::Task<std::optional<QString>> showProjectSearch(HostingSearchService &service) = 0;
    // The clone dialog, with the address filled in when one is given: both fields trimmed and not
    // empty, or none. Throws std::exception when it cannot be opened.
    virtual QCoro::Task<std::optional<CloneTarget>> askCloneTarget(QObject *context, std::optional<QString> initialUrl) = 0;
    // The settings dialog, opened on `current`; the choices when saved, none otherwise.
    virtual QCoro::Task<std::optional<SettingsChoice>> chooseSettings(QObject *context, SettingsChoice current,
                                                                      QString executablePath) = 0;
    // Never stuck, never lost. Each dismissal is a cancel.
    virtual QCoro::Task<bool> confirm(QObject *context, Confirmation question) = 0;
    virtual QCoro::Task<std::optional<SwitchChoice>> chooseSwitch(SwitchRequest request) = 0;
    // The message, trimmed of surrounding blank lines.
    virtual QCoro::Task<std::optional<QString>> askMessage(MessageRequest request) = 0;
    // The recently discarded work, newest first; the entry the user restores or deletes.
    virtual QCoro::Task<std::optional<DiscardedChoice>> chooseDiscarded(QList<SavedWork> entries) = 0;
    // One choice per block of the file, or none when the view is closed without writing.
    virtual QCoro::Task<std::optional<QList<ConflictText::Choice>>> resolveConflict(ConflictRequest request) = 0;
    // Closes the topmost dialog over `context` (the history dialog, once a rollback is confirmed).
    virtual void closeTopmostDialog(QObject *context) = 0;
    // Closes every open dialog as cancelled (another repository is being opened).
    virtual void cancelDialogs() = 0;
};

} // namespace tarnwick
