#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick::detail {

struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingFolder; // empty: the current folder
    QProcessEnvironment environment;
    std::optional<std::chrono::milliseconds> timeout; // none: as long as it takes
    // Ended (its whole tree) once the child has written nothing for this long: a transport that
    // went silent, or a prompt nobody can answer. None: silence is allowed.
    std::optional<std::chrono::milliseconds> silenceLimit;
    // Where set, standard output goes here as it arrives instead of into the outcome.
    std::function<void(const QByteArray &)> onStandardOutput;
    // Likewise for standard error (git's progress reports).
    std::function<void(const QByteArray &)> onStandardError;
    // Where set, the run is ended (its whole tree) as soon as this object is destroyed.
    QPointer<QObject> owner;
    bool hasOwner = false;
    // After a cancel or time-out, complete only once the ended child is gone, so that what it
    // wrote can be cleaned up without racing it.
    bool awaitEndAfterKill = false;
    // Ended by a request to stop (SIGTERM) rather than a kill: git then cleans up after itself.
    bool stopGently = false;
    // Maintenance nobody waits for: the lowest CPU and disk priority the system has.
    bool background = false;
    // Read as the child's standard input; empty: at end-of-file from the start.
    QString inputFile;
    // Writes the work tree or the index: once started, it runs to its end whatever becomes of its
    // owner and however long it is silent. Ended halfway, it would leave a half-written tree and
    // .git/index.lock. An owner already gone still keeps it from starting.
    bool writes = false;
};

struct ProcessOutcome {
    enum class Kind { Finished, FailedToStart, FileSystemError, TimedOut, Silent, Cancelled };
    Kind kind = Kind::Finished;
    QString errorMessage; // for FailedToStart and FileSystemError
    QByteArray standardOutput;
    QByteArray standardError;
    int exitCode = 0;
    bool crashed = false; // ended by a signal (exitCode is then 128 + its number), not by exit()
};

// Starts one child process with standard input at end-of-file and no controlling terminal,
// collects both outputs and waits for it to end, without blocking the event loop. On time-out the
// child's whole tree is ended. Never throws for a failure of the child.
QCoro::Task<ProcessOutcome> runProcess(ProcessRequest request);

// How many runs have started and not yet completed (tests wait for none before they end).
int activeRuns();

// How many runs that write the work tree or the index are going now, and the object that says so
// whenever the number changes.
int activeWriters();
class WriterWatch : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void changed();
};
WriterWatch &writerWatch();

// Runs the event loop until no run is in flight, or `limit` has passed; returns whether none is.
// Runs stopped because their owner went (a clone, a history load, the commit-graph write) finish
// their clean-up on the event loop: removing a half-made clone, letting git drop its lock files.
bool settleRuns(std::chrono::milliseconds limit);

// Runs `work` (file-system work that may take long: walking a folder tree, removing one) on a
// worker thread, and resumes on the calling thread once it is done. Counted as a run, so that
// settleRuns waits for it too.
QCoro::Task<> onWorkerThread(std::function<void()> work);

} // namespace tarnwick::detail
