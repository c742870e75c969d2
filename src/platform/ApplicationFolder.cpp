/*
 * Derives the per-user program folder from the given environment, not the process's own, and can
 * create it. A failed creation yields an empty string.
 */
#include "platform/ApplicationFolder.h"

#include <QDir>

namespace tarnwick::platform {

QString applicationFolder(const QProcessEnvironment &environment, QChar separator)
{
    QString base;
    // Presence decides, not content: a HOME set to empty still wins, giving separator +
    // ".tarnwick".
    if (environment.contains(QStringLiteral("HOME")))
        base = environment.value(QStringLiteral("HOME"));
    else if (environment.contains(QStringLiteral("USERPROFILE")))
        base = environment.value(QStringLiteral("USERPROFILE"));
    else
        base = QDir::currentPath();
    return base + separator + QStringLiteral(".tarnwick");
}

QString ensureApplicationFolder(const QProcessEnvironment &environment, QChar separator)
{
    const QString folder = applicationFolder(environment, separator);
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace tarnwick::platform
