#pragma once

#include <QChar>
#include <QProcessEnvironment>
#include <QString>

namespace tarnwick::platform {

// The folder where Tarnwick keeps its files: HOME, else USERPROFILE, else the current folder,
// joined with ".tarnwick". Nothing is created.
QString applicationFolder(const QProcessEnvironment &environment, QChar separator);

// The application folder, created with its parents when missing; empty when it cannot be created.
QString ensureApplicationFolder(const QProcessEnvironment &environment, QChar separator);

} // namespace tarnwick::platform
