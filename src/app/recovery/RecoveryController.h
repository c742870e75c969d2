#pragma once

#include "app/Workspace.h"
#include "app/recovery/ActionJournal.h"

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
    // The action's entry in the journal, when it was recorded as it ran.
    std::optional<JournalEntry> journal = {};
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
    // The journal's entry is made as it runs too (`detail`: the name its sentence needs, `key`
    // when the label does not tell the action).
    static Workspace::GitAction recording(Workspace::GitAction action, QString label, UndoSlot record,
                                          bool headOnly = false, QString detail = {}, QString key = {});

    // The journal. `action` with its entry (journal::sentence's `key` and `detail`) written to
    // `entry` when it succeeds: where the repository stood before and just after, its changes kept.
    using JournalSlot = std::shared_ptr<std::optional<JournalEntry>>;
    static Workspace::GitAction journaled(Workspace::GitAction action, QString key, QString detail, JournalSlot entry);
    // Adds the entry `journaled` made, once the action ended well in the repository still open.
    void journal(const JournalSlot &entry, const Outcome &outcome);
    // Adds an entry for an action that ran without `journaled`, its state read now.
    QCoro::Task<> journalNow(QString key, QString detail);
    // Writes `entry` to the journal of the open repository, when it ran there.
    void addToJournal(const JournalEntry &entry);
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
