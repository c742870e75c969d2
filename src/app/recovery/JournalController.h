#pragma once

#include "app/Workspace.h"
#include "app/recovery/ActionJournal.h"

#include <QObject>
#include <QCoro/QCoroTask>

namespace tarnwick {

class RecoveryController;

// "Журнал действий": every action Tarnwick took in the repository, and the moves made outside it,
// each of which the repository can be returned to ("Вернуться к этому моменту").
class JournalController : public QObject
{
    Q_OBJECT

public:
    // Past this many changed and new files, a moment's changes are not kept (it would take seconds
    // on every action), and a return is refused rather than leave the present unkept.
    static constexpr qsizetype keptChangesLimit = 2000;
    // How `JournalEntry::after.changes` marks a moment whose changes were too many to keep.
    static QString unkept(qsizetype count) { return QStringLiteral("unkept:") + QString::number(count); }
    // The changed and new files `git status --porcelain=v1 -z --untracked-files=all` lists.
    static qsizetype changedPaths(const GitResult &status);

    JournalController(Workspace &work, RecoveryController &recovery, QObject *parent);

    // Shows the journal of the open repository over `context`; an entry chosen is returned to,
    // after a confirmation, saving first whatever it would overwrite.
    QCoro::Task<> showJournal(QObject *context);
    // The open repository's journal, newest first: Tarnwick's entries and the moves of HEAD made
    // outside it.
    QCoro::Task<QList<JournalEntry>> entries();
    // Returns the repository to the moment just after `entry`, asked over `context` first.
    QCoro::Task<> returnTo(QObject *context, JournalEntry entry);

private:
    Workspace &m_work;
    RecoveryController &m_recovery;
};

} // namespace tarnwick
