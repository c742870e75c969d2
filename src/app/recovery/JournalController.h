#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>

namespace tarnwick {

// "Журнал действий": every action Tarnwick took in the repository, and the moves made outside it,
// each of which the repository can be returned to ("Вернуться к этому моменту").
class JournalController : public QObject
{
    Q_OBJECT

public:
    JournalController(Workspace &work, QObject *parent);

    // Shows the journal of the open repository over `context`; an entry chosen is returned to,
    // after a confirmation, saving first whatever it would overwrite.
    QCoro::Task<> showJournal(QObject *context);

private:
    Workspace &m_work;
};

} // namespace tarnwick
