#pragma once

#include <QString>

namespace tarnwick {

// A number with its noun in the form Russian needs: "1 ветка", "2 ветки", "5 веток", "21 ветка".
QString russianCount(qint64 n, const QString &one, const QString &few, const QString &many);
// The same in English: "1 branch", "2 branches".
QString englishCount(qint64 n, const QString &one, const QString &other);

} // namespace tarnwick
