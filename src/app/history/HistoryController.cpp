#include "app/history/HistoryController.h"

#include "app/branches/BranchesController.h"

#include <QPointer>

namespace tarnwick {

HistoryController::HistoryController(Workspace &work, BranchesController &branches, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_branches(branches)
{
}

QCoro::Task<> HistoryController::showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot)
{
    co_await m_branches.showHistoryDialog(context, std::move(snapshot));
}

QCoro::Task<> HistoryController::showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot)
{
    co_await m_branches.showGraphDialog(context, std::move(snapshot));
}

QCoro::Task<> HistoryController::showCommit(QObject *context, QString hash, QString path)
{
    (void)context, (void)hash, (void)path;
    co_return;
}

QCoro::Task<> HistoryController::showFileHistory(QObject *context, QString path, QString revision)
{
    (void)context, (void)path, (void)revision;
    co_return;
}

QCoro::Task<> HistoryController::showBlame(QObject *context, QString path, QString revision)
{
    (void)context, (void)path, (void)revision;
    co_return;
}

OpenCommit HistoryController::commitOpener()
{
    return {};
}

OpenFileView HistoryController::fileHistoryOpener()
{
    return {};
}

OpenFileView HistoryController::blameOpener()
{
    return {};
}

} // namespace tarnwick
