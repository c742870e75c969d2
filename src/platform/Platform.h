#pragma once

#include <QChar>
#include <QString>

class QProcess;

// Everything that differs between Windows and the other systems lives behind these functions,
// so the rest of Tarnwick never tests the operating system itself.
namespace tarnwick::platform {

// The separator between folder names: '\' on Windows, '/' elsewhere.
QChar pathSeparator();

// One name for a folder however it was reached (a link, "..", a trailing separator), so that two
// names of it compare equal; a folder that no longer exists gets its clean name.
QString comparableFolder(const QString &path);

// The separator between the entries of PATH: ';' on Windows, ':' elsewhere.
QChar listSeparator();

// Prepares a child before QProcess::start: it gets no controlling terminal (a session of its own
// on Unix, so neither git nor ssh can wait on /dev/tty for a password) and leads a process group
// that can be ended as a whole. `background`: it runs at the lowest priority for the processor and
// the disk (nice 19 and the idle I/O class on Linux, the idle priority class on Windows).
void prepareChild(QProcess &process, bool background = false);

// Right after the child started: on Windows its tree goes into a job object, so that what git
// starts later (ssh, hooks) can be ended with it.
void childStarted(QProcess &process);

// Ends a running child and every process of its group (Unix) or job (Windows).
// `gently`: SIGTERM instead of SIGKILL on Unix, so that git removes its lock files on the way out
// (Windows has no such request: the job is ended there too).
void killProcessTree(QProcess &process, bool gently = false);

} // namespace tarnwick::platform
