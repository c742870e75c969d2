#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The wall time of a shell command: git's own command into a pipe, the floor a benchmark compares with.
namespace tarnwick::bench {

inline double shellMilliseconds(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace tarnwick::bench
