#pragma once

#include <QChar>
#include <QString>

class QProcess;

// Everything that differs between Windows and the other systems lives behind these functions,
// so the rest of Tarnwick never tests the operating system itself.
namespace tarnwick::platform {

// The separator between folder names: '\' on Windows, '/' elsewhere.
QChar pathSeparator();

// The separator between the entries of PATH: ';' on Windows, ':' elsewhere.
QChar listSeparator();

// Makes the process, once started, the leader of a group of its own, so that its children
// (git's ssh, hooks) can be ended with it. Call before QProcess::start.
void startInOwnProcessGroup(QProcess &process);

// Ends a running process and, where it was started in its own group, every process of that group.
void killProcessTree(QProcess &process);

} // namespace tarnwick::platform
