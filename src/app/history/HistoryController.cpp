/*
 * Opens the history views and wires each one's links to the others. Every show method builds a
 * request of callbacks and then awaits the dialog host's matching show call. The callbacks are
 * reads bound to the git service and repository path of the moment, openers that lead back into
 * this controller, and the commit actions from commitActions. The reads run through the free
 * coroutines below, and the openers hold only a guarded pointer to the controller.
 */
#include "app/history/HistoryController.h"

#include "app/branches/BranchesController.h"

#include <QPointer>

namespace tarnwick {
namespace {

// Each read keeps its own reference to the git service: a view closed with the window while git
// still runs must not free the service under the run.
QCoro::Task<GitResult> historyOf(std::shared_ptr<GitService> git, QString path, std::shared_ptr<CommitLog> log,
                                 QObject *owner, std::function<void()> grown)
{
    co_return co_await git->streamHistory(std::move(path), std::move(log), owner, std::move(grown));
}

QCoro::Task<GitResult> searchOf(std::shared_ptr<GitService> git, QString path, HistorySearch search, QObject *owner,
                                std::function<void(QList<SearchMatch>)> found)
{
    co_return co_await git->searchHistory(std::move(path), std::move(search), owner, std::move(found));
}

// Like the others here it is a free coroutine: the lambdas that call it return at once, and only
// parameters taken by value live on in the coroutine's frame.
QCoro::Task<CommitDetails> detailsOf(std::shared_ptr<GitService> git, QString path, QString hash)
{
    co_return co_await git->commitDetails(std::move(path), std::move(hash));
}

QCoro::Task<CommitFileDiff> fileDiffOf(std::shared_ptr<GitService> git, QString path, QString hash, CommitFileChange file)
{
    co_return co_await git->commitFileDiff(std::move(path), std::move(hash), std::move(file));
}

QCoro::Task<GitResult> storyOf(std::shared_ptr<GitService> git, QString path, QString file, QObject *owner,
                               std::function<void(QList<FileHistoryEntry>)> found)
{
    co_return co_await git->fileHistory(std::move(path), std::move(file), owner, std::move(found));
}

QCoro::Task<GitResult> blameOf(std::shared_ptr<GitService> git, QString path, QString file, QString revision,
                               QObject *owner, std::function<void(QList<BlameLine>)> found)
{
    co_return co_await git->blame(std::move(path), std::move(file), std::move(revision), owner, std::move(found));
}

} // namespace

// Keeps references only, so the workspace, the branches controller and the recovery controller
// must outlive this one.
HistoryController::HistoryController(Workspace &work, BranchesController &branches, RecoveryController &recovery,
                                     QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_branches(branches)
    , m_recovery(recovery)
{
}

QCoro::Task<> HistoryController::showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot)
{
    if (!snapshot)
        co_return;
    // The git service and the path are copied into every callback, so the dialog's later loads
    // keep reading this repository even if the workspace moves on.
    std::shared_ptr<GitService> git = m_work.git();
    const QString path = snapshot->path;
    HistoryRequest request;
    request.loadHistory = [git, path](QObject *owner, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
        return historyOf(git, path, std::move(log), owner, std::move(grown));
    };
    // Rollback is offered only when the snapshot says the tree is clean.
    request.canRollback = snapshot->clean;
    // The rollback uses the snapshot taken when the dialog opened, and is dropped if the branches
    // controller is gone. The context is guarded too, so confirmRollback may receive a null one.
    request.onRollback = [branches = QPointer<BranchesController>(&m_branches), context = QPointer<QObject>(context),
                          snapshot](GitCommit commit) {
        if (branches)
            branches->confirmRollback(context, snapshot, std::move(commit));
    };
    request.search = [git, path](QObject *owner, HistorySearch search, std::function<void(QList<SearchMatch>)> found) {
        return searchOf(git, path, std::move(search), owner, std::move(found));
    };
    request.openCommit = commitOpener();
    // Built from the given snapshot: when it has an unfinished operation, the dialog gets no pick
    // actions.
    request.actions = commitActions(*snapshot);
    co_await m_work.dialogs().showHistory(context, std::move(request));
}

QCoro::Task<> HistoryController::showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot)
{
    if (!snapshot)
        co_return;
    // Deleted branches come from the workspace's record for this repository's path.
    QList<DeletedBranchEvent> deleted = m_work.deletedBranchesIn(snapshot->path);
    co_await m_work.dialogs().showGraph(context, std::move(snapshot), std::move(deleted), commitOpener());
}

QCoro::Task<> HistoryController::showCommit(QObject *context, QString hash, QString path)
{
    // The current snapshot, not one passed in: a link from any view opens the commit in the
    // repository open now. An empty hash opens nothing.
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    if (!snapshot || hash.isEmpty())
        co_return;
    std::shared_ptr<GitService> git = m_work.git();
    const QString repository = snapshot->path;
    CommitViewRequest request;
    request.hash = hash;
    request.path = std::move(path);
    // Details and file diffs are read only when the view calls these, each call a new git read
    // bound to this hash.
    request.details = [git, repository, hash] { return detailsOf(git, repository, hash); };
    request.fileDiff = [git, repository, hash](CommitFileChange file) {
        return fileDiffOf(git, repository, hash, std::move(file));
    };
    request.openCommit = commitOpener();
    request.fileHistory = fileHistoryOpener();
    request.blame = blameOpener();
    request.actions = commitActions(*snapshot);
    co_await m_work.dialogs().showCommit(context, std::move(request));
}

QCoro::Task<> HistoryController::showFileHistory(QObject *context, QString path, QString revision)
{
    (void)revision; // the story is read from HEAD, following the file back through its renames
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    if (!snapshot || path.isEmpty())
        co_return;
    std::shared_ptr<GitService> git = m_work.git();
    const QString repository = snapshot->path;
    FileHistoryRequest request;
    request.path = path;
    request.load = [git, repository, path](QObject *owner, std::function<void(QList<FileHistoryEntry>)> found) {
        return storyOf(git, repository, path, owner, std::move(found));
    };
    request.openCommit = commitOpener();
    request.blame = blameOpener();
    co_await m_work.dialogs().showFileHistory(context, std::move(request));
}

QCoro::Task<> HistoryController::showBlame(QObject *context, QString path, QString revision)
{
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    if (!snapshot || path.isEmpty())
        co_return;
    std::shared_ptr<GitService> git = m_work.git();
    const QString repository = snapshot->path;
    BlameRequest request;
    request.path = path;
    request.revision = revision;
    // Unlike the file history, blame passes the revision through to git.
    request.load = [git, repository, path, revision](QObject *owner, std::function<void(QList<BlameLine>)> found) {
        return blameOf(git, repository, path, revision, owner, std::move(found));
    };
    request.openCommit = commitOpener();
    request.fileHistory = fileHistoryOpener();
    co_await m_work.dialogs().showBlame(context, std::move(request));
}

// The links open their view over the one that asked, for the repository open at that moment: every
// view of the history is closed when another repository opens.
OpenCommit HistoryController::commitOpener()
{
    // A guarded pointer: a link clicked after this controller is destroyed does nothing. The
    // returned task is not awaited, so the view opens on its own.
    return [self = QPointer<HistoryController>(this)](QObject *from, QString hash, QString path) {
        if (self)
            self->showCommit(from, std::move(hash), std::move(path));
    };
}

OpenFileView HistoryController::fileHistoryOpener()
{
    // Same guard as commitOpener; file links open the file history.
    return [self = QPointer<HistoryController>(this)](QObject *from, QString path, QString revision) {
        if (self)
            self->showFileHistory(from, std::move(path), std::move(revision));
    };
}

OpenFileView HistoryController::blameOpener()
{
    // Same guard; blame links carry their revision on.
    return [self = QPointer<HistoryController>(this)](QObject *from, QString path, QString revision) {
        if (self)
            self->showBlame(from, std::move(path), std::move(revision));
    };
}

} // namespace tarnwick
