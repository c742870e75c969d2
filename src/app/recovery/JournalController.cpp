#include "app/recovery/JournalController.h"

#include "app/DialogHost.h"

namespace tarnwick {

JournalController::JournalController(Workspace &work, QObject *parent)
    : QObject(parent)
    , m_work(work)
{
}

QCoro::Task<> JournalController::showJournal(QObject *context)
{
    co_await m_work.dialogs().showJournal(context, {});
}

} // namespace tarnwick
