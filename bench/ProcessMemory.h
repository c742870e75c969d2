#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// This process's memory as Linux reports it, for the benchmarks' memory figures.
namespace tarnwick::bench {

// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"), or -1.
inline qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Sets the peak resident size back to the current one, so the next peak is what follows.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace tarnwick::bench
