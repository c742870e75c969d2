#pragma once

#include "app/OperationSlot.h"
#include "app/Workspace.h"
#include "git/GitService.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace tarnwick {

class BranchesController;
class HistoryController;
class JournalController;
class ChangesController;
class CloneController;
class ConflictsController;
class DialogHost;
class RecoveryController;
class SettingsController;
class SyncController;
class SystemEnvironment;

// The controller behind the window: it opens repositories and routes the rest to one controller
// per feature, all working in one workspace (the snapshot, the operation slot, git, the status
// line). Views read the workspace's state through it and are drawn again after each changed().
//
// Coroutines may resume after the controller is gone (the window closed while git ran): each holds
// a QPointer to its controller and ends at once, touching nothing, when that is null.
class TarnwickAppState : public QObject
{
    Q_OBJECT

public:
    // `dialogs` and `system` must outlive the controller. `environment` is the one git runs in and
    // the one the application folder is found from.
    TarnwickAppState(DialogHost &dialogs, SystemEnvironment &system,
                     QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                     QObject *parent = nullptr);
    ~TarnwickAppState() override;

    // The features.
    Workspace &workspace() const { return *m_work; }
    SyncController &sync() const { return *m_sync; }
    ChangesController &changes() const { return *m_changes; }
    BranchesController &branches() const { return *m_branches; }
    HistoryController &history() const { return *m_history; }
    RecoveryController &recovery() const { return *m_recovery; }
    JournalController &journal() const { return *m_journal; }
    ConflictsController &conflicts() const { return *m_conflicts; }
    CloneController &cloning() const { return *m_clone; }
    SettingsController &settings() const { return *m_settings; }

    // What views read.
    const std::shared_ptr<const RepositorySnapshot> &snapshot() const { return m_work->snapshot(); }
    // Git runs for the operation that holds the slot (the window shows it busy).
    bool busy() const { return m_work->slot().running(); }
    // The one operation at a time: what it was started for, and its stop token.
    const OperationSlot &operation() const { return m_work->slot(); }
    const QString &status() const { return m_work->status(); }
    bool statusIsError() const { return m_work->statusIsError(); }
    // How far the running operation is, 0 to 100, where git reports it; none otherwise.
    std::optional<int> progress() const { return m_work->slot().progress(); }
    // Whether the running operation can be stopped, and stopping it: its git ends with every
    // process it started, the repository is left as git left it, and it is loaded again. Not while
    // git writes the work tree or the index: that run finishes, and nothing starts after it.
    bool canCancel() const { return m_work->slot().stoppable(); }
    void cancelOperation();
    // The theme and language in use: the preference, else the system's.
    bool dark() const;
    bool english() const;
    // A line about background work that has run for longer than a moment; empty otherwise.
    QString maintenanceNote() const;
    // The open repository's folder; while none is open, the one the last run had open.
    QString repositoryPath() const;
    // Shared, so that a run started through it keeps the service alive as the controllers' own do.
    std::shared_ptr<GitService> git() const { return m_work->git(); }
    // The program git starts to ask the user for a password or the like (Tarnwick itself).
    void setAskpassProgram(const QString &program);

    // Start: registers for the system's notifications, sets the language flag and starts
    // initializeApp without waiting for it.
    void initState();
    QCoro::Task<> initializeApp();
    QCoro::Task<> openRepository(QString path);
    QCoro::Task<> refresh();
    // Opens a folder the user named from outside the window (the command line, a second start, a
    // folder dropped on the window): during start-up instead of the last repository, later at once;
    // refused, with the usual message, while an operation runs.
    void requestOpen(const QString &folder);
    // The window is active again after the user was in another program: the files may have
    // changed. Reloads without the operation slot and without a status, and shows the result only
    // when it differs and nothing else changed the repository meanwhile.
    QCoro::Task<> refreshOnActivation();
    QCoro::Task<> pickRepository();
    // The guide to installing git or setting up SSH, over the window once it is drawn.
    void showStartupGuide(std::optional<GitSshCheck> sshCheck);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    // What restoring the settings had to say, once, after start-up has opened what it opens.
    void showSettingsNotice();

    Workspace *m_work; // a child, as is every controller
    RecoveryController *m_recovery;
    SyncController *m_sync;
    ChangesController *m_changes;
    BranchesController *m_branches;
    HistoryController *m_history;
    JournalController *m_journal;
    ConflictsController *m_conflicts;
    CloneController *m_clone;
    SettingsController *m_settings;
    bool m_starting = false;              // start-up has not chosen the repository to open yet
    std::optional<QString> m_startFolder; // asked for during start-up
};

} // namespace tarnwick
