#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace tarnwick {

// Serves files made at run time as resources under `root` (":<root>/<name>"), held in memory for
// the rest of the program. Style sheets name images only by path; this lets them name images drawn
// in the theme's colours without writing anything to disk. False when Qt refuses the resource.
bool registerMemoryResource(const QString &root, QList<std::pair<QString, QByteArray>> files);

} // namespace tarnwick
