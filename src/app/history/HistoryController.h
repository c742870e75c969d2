#pragma once

#include "app/DialogHost.h"
#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>

namespace tarnwick {

class BranchesController;

// Reading the history: the history dialog with its search, a commit's view, a file's story and
// who changed each line, the graph; every one opens the others over itself.
class HistoryController : public QObject
{
    Q_OBJECT

public:
    HistoryController(Workspace &work, BranchesController &branches, QObject *parent);

    QCoro::Task<> showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    QCoro::Task<> showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    // The commit `hash` of the open repository, with `path` chosen at first when it is one of its files.
    QCoro::Task<> showCommit(QObject *context, QString hash, QString path = {});
    // "История файла" and "Кто менял строки" of `path` (relative to the top level) at `revision`
    // (empty: the work tree's file).
    QCoro::Task<> showFileHistory(QObject *context, QString path, QString revision = {});
    QCoro::Task<> showBlame(QObject *context, QString path, QString revision = {});

    // Where the views' links lead, bound to the repository open now.
    OpenCommit commitOpener();
    OpenFileView fileHistoryOpener();
    OpenFileView blameOpener();

private:
    Workspace &m_work;
    BranchesController &m_branches;
};

} // namespace tarnwick
