#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>

namespace tarnwick {

class RecoveryController;

// Branches and tags: switching (the changes brought along or left on the branch), creating,
// deleting (remembered for the graph), merging; tags created and published; the history with its
// rollback, and the graph.
class BranchesController : public QObject
{
    Q_OBJECT

public:
    BranchesController(Workspace &work, RecoveryController &recovery, QObject *parent);

    QCoro::Task<> switchBranch(QString branch);
    QCoro::Task<> confirmDeleteBranch(QObject *context, QString branch);
    QCoro::Task<> showMergeDialog();
    QCoro::Task<> showBranchDialog(QObject *context);
    QCoro::Task<> showCreateTagDialog();
    QCoro::Task<> showPublishTagDialog();
    QCoro::Task<> showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    QCoro::Task<> confirmRollback(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot, GitCommit commit);
    QCoro::Task<> showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);

private:
    Workspace &m_work;
    RecoveryController &m_recovery;
};

} // namespace tarnwick
