#pragma once

#include "app/DialogHost.h"
#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>

namespace tarnwick {

class BranchesController;
class RecoveryController;

// Reading the history: the history dialog with its search, a commit's view, a file's story and
// who changed each line, the graph; every one opens the others over itself.
class HistoryController : public QObject
{
    Q_OBJECT

public:
    HistoryController(Workspace &work, BranchesController &branches, RecoveryController &recovery, QObject *parent);

    QCoro::Task<> showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    QCoro::Task<> showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot);
    // The commit `hash` of the open repository, with `path` chosen at first when it is one of its files.
    QCoro::Task<> showCommit(QObject *context, QString hash, QString path = {});
    // "История файла" and "Кто менял строки" of `path` (relative to the top level) at `revision`
    // (empty: the work tree's file).
    QCoro::Task<> showFileHistory(QObject *context, QString path, QString revision = {});
    QCoro::Task<> showBlame(QObject *context, QString path, QString revision = {});

    // "Перенести в текущую ветку" and "Создать обратный коммит" of `hash`, asked over `context`: what
    // it would do first, a merge's main line, the user's changes in the way set aside on request.
    QCoro::Task<> pickCommit(QObject *context, QString hash, PickKind kind);

    // Where the views' links lead, bound to the repository open now.
    OpenCommit commitOpener();
    // The actions on a commit, offered while the repository can take them (no operation unfinished).
    CommitActions commitActions(const RepositorySnapshot &snapshot);
    OpenFileView fileHistoryOpener();
    OpenFileView blameOpener();

private:
    Workspace &m_work;
    BranchesController &m_branches;
    RecoveryController &m_recovery;
};

} // namespace tarnwick
