#include "platform/Platform.h"

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QFileInfo>

#include <QDir>

#include <QProcess>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace tarnwick::platform {

QString comparableFolder(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QChar pathSeparator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

QChar listSeparator()
{
#ifdef Q_OS_WIN
    return u';';
#else
    return u':';
#endif
}

#ifdef Q_OS_WIN
namespace {

// Owns the job object a child's tree runs in; a child QObject of the process, so it goes with it.
// The job does not kill on close: what a finished git leaves running is left alone.
class ProcessJob : public QObject
{
public:
    ProcessJob(HANDLE job, QObject *parent)
        : QObject(parent)
        , m_job(job)
    {
    }
    ~ProcessJob() override { ::CloseHandle(m_job); }
    bool terminate() const { return ::TerminateJobObject(m_job, 1) != 0; }

private:
    HANDLE m_job;
};

} // namespace
#endif

void prepareChild(QProcess &process, bool background)
{
#ifdef Q_OS_WIN
    // A GUI program's children have no console to read a password from; QProcess already starts
    // console programs without a window.
    if (background) {
        process.setCreateProcessArgumentsModifier(
            [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= IDLE_PRIORITY_CLASS; });
    }
#else
    // setsid also makes the child the leader of a new process group.
    process.setChildProcessModifier([background] {
        ::setsid();
        if (!background)
            return;
        // Only async-signal-safe calls here (between fork and exec): both are plain system calls.
        (void)::setpriority(PRIO_PROCESS, 0, 19);
#ifdef Q_OS_LINUX
        constexpr int whoProcess = 1;
        constexpr int idleClass = 3;
        (void)::syscall(SYS_ioprio_set, whoProcess, 0, idleClass << 13);
#endif
    });
#endif
}

void childStarted(QProcess &process)
{
#ifdef Q_OS_WIN
    // Git needs a moment before it starts ssh or a hook, which then join the job with it.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    HANDLE child = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()));
    const bool assigned = child && ::AssignProcessToJobObject(job, child);
    if (child)
        ::CloseHandle(child);
    if (!assigned) {
        ::CloseHandle(job);
        return;
    }
    new ProcessJob(job, &process);
#else
    Q_UNUSED(process);
#endif
}

void killProcessTree(QProcess &process, bool gently)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
#ifdef Q_OS_WIN
    Q_UNUSED(gently);
    // One call ends the whole tree; killing the direct child first would orphan ssh.
    if (auto *job = process.findChild<ProcessJob *>(QString(), Qt::FindDirectChildrenOnly); job && job->terminate())
        return;
    process.kill();
#else
    // The group id is the leader's pid; a process not in its own group is killed alone.
    const int signal = gently ? SIGTERM : SIGKILL;
    if (::getpgid(static_cast<pid_t>(pid)) == static_cast<pid_t>(pid))
        ::kill(-static_cast<pid_t>(pid), signal);
    else if (gently)
        process.terminate();
    else
        process.kill();
#endif
}

} // namespace tarnwick::platform
