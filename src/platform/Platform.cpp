#include "platform/Platform.h"

#include <QProcess>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace tarnwick::platform {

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

void startInOwnProcessGroup(QProcess &process)
{
#ifdef Q_OS_WIN
    // Windows has no process groups to signal; killProcessTree ends the tree by id instead.
    Q_UNUSED(process);
#else
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
}

void killProcessTree(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("taskkill"),
                            {QStringLiteral("/F"), QStringLiteral("/T"), QStringLiteral("/PID"), QString::number(pid)});
    process.kill();
#else
    // The group id is the leader's pid; a process not in its own group is killed alone.
    if (::getpgid(static_cast<pid_t>(pid)) == static_cast<pid_t>(pid))
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    else
        process.kill();
#endif
}

} // namespace tarnwick::platform
