#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tarnwick {

// Replaces the whole file: the bytes go to a temporary file beside it, which is then renamed over
// it, so a crash or a full disk leaves either the old file or the new one, never half of one.
// `beforeRename` runs between the two steps (tests use it to interrupt a save there).
bool writeFileAtomically(const QString &path, const QByteArray &data, const std::function<void()> &beforeRename = {});

} // namespace tarnwick
