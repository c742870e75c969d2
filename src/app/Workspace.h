#pragma once

#include "app/DeletedBranchEvent.h"
#include "app/OperationSlot.h"
#include "app/SystemEnvironment.h"
#include "git/GitService.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class CommitGraphKeeper;
class DialogHost;

namespace detail {
QString describe(const std::exception_ptr &failure);
}

// How an operation ended, for the status line and for the flow that started it: the one channel a
// flow learns its outcome through.
struct Outcome {
    QString message;
    bool error = false;
    // The user stopped it (the message says so; not an error).
    bool stopped = false;
};

// What every feature works in: the open repository's snapshot, the one operation slot, git, the
// dialogs and the status line. A feature controller takes the slot through it, runs its git
// actions through it (stoppable, reloaded afterwards whatever happened) and reports through it;
// it alone replaces the snapshot and writes the status line.
class Workspace : public QObject
{
    Q_OBJECT

public:
    // One git operation on the repository at the path it is given, run through the service it is
    // given (bound to the operation's stop token).
    using GitAction = std::function<QCoro::Task<GitResult>(std::shared_ptr<GitService>, QString)>;
    // Whether an operation talks to a remote: such runs also end by themselves after a long silence.
    enum class Reach { Local, Network };
    // How a loaded snapshot arrives: a repository opened (or cloned), the open one reloaded after an
    // operation, or reloaded quietly (the window came back from another program).
    enum class Arrival { Opened, Reloaded, Quiet };
    // What an action can have changed, and so what is read again after it: the whole repository,
    // or only the index and the work tree (staging lines moves no ref and makes no commit).
    enum class Reload { Repository, Changes };

    Workspace(DialogHost &dialogs, SystemEnvironment &system, QProcessEnvironment environment, QObject *parent);
    ~Workspace() override;

    const std::shared_ptr<const RepositorySnapshot> &snapshot() const { return m_snapshot; }
    // Counts every replacement of the snapshot: an answer is only for the snapshot it was asked on.
    quint64 generation() const { return m_generation; }
    OperationSlot &slot() const { return *m_slot; }
    DialogHost &dialogs() const { return m_dialogs; }
    SystemEnvironment *system() const { return m_system; }
    const QProcessEnvironment &environment() const { return m_environment; }
    // Shared, so that a run started through it keeps the service alive as the controllers' own do.
    const std::shared_ptr<GitService> &git() const { return m_git; }
    CommitGraphKeeper &graphKeeper() const { return *m_graphKeeper; }

    // The status line.
    const QString &status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    // Shows `outcome` in the status line and redraws.
    void report(const Outcome &outcome);
    // Shows a line without a redraw; the caller redraws.
    void setStatus(const QString &status, bool isError);
    // A failure to ask the user (the dialog could not open): "<what>: <why>".
    void reportFailure(const QString &what, const std::exception_ptr &failure);
    // The next step the status line offers as a button ("Сначала получите их" after a push the
    // remote refused); gone when the next action starts or another repository opens.
    struct FollowUp {
        QString label;
        std::function<void()> run;
    };
    const std::optional<FollowUp> &followUp() const { return m_followUp; }
    void offerFollowUp(FollowUp next);

    // How long a network operation (or a load) may go without a word from git before it is ended.
    std::chrono::milliseconds silenceLimit() const { return m_silenceLimit; }
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }

    // Branches deleted through Tarnwick, remembered for the graph of their repository.
    const QList<DeletedBranchEvent> &deletedBranches() const { return m_deletedBranches; }
    void setDeletedBranches(QList<DeletedBranchEvent> events) { m_deletedBranches = std::move(events); }
    void rememberDeletedBranch(DeletedBranchEvent event) { m_deletedBranches.append(std::move(event)); }
    // The branch is back: its deletion is no longer an event of the graph.
    void forgetDeletedBranch(const QString &branch, const QString &hash);
    // The deletions remembered in the repository whose top-level folder this is: the same folder,
    // however it was named, not a repository nested in it or around it.
    QList<DeletedBranchEvent> deletedBranchesIn(const QString &topLevel) const;
    // The remembered hashes of branches deleted in the repository whose top-level folder this is.
    QStringList graphRevisionsForRepository(const QString &topLevel) const;
    // The same rule, over a copy of today's records, for a load to apply once git names the top level.
    GitService::GraphRevisionsFor graphRevisionsFor() const;

    // Takes the slot for the open repository before asking the user; says so and gives none when
    // another operation holds it.
    std::optional<OperationSlot::Lease> takeForDialog();
    // Whether `lease` may still act on the open repository; otherwise says why in the status line.
    bool stillBound(const OperationSlot::Lease &lease);
    // The service for the runs of the slot's holder while it runs: stopped with it, and for the
    // network (and loads) also by a long silence; the plain service when nothing can be stopped.
    std::shared_ptr<GitService> runningGit(Reach reach);

    // Every git action that changes the repository: one at a time, with a progress message, a
    // reload afterwards whatever happened, and the outcome in the status line. Stoppable. An action
    // refused because another holds the slot gives an error outcome with an empty message.
    QCoro::Task<Outcome> runAction(QString progressMessage, GitAction action, QString successMessage,
                                   Reach reach = Reach::Local, Reload reload = Reload::Repository);
    // The same for an operation that took the slot before it asked the user: refused, with
    // nothing run, when the slot was taken from it or the repository changed meanwhile.
    QCoro::Task<Outcome> runHeld(OperationSlot::Lease &lease, QString progressMessage, GitAction action,
                                 QString successMessage, Reach reach = Reach::Local,
                                 Reload reload = Reload::Repository);
    // Marks the slot's holder as running (stoppable, the undo of the action before forgotten, the
    // progress in the status line) for work it does before or around runHeld; endRunning undoes it.
    void beginRunning(const OperationSlot::Lease &lease, const QString &progressMessage);
    void endRunning(const OperationSlot::Lease &lease);
    // Loads the open repository again (all of it, or what `what` says) and shows it with `outcome`
    // in the status line.
    QCoro::Task<Outcome> reload(Outcome outcome, Reload what = Reload::Repository);
    // Makes a loaded snapshot the open repository's: the one place the snapshot is replaced, with
    // the status line, the redraw and the commit-graph keeper's look. The operation holding the
    // slot follows it to the new snapshot.
    void showSnapshot(RepositorySnapshot loaded, Arrival arrival, const Outcome &outcome = {});
    // The status line for a running operation's progress.
    void showProgress(const GitProgress &progress);
    // The status line for a progress report: the phase in Russian where it is known, "Фаза: 45 %",
    // or "Фаза…" for a phase git names without a count.
    static QString progressText(const GitProgress &progress);

    // Writes the remembered settings (the open repository, deleted branches) where they changed;
    // also after each reload an operation made.
    void setSettingsSaver(std::function<QCoro::Task<>()> saver) { m_saveSettings = std::move(saver); }
    QCoro::Task<> saveSettings();

Q_SIGNALS:
    void changed();
    // An action that changes the repository is about to run: the one before it can no longer be undone.
    void actionStarting();
    // A snapshot was made the open repository's.
    void shown(Workspace::Arrival arrival);

private:
    // A history walk in `folder` took long; its repository's commit-graph is written once shown.
    void walkedSlowly(const QString &folder);
    void maintainWhereSlow();
    // What a stopped or failed action left in the open repository's git folders, for the status
    // line: its lock files, and an operation left halfway unless it was unfinished `before` too.
    QCoro::Task<QString> leftBehind(RepositorySnapshot::Unfinished before);
    // `outcome` with the line that says which part of the snapshot could not be read, an error then.
    Outcome withLoadProblem(Outcome outcome) const;

    DialogHost &m_dialogs;
    QPointer<SystemEnvironment> m_system;
    QProcessEnvironment m_environment;
    std::shared_ptr<GitService> m_git;
    OperationSlot *m_slot;            // a child
    CommitGraphKeeper *m_graphKeeper; // a child
    QSet<QString> m_slowWalks;        // folders whose history walked slowly, until their repository is shown
    std::chrono::milliseconds m_silenceLimit{std::chrono::seconds(120)};
    std::shared_ptr<const RepositorySnapshot> m_snapshot;
    quint64 m_generation = 0;
    QString m_status;
    bool m_statusIsError = false;
    QList<DeletedBranchEvent> m_deletedBranches;
    std::function<QCoro::Task<>()> m_saveSettings;
    std::optional<FollowUp> m_followUp;
};

namespace detail {

// Binds one GitService operation and its arguments as a workspace action; the service (bound to the
// operation's stop token) and the repository path are given when it runs. The service is held by
// shared pointer so that it outlives a run the controller no longer waits for.
template<typename Operation, typename... Arguments>
Workspace::GitAction gitAction(Operation operation, Arguments... arguments)
{
    return [operation, arguments...](std::shared_ptr<GitService> git, QString path) {
        return ((*git).*operation)(std::move(path), arguments...);
    };
}

// Awaits a question to the user. A dialog that cannot open gives no answer and is said in the
// status line as "<what>: <why>"; `alive` tells whether the asker is still there to say it.
template<typename Answer>
QCoro::Task<std::optional<Answer>> askGuarded(QPointer<Workspace> work, QCoro::Task<std::optional<Answer>> question,
                                              QString what)
{
    std::optional<Answer> answer;
    std::exception_ptr failure;
    try {
        answer = co_await std::move(question);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && work)
        work->reportFailure(what, failure);
    co_return answer;
}

} // namespace detail
} // namespace tarnwick
