#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>

namespace tarnwick {

class RecoveryController;

// Exchanging commits with the remote: push (with the guarded force push of a published rollback),
// pull and fetch.
class SyncController : public QObject
{
    Q_OBJECT

public:
    SyncController(Workspace &work, RecoveryController &recovery, QObject *parent);

    QCoro::Task<> push();
    QCoro::Task<> pull();
    QCoro::Task<> fetch();

    // Whether a failed push's message says the remote branch has commits the local one lacks.
    static bool isNonFastForwardError(const QString &text);

private:
    Workspace &m_work;
    RecoveryController &m_recovery;
};

} // namespace tarnwick
