#include "git/ProcessRun.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <coroutine>
#include <memory>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tarnwick::detail {
namespace {

// Resumed once, by whichever comes first: the child's end, its failure to start, or the time limit.
struct Completion {
    bool done = false;
    bool timedOut = false;
    bool silent = false;
    bool cancelled = false;
    bool failedToStart = false;
    std::coroutine_handle<> waiter;
};

struct CompletionAwaiter {
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { completion->waiter = handle; }
    void await_resume() const noexcept {}
};

void complete(const std::shared_ptr<Completion> &completion, QObject *context)
{
    if (completion->done)
        return;
    completion->done = true;
    if (auto waiter = std::exchange(completion->waiter, {})) {
        // Resume from the event loop, never from inside a QProcess signal: the coroutine
        // destroys the process when it goes on.
        QMetaObject::invokeMethod(context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

int runCount = 0;

// Counts a run from its start to its completion, however it completes.
struct RunCounted {
    RunCounted() { ++runCount; }
    ~RunCounted() { --runCount; }
    RunCounted(const RunCounted &) = delete;
    RunCounted &operator=(const RunCounted &) = delete;
};

int writerCount = 0;

// Counts a writer from its start to its end, and says so to whoever watches.
struct WriterCounted {
    WriterCounted()
    {
        ++writerCount;
        Q_EMIT writerWatch().changed();
    }
    ~WriterCounted()
    {
        --writerCount;
        Q_EMIT writerWatch().changed();
    }
    WriterCounted(const WriterCounted &) = delete;
    WriterCounted &operator=(const WriterCounted &) = delete;
};

} // namespace

int activeRuns()
{
    return runCount;
}

int activeWriters()
{
    return writerCount;
}

WriterWatch &writerWatch()
{
    static WriterWatch watch;
    return watch;
}

QCoro::Task<> onWorkerThread(std::function<void()> work)
{
    const RunCounted counted;
    co_await QtConcurrent::run(std::move(work));
}

bool settleRuns(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    QTimer tick; // wakes the wait below, so the limit is kept
    tick.start(20);
    while (runCount > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return runCount == 0;
}

QCoro::Task<ProcessOutcome> runProcess(ProcessRequest request)
{
    const RunCounted counted;
    ProcessOutcome outcome;
    if (!request.workingFolder.isEmpty() && !QFileInfo(request.workingFolder).isDir()) {
        outcome.kind = ProcessOutcome::Kind::FileSystemError;
        outcome.errorMessage = QStringLiteral("Папка не найдена: ") + request.workingFolder;
        co_return outcome;
    }

    auto process = std::make_unique<QProcess>();
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    process->setWorkingDirectory(request.workingFolder);
    process->setProcessEnvironment(request.environment);
    // Git must never wait for input: its standard input is a file given whole, or at end-of-file
    // from the start.
    process->setStandardInputFile(request.inputFile.isEmpty() ? QProcess::nullDevice() : request.inputFile);
    platform::prepareChild(*process, request.background);

    auto completion = std::make_shared<Completion>();
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     [completion, context = process.get()] { complete(completion, context); });
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(),
                     [completion, context = process.get()](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart && !completion->done) {
                             completion->failedToStart = true;
                             complete(completion, context);
                         }
                     });
    if (request.onStandardOutput) {
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                         [output = request.onStandardOutput, context = process.get()] {
                             output(context->readAllStandardOutput());
                         });
    }
    if (request.onStandardError) {
        QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(),
                         [output = request.onStandardError, context = process.get()] {
                             output(context->readAllStandardError());
                         });
    }
    if (request.hasOwner) {
        if (!request.owner) {
            outcome.kind = ProcessOutcome::Kind::Cancelled;
            co_return outcome;
        }
        if (!request.writes) {
            QObject::connect(request.owner.data(), &QObject::destroyed, process.get(),
                             [completion, context = process.get()] {
                                 if (completion->done)
                                     return;
                                 completion->cancelled = true;
                                 complete(completion, context);
                             });
        }
    }
    QTimer timer;
    if (request.timeout) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, process.get(), [completion, context = process.get()] {
            if (completion->done)
                return;
            completion->timedOut = true;
            complete(completion, context);
        });
        timer.start(*request.timeout);
    }

    QTimer silence;
    // A writer is often silent while it works (a slow filter or hook): silence says nothing about it.
    if (request.silenceLimit && !request.writes) {
        silence.setSingleShot(true);
        QObject::connect(&silence, &QTimer::timeout, process.get(), [completion, context = process.get()] {
            if (completion->done)
                return;
            completion->silent = true;
            complete(completion, context);
        });
        // Any output, progress reports included, shows that the child is still getting somewhere.
        const auto heard = [&silence, limit = *request.silenceLimit] { silence.start(limit); };
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &silence, heard);
        QObject::connect(process.get(), &QProcess::readyReadStandardError, &silence, heard);
        silence.start(*request.silenceLimit);
    }

    std::optional<WriterCounted> writing;
    if (request.writes)
        writing.emplace();
    process->start(QIODevice::ReadOnly);
    if (!completion->failedToStart)
        platform::childStarted(*process);
    co_await CompletionAwaiter{completion};
    timer.stop();
    silence.stop();

    if (completion->timedOut || completion->silent || completion->cancelled) {
        platform::killProcessTree(*process, request.stopGently);
        outcome.kind = completion->timedOut ? ProcessOutcome::Kind::TimedOut
            : completion->silent            ? ProcessOutcome::Kind::Silent
                                            : ProcessOutcome::Kind::Cancelled;
        if (request.awaitEndAfterKill && process->state() != QProcess::NotRunning) {
            // The whole tree was sent SIGKILL (or its job ended): this is a matter of milliseconds.
            auto ended = std::make_shared<Completion>();
            QObject::connect(process.get(), &QProcess::finished, process.get(),
                             [ended, context = process.get()] { complete(ended, context); });
            QTimer::singleShot(std::chrono::seconds(10), process.get(),
                               [ended, context = process.get()] { complete(ended, context); });
            co_await CompletionAwaiter{ended};
            if (process->state() == QProcess::NotRunning)
                co_return outcome;
        }
        // Ended between the stop and this resumption: its `finished` has been and gone, so it
        // goes with this frame rather than waiting as an orphan for a signal that never comes.
        if (process->state() == QProcess::NotRunning)
            co_return outcome;
        // Let the dead child be reaped later instead of waiting for it here: an orphaned
        // grandchild may still hold its pipes open. It is deleted only once it has ended, since
        // deleting a running QProcess waits for it synchronously, on the GUI thread. Counted
        // until then, so that settling waits for it as well.
        QProcess *orphan = process.release();
        ++runCount;
        QObject::connect(orphan, &QProcess::finished, orphan, [orphan] {
            --runCount;
            orphan->deleteLater();
        });
        co_return outcome;
    }
    if (completion->failedToStart) {
        outcome.kind = ProcessOutcome::Kind::FailedToStart;
        outcome.errorMessage = process->errorString();
        co_return outcome;
    }

    if (request.onStandardError) {
        if (const QByteArray rest = process->readAllStandardError(); !rest.isEmpty())
            request.onStandardError(rest);
    } else {
        outcome.standardError = process->readAllStandardError();
    }
    if (request.onStandardOutput) {
        if (const QByteArray rest = process->readAllStandardOutput(); !rest.isEmpty())
            request.onStandardOutput(rest);
    } else {
        outcome.standardOutput = process->readAllStandardOutput();
    }
    // A child ended by a signal reports the signal's number; follow the shell's 128 + n.
    outcome.crashed = process->exitStatus() == QProcess::CrashExit;
    outcome.exitCode = outcome.crashed ? 128 + process->exitCode() : process->exitCode();
    co_return outcome;
}

} // namespace tarnwick::detail
