#pragma once

#include <QString>
#include <QStringView>

namespace tarnwick {

// Reads one path as git's porcelain output prints it: either bare, or in double quotes with
// C-style escapes (\t, \", \\, ...) and octal bytes (\321\204) that together spell UTF-8.
// Text after a quoted path's closing quote is ignored.
QString unquoteGitPath(QStringView text);

// The path of a porcelain v1 status entry: the new path of a rename or copy ("old -> new",
// either side possibly quoted), otherwise the whole field, unquoted.
QString statusEntryPath(QStringView field, QStringView status);

} // namespace tarnwick
