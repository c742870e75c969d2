#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace tarnwick {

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

// Never stuck, never lost: the recently discarded changes, the changes left on a branch, and the
// one undo of the last action.
class RecoveryController : public QObject
{
    Q_OBJECT

public:
    using UndoSlot = std::shared_ptr<std::optional<UndoRecord>>;

    RecoveryController(Workspace &work, QObject *parent);

    // The list of recently discarded changes, and bringing one back or deleting it for good.
    QCoro::Task<> showDiscarded();
    // The changes left on this branch when the user switched away, brought back.
    QCoro::Task<> restoreLeftChanges();
    // Saved work kept among the repository's refs by an earlier version moves into the store, and
    // discarded work past its days goes; once per repository and run, after it is shown.
    QCoro::Task<> tidySavedWork();

    // The last action that moved a branch or changed the work tree, put back as it was before;
    // offered until the next action.
    bool canUndo() const { return m_undo && m_undo->kind != UndoRecord::Kind::Push; }
    // What the undo would take back ("коммит"), or empty.
    QString undoLabel() const { return canUndo() ? m_undo->label : QString(); }
    QCoro::Task<> undo();

    // `action`, with where the repository stood before and after it written to `record` when it
    // succeeds (nothing when the state cannot be told: no commit yet, or conflicts). With
    // `headOnly`, for an action that only moves HEAD: undone by moving it back.
    static Workspace::GitAction recording(Workspace::GitAction action, QString label, UndoSlot record,
                                          bool headOnly = false);
    // Offers the recorded undo once the action that filled it ended well (`outcome`), in the
    // repository still open.
    void offer(const UndoSlot &record, const Outcome &outcome);
    // Offers `record` as it is (an action recorded by its own means).
    void offer(UndoRecord record);
    // The last action can no longer be undone (another repository was opened).
    void forget() { m_undo.reset(); }

private:
    Workspace &m_work;
    std::optional<UndoRecord> m_undo; // the last action, while it may be undone
    QSet<QString> m_tidied;           // repositories whose saved work was tidied in this run
};

} // namespace tarnwick
