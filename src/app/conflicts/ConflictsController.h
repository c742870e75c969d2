#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>

namespace tarnwick {

class RecoveryController;

// Never stuck: the conflicts of an operation git stopped in the middle of, file by file (one side's
// version, the file in the user's editor, its blocks chosen in the conflict view, marked resolved),
// and the operation itself aborted or finished.
class ConflictsController : public QObject
{
    Q_OBJECT

public:
    ConflictsController(Workspace &work, RecoveryController &recovery, QObject *parent);

    QCoro::Task<> keepConflictSide(GitChange change, bool mine);
    QCoro::Task<> openInEditor(GitChange change);
    // Asked first while the file still has conflict markers.
    QCoro::Task<> markResolved(QObject *context, GitChange change);
    QCoro::Task<> resolveInView(GitChange change);
    // The unfinished operation thrown away (asked first), or finished: the merge commit with git's
    // prepared message, edited by the user; the next step of a rebase, cherry-pick or revert.
    QCoro::Task<> abortUnfinished(QObject *context);
    QCoro::Task<> finishUnfinished();

private:
    Workspace &m_work;
    RecoveryController &m_recovery;
};

} // namespace tarnwick
