#pragma once

#include "git/GitResult.h"

#include <QtTest>

// Lets QCOMPARE print git results when they differ.
namespace tarnwick {

inline char *toString(const GitResult &result)
{
    const QString text = QStringLiteral("GitResult(out=\"%1\", err=\"%2\", code=%3)")
                             .arg(result.standardOutput, result.standardError)
                             .arg(result.exitCode);
    return qstrdup(text.toUtf8().constData());
}

} // namespace tarnwick
