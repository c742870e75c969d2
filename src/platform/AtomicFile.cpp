/*
 * Writes a whole file in one call through QSaveFile, returning false when opening, writing or
 * committing fails.
 */
#include "platform/AtomicFile.h"

#include <QSaveFile>

namespace tarnwick {

bool writeFileAtomically(const QString &path, const QByteArray &data, const std::function<void()> &beforeRename)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels the save, leaving the original untouched.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    if (beforeRename)
        beforeRename();
    return file.commit();
}

} // namespace tarnwick
