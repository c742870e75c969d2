#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// Opening a file as text, never by its type: a conflicted file may be a script or a launcher that
// the system's handler for its type would run.
namespace tarnwick::platform {

// A program and its arguments, started without a shell.
struct ProgramCall {
    QString program;
    QStringList arguments;

    bool operator==(const ProgramCall &) const = default;
};

// The words of a command written for a POSIX shell (git runs its editor setting that way), with
// '…' and "…" quoting and, where `backslashEscapes`, a back-slash escaping the next character;
// nothing is expanded. None when only a shell could run it: an unquoted $, `, ;, |, &, <, >, (, ),
// *, ?, [, {, a ~ or # starting a word, a variable set before the program, a line break, or a
// quote left open. Windows paths hold back-slashes, so there they are plain characters.
std::optional<QStringList> splitCommand(const QString &command, bool backslashEscapes);

// Whether an editor command runs only in a terminal (vi, nano, emacs -nw, …) or is a shell:
// Tarnwick has no terminal to give it.
bool needsTerminal(const QStringList &command);

// How to open `file` (absolute) as plain text: the first of `editors` (the user's editor settings
// in their order: git's core.editor, VISUAL, EDITOR; empty ones are skipped) that splits safely,
// runs without a terminal and is found; else the system's editor for plain text (Windows: Notepad;
// elsewhere: the application the desktop's lists name for text/plain). The file is always the
// last argument, whatever its name or type. None when there is no such program.
std::optional<ProgramCall> textEditorCall(const QString &file, const QStringList &editors,
                                          const QProcessEnvironment &environment);

// The program of a desktop entry's Exec line with `file` put in for its file or URL field code
// (appended when it has none); none when the line cannot be split. `execLine` is the key's value
// as written in the file, escapes included.
std::optional<ProgramCall> desktopEntryCall(const QString &execLine, const QString &file);

} // namespace tarnwick::platform
