#pragma once

#include <QString>
#include <QStringList>

// Lists of paths as git's runs take and give them, and as a message names them.
namespace tarnwick::pathlists {

// A `-z` listing of names: NUL after each, none empty.
QStringList nulSeparated(const QString &output);
// The first five names, then "…" when there are more: enough for a message to say which files.
QString firstNames(const QStringList &names);
// Writes `paths` for --pathspec-from-file with --pathspec-file-nul: no command line is long enough
// for every changed file of a big work tree (Windows allows 32,767 characters).
bool writePathList(const QString &file, const QStringList &paths);
// The options that make a run read its paths from `file`, written by writePathList.
QStringList fromFile(const QString &file);
// The file names git lists, one per tab-indented line, under a refusal.
QStringList namedInMessage(const QString &message);

} // namespace tarnwick::pathlists
