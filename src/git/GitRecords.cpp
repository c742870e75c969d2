/*
 * Tests text against full lower-case object names.
 */
#include "git/GitRecords.h"

#include <QRegularExpression>

namespace tarnwick {

bool isFullCommitHash(const QString &text)
{
    // \z, unlike $, rejects a trailing newline.
    static const QRegularExpression hash(QStringLiteral("^(?:[0-9a-f]{40}|[0-9a-f]{64})\\z"));
    return hash.match(text).hasMatch();
}

} // namespace tarnwick
