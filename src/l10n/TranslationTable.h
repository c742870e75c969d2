/*
 * Gives read access to one shared string-to-string lookup table.
 */
#pragma once

#include <QHash>
#include <QString>

namespace tarnwick::l10n {

const QHash<QString, QString> &translationTable();

} // namespace tarnwick::l10n
