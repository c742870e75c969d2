#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>

namespace tarnwick {

class RecoveryController;

// Branches and tags: switching (the changes brought along or left on the branch), creating,
// deleting (remembered for the graph), merging; tags created and published; the rollback chosen in
// the history.
class BranchesController : public QObject
{
    Q_OBJECT

public:
    BranchesController(Workspace &work, RecoveryController &recovery, QObject *parent);
    ~BranchesController() override;

    // A local branch, or a remote-tracking one ("origin/feature"): the local branch that tracks it
    // is made when there is none. From a detached HEAD, commits no branch would hold are warned of first.
    QCoro::Task<> switchBranch(QString branch);
    // The remote-tracking branches of the open repository that no local branch of the same name
    // stands for, read after each load in the background.
    const QStringList &remoteOnlyBranches() const { return m_remoteOnly; }
    QCoro::Task<> confirmDeleteBranch(QObject *context, QString branch);
    QCoro::Task<> showMergeDialog();
    QCoro::Task<> showBranchDialog(QObject *context);
    QCoro::Task<> showCreateTagDialog();
    QCoro::Task<> showPublishTagDialog();
    QCoro::Task<> confirmRollback(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot, GitCommit commit);

Q_SIGNALS:
    void remoteBranchesRead();

private:
    // What `kind` to `target` would do in the repository at `path`, in plain lines; none when it
    // cannot be told.
    QCoro::Task<QStringList> previewOf(QString path, MoveKind kind, QString target);
    QCoro::Task<> readRemoteBranches();
    // On a detached HEAD with commits no branch holds, asks first: a branch made here (true, go
    // on), go on anyway (true), or cancelled (false).
    QCoro::Task<bool> keepDetachedCommits(OperationSlot::Lease &lease, QString target, QObject *context);

    Workspace &m_work;
    RecoveryController &m_recovery;
    QStringList m_remoteBranches;
    QStringList m_remoteOnly;
    std::unique_ptr<QObject> m_remoteRuns; // owns the runs of the last read
};

} // namespace tarnwick
