/*
 * Builds a count followed by its noun form. Russian picks the form by the last one or two digits,
 * and English picks it by whether the count is exactly one.
 */
#include "l10n/Plural.h"

namespace tarnwick {

QString russianCount(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 tens = n % 100;
    const qint64 units = n % 10;
    // Worked cases: n=21 gives units 1 and tens 21, so the one form; n=23 gives few; n=112 gives
    // tens 12, so many. A negative n leaves negative remainders, so it always takes many.
    const QString &form = (units == 1 && tens != 11)                              ? one
                        : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? few
                                                                                 : many;
    return QString::number(n) + u' ' + form;
}

QString englishCount(qint64 n, const QString &one, const QString &other)
{
    return QString::number(n) + u' ' + (n == 1 ? one : other);
}

} // namespace tarnwick
