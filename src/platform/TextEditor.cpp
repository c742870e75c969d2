/*
 * Finds a graphical text editor command that can open a given file, as a program path plus its
 * arguments. textEditorCall tries the caller's editor commands in order. It splits each with
 * splitCommand, which refuses anything only a shell could run, then drops terminal editors and
 * programs not found on the given environment's PATH. When none fits, Windows falls back to
 * Notepad. Elsewhere the desktop's text/plain associations are walked from its mimeapps lists and
 * caches, each id is mapped to its desktop entry, and desktopEntryCall expands the entry's Exec
 * line with the file.
 */
#include "platform/TextEditor.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace tarnwick::platform {
namespace {

// The program's file if it can be started: a path must name an executable file; a bare name is
// looked up on the environment's PATH.
QString foundProgram(const QString &program, const QProcessEnvironment &environment)
{
    // An empty name finds nothing rather than being looked up.
    if (program.isEmpty())
        return QString();
    // Anything with a separator is taken as a path and must already be absolute; a relative one
    // such as "bin/editor" is refused, not resolved against the current folder.
    if (program.contains(u'/') || program.contains(pathSeparator())) {
        const QFileInfo file(program);
        return file.isAbsolute() && file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    // An unset or empty PATH yields nothing, because findExecutable with an empty folder list
    // would search the process's own PATH instead.
    const QStringList folders = environment.value(QStringLiteral("PATH")).split(listSeparator(), Qt::SkipEmptyParts);
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(program, folders);
}

#ifndef Q_OS_WIN
// One group of a desktop entry or a list of default applications: key → value as written.
using KeyFileGroup = QHash<QString, QString>;

// Collects the key=value lines of every "[group]" section of a small INI-style file; an unreadable
// file or one over 1 MiB gives an empty map.
KeyFileGroup readGroup(const QString &path, QStringView group)
{
    KeyFileGroup values;
    QFile file(path);
    constexpr qint64 readLimit = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > readLimit)
        return values;
    bool inGroup = false;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // A header matches only when the trimmed line is exactly "[" + group + "]": for "MIME
            // Cache", 10 characters, the line must be 12 long. Any other header ends the group.
            inGroup = line.size() == group.size() + 2 && line.endsWith(u']') && QStringView(line).mid(1, group.size()) == group;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skipped: lines outside the group, "#" comments, and lines with no key before "=" (no "="
        // at all, or "=" first).
        if (!inGroup || line.startsWith(u'#') || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!values.contains(key)) // the first of a repeated key counts
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

// When the variable is unset or holds only empty entries, such as "::", the fallback list is used.
QStringList listFolders(const QProcessEnvironment &environment, const QString &variable, const QString &fallback)
{
    const QStringList folders = environment.value(variable).split(u':', Qt::SkipEmptyParts);
    return folders.isEmpty() ? fallback.split(u':') : folders;
}

// Where desktop entries live, most personal first.
QStringList applicationFolders(const QProcessEnvironment &environment)
{
    const QString home = environment.value(QStringLiteral("HOME"));
    // The default applies only when XDG_DATA_HOME is absent; a set value is taken as written.
    QStringList folders{environment.value(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"))};
    folders += listFolders(environment, QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    for (QString &folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

// The desktop entries named for text/plain, in the order the desktop's lists give them: the
// defaults of every mimeapps.list (the user's configuration first, the current desktop's own list
// before the common one), then their added associations, the older defaults.list, and the
// installed applications that say they read plain text.
QStringList textApplications(const QProcessEnvironment &environment)
{
    const QString home = environment.value(QStringLiteral("HOME"));
    QStringList folders{environment.value(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"))};
    folders += listFolders(environment, QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    const QStringList applications = applicationFolders(environment);
    folders += applications;
    QStringList lists;
    // XDG_CURRENT_DESKTOP is lowercased and split, so "GNOME:ubuntu" puts "gnome-mimeapps.list"
    // and "ubuntu-mimeapps.list" before "mimeapps.list" in each folder.
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).toLower().split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &desktop : desktops)
            lists.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }

    const QString type = QStringLiteral("text/plain");
    QStringList named;
    QSet<QString> removed;
    // Appends each id of a semicolon list once, keeping the position where it first appeared;
    // outside the defaults pass an id listed as removed is left out.
    const auto add = [&named, &removed](const QString &value, bool defaults) {
        for (const QString &id : value.split(u';', Qt::SkipEmptyParts)) {
            if (!named.contains(id) && (defaults || !removed.contains(id)))
                named.append(id);
        }
    };
    for (const QString &list : std::as_const(lists))
        add(readGroup(list, u"Default Applications").value(type), true);
    // Removals are gathered from every list after the defaults are taken. They hide an id from
    // added associations, defaults.list and mimeinfo.cache, never from a Default Applications
    // entry.
    for (const QString &list : std::as_const(lists)) {
        for (const QString &id : readGroup(list, u"Removed Associations").value(type).split(u';', Qt::SkipEmptyParts))
            removed.insert(id);
    }
    for (const QString &list : std::as_const(lists))
        add(readGroup(list, u"Added Associations").value(type), false);
    for (const QString &folder : applications)
        add(readGroup(folder + QStringLiteral("/defaults.list"), u"Default Applications").value(type), false);
    for (const QString &folder : applications)
        add(readGroup(folder + QStringLiteral("/mimeinfo.cache"), u"MIME Cache").value(type), false);
    return named;
}

// A desktop file id's file: "org.x.Editor.desktop", or "kde4-kate.desktop" for kde4/kate.desktop.
QString desktopFile(const QString &id, const QStringList &folders)
{
    // An id holding "/" or not ending in ".desktop" names no file.
    if (id.contains(u'/') || !id.endsWith(QStringLiteral(".desktop")))
        return QString();
    for (const QString &folder : folders) {
        QString relative = id;
        // Tries the id as written, then turns its dashes into "/" one at a time from the left:
        // "a-b-c.desktop" tries "a-b-c.desktop", "a/b-c.desktop", "a/b/c.desktop". Folders are
        // searched in order, so the most personal hit wins.
        for (;;) {
            if (QFileInfo(folder + u'/' + relative).isFile())
                return folder + u'/' + relative;
            const qsizetype dash = relative.indexOf(u'-');
            if (dash < 0)
                break;
            relative[dash] = u'/';
        }
    }
    return QString();
}

std::optional<ProgramCall> desktopTextEditor(const QString &file, const QProcessEnvironment &environment)
{
    const QStringList folders = applicationFolders(environment);
    for (const QString &id : textApplications(environment)) {
        const QString path = desktopFile(id, folders);
        if (path.isEmpty())
            continue;
        const KeyFileGroup entry = readGroup(path, u"Desktop Entry");
        // An entry with no Type counts as an application; any other type, or one that asks for a
        // terminal or is hidden, is passed over.
        if (entry.value(QStringLiteral("Type"), QStringLiteral("Application")) != u"Application"
            || entry.value(QStringLiteral("Terminal")) == u"true" || entry.value(QStringLiteral("Hidden")) == u"true")
            continue;
        const QString tryExec = entry.value(QStringLiteral("TryExec"));
        // A TryExec that cannot be found rules the entry out.
        if (!tryExec.isEmpty() && foundProgram(tryExec, environment).isEmpty())
            continue;
        std::optional<ProgramCall> call = desktopEntryCall(entry.value(QStringLiteral("Exec")), file);
        if (!call || needsTerminal({call->program}))
            continue;
        // Exec may name a bare program, resolved here on PATH; an entry whose program is not found
        // falls through to the next id.
        call->program = foundProgram(call->program, environment);
        if (!call->program.isEmpty())
            return call;
    }
    return std::nullopt;
}
#endif

std::optional<ProgramCall> systemTextEditor(const QString &file, const QProcessEnvironment &environment)
{
#ifdef Q_OS_WIN
    // Notepad opens anything as text, and is part of every Windows.
    const QString root = environment.value(QStringLiteral("SystemRoot"),
                                           environment.value(QStringLiteral("windir"), QStringLiteral("C:\\Windows")));
    // On Windows a call is always returned, built from SystemRoot, else windir, else a fixed
    // folder, without checking that notepad.exe exists.
    return ProgramCall{QDir::toNativeSeparators(root + QStringLiteral("/System32/notepad.exe")),
                       {QDir::toNativeSeparators(file)}};
#else
    // Off Windows the result is empty when no desktop entry fits.
    return desktopTextEditor(file, environment);
#endif
}

} // namespace

// Splits a command as a POSIX shell would for plain words and quotes. It returns nothing when the
// text needs a shell: expansions, operators, redirections, globs, a leading "~" or "#", an
// unclosed quote or a leading variable assignment.
std::optional<QStringList> splitCommand(const QString &command, bool backslashEscapes)
{
    enum class Quote { None, Single, Double };
    Quote quote = Quote::None;
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype size = command.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = command[i];
        // Inside single quotes every character is literal up to the closing quote.
        if (quote == Quote::Single) {
            if (c == u'\'')
                quote = Quote::None;
            else
                word += c;
            continue;
        }
        if (quote == Quote::Double) {
            // Inside double quotes a backslash escapes only $, `, " or \, and only when
            // backslashEscapes is set: "a\"b" gives a"b, while \n stays two characters.
            if (c == u'"')
                quote = Quote::None;
            else if (c == u'$' || c == u'`')
                return std::nullopt; // expanded inside double quotes too
            else if (c == u'\\' && backslashEscapes && i + 1 < size && QStringView(u"$`\"\\").contains(command[i + 1]))
                word += command[++i];
            else
                word += c;
            continue;
        }
        // Blanks end a word; a quoted empty string such as '' has set inWord, so it still yields
        // an empty word.
        if (c == u' ' || c == u'\t') {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        // Outside quotes a backslash takes the next character literally; a trailing backslash or a
        // backslash before a newline is refused. With backslashEscapes off, "C:\Tools\ed.exe"
        // keeps its backslashes.
        if (c == u'\\' && backslashEscapes) {
            if (i + 1 >= size || command[i + 1] == u'\n')
                return std::nullopt;
            word += command[++i];
            inWord = true;
            continue;
        }
        // "~" and "#" matter only at the start of a word: "a#b" is kept, "#b" is refused.
        if (QStringView(u"$`;|&<>()*?[{}\n\r").contains(c) || (!inWord && (c == u'~' || c == u'#')))
            return std::nullopt;
        if (c == u'\'')
            quote = Quote::Single;
        else if (c == u'"')
            quote = Quote::Double;
        else
            word += c;
        inWord = true;
    }
    if (quote != Quote::None)
        return std::nullopt;
    if (inWord)
        words.append(word);
    // "LANG=C code" sets a variable for the program: the shell's work.
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    // An empty command, or one whose first word looks like NAME=, is refused.
    if (words.isEmpty() || assignment.match(words.first()).hasMatch())
        return std::nullopt;
    return words;
}

bool needsTerminal(const QStringList &command)
{
    // An empty command counts as needing a terminal, so callers skip it.
    if (command.isEmpty())
        return true;
    // Compared by base name, lowercased and without ".exe": "C:\Tools\VIM.EXE" becomes "vim".
    QString name = command.first().section(u'/', -1).section(u'\\', -1).toLower();
    if (name.endsWith(QStringLiteral(".exe")))
        name.chop(4);
    // Editors that draw in a terminal, the names Debian gives the user's choice of one, and shells.
    static const QSet<QString> terminalOnly{
        QStringLiteral("vi"),     QStringLiteral("vim"),       QStringLiteral("nvim"),       QStringLiteral("view"),
        QStringLiteral("vimdiff"), QStringLiteral("rvim"),     QStringLiteral("nvi"),        QStringLiteral("elvis"),
        QStringLiteral("vile"),   QStringLiteral("ex"),        QStringLiteral("ed"),         QStringLiteral("red"),
        QStringLiteral("nano"),   QStringLiteral("rnano"),     QStringLiteral("pico"),       QStringLiteral("joe"),
        QStringLiteral("jmacs"),  QStringLiteral("jpico"),     QStringLiteral("jstar"),      QStringLiteral("jed"),
        QStringLiteral("jove"),   QStringLiteral("mg"),        QStringLiteral("micro"),      QStringLiteral("mcedit"),
        QStringLiteral("ne"),     QStringLiteral("kak"),       QStringLiteral("hx"),         QStringLiteral("helix"),
        QStringLiteral("vis"),    QStringLiteral("zile"),      QStringLiteral("qemacs"),     QStringLiteral("amp"),
        QStringLiteral("dte"),    QStringLiteral("ee"),        QStringLiteral("le"),         QStringLiteral("tilde"),
        QStringLiteral("emacs-nox"), QStringLiteral("editor"), QStringLiteral("sensible-editor"),
        QStringLiteral("sh"),     QStringLiteral("bash"),      QStringLiteral("dash"),       QStringLiteral("zsh"),
        QStringLiteral("ksh"),    QStringLiteral("fish"),      QStringLiteral("csh"),        QStringLiteral("tcsh"),
        QStringLiteral("cmd"),    QStringLiteral("powershell"), QStringLiteral("pwsh"),      QStringLiteral("env")};
    if (terminalOnly.contains(name))
        return true;
    // Emacs opens a window of its own unless told to stay in the terminal.
    if (name.startsWith(QStringLiteral("emacs"))) {
        static const QStringList inTerminal{QStringLiteral("-nw"), QStringLiteral("-t"), QStringLiteral("-tty"),
                                            QStringLiteral("--tty"), QStringLiteral("--no-window-system")};
        // A name starting with "emacs" counts only with a terminal flag among its arguments:
        // "emacs -nw" and "emacsclient -t" need one, plain "emacs" does not.
        return std::any_of(command.cbegin() + 1, command.cend(),
                           [](const QString &argument) { return inTerminal.contains(argument); });
    }
    return false;
}

std::optional<ProgramCall> textEditorCall(const QString &file, const QStringList &editors,
                                          const QProcessEnvironment &environment)
{
    for (const QString &editor : editors) {
        if (editor.trimmed().isEmpty())
            continue;
        // Backslashes escape only where "/" separates folders, so Windows paths in editor commands
        // survive splitting.
        const std::optional<QStringList> words = splitCommand(editor, pathSeparator() == u'/');
        if (!words || needsTerminal(*words))
            continue;
        const QString program = foundProgram(words->first(), environment);
        if (program.isEmpty())
            continue;
        // The editor's own arguments come first and the file last: "code --wait" gives the found
        // program with ["--wait", file].
        return ProgramCall{program, words->mid(1) << file};
    }
    // Reached when no given editor fits, including when the list is empty.
    return systemTextEditor(file, environment);
}

std::optional<ProgramCall> desktopEntryCall(const QString &execLine, const QString &file)
{
    // The key's own escapes first, then the Exec line's quoting: "…" with \", \`, \$ and \\.
    QString line;
    // The first pass decodes the string escapes \s, \n, \t, \r and \\. Any other escaped character
    // keeps its backslash for the quoting pass, and a lone trailing backslash stays.
    for (qsizetype i = 0; i < execLine.size(); ++i) {
        const QChar c = execLine[i];
        if (c != u'\\' || i + 1 >= execLine.size()) {
            line += c;
            continue;
        }
        const QChar next = execLine[++i];
        if (next == u's')
            line += u' ';
        else if (next == u'n')
            line += u'\n';
        else if (next == u't')
            line += u'\t';
        else if (next == u'r')
            line += u'\r';
        else if (next == u'\\')
            line += u'\\';
        else
            line.append(u'\\').append(next); // the quoting's own escape, read below
    }
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    // In the second pass only double quotes group words. Inside them a backslash takes the next
    // character, so a written "\\\\" becomes "\\" in the first pass and "\" here. Outside quotes a
    // backslash is ordinary.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else
            word += c;
        inWord = true;
    }
    // An unclosed quote makes the line unusable.
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.append(word);

    // Field codes: the file for %f, %F, %u and %U (once); %% is a percent sign; the others (the
    // icon, the name, the entry's own path, the deprecated ones) are dropped.
    QStringList arguments;
    bool filePut = false;
    for (const QString &argument : std::as_const(words)) {
        // A standalone file code emits the file only the first time; later ones are dropped.
        if (argument == u"%f" || argument == u"%F" || argument == u"%u" || argument == u"%U") {
            if (!std::exchange(filePut, true))
                arguments.append(file);
            continue;
        }
        if (argument == u"%i" || argument == u"%c" || argument == u"%k")
            continue;
        QString expanded;
        // Inside a word, "%%" becomes "%", the first f, F, u or U becomes the file, and any other
        // code vanishes ("--class=%c" gives "--class="). A final lone "%" stays.
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != u'%' || i + 1 >= argument.size()) {
                expanded += argument[i];
                continue;
            }
            const QChar code = argument[++i];
            if (code == u'%')
                expanded += u'%';
            else if (QStringView(u"fFuU").contains(code) && !std::exchange(filePut, true))
                expanded += file;
        }
        arguments.append(expanded);
    }
    // Nothing is returned when there is no first word to run.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return std::nullopt;
    // An Exec line with no file code still gets the file, as the last argument.
    if (!filePut)
        arguments.append(file);
    // The program is returned as written, not looked up here.
    const QString program = arguments.takeFirst();
    return ProgramCall{program, arguments};
}

} // namespace tarnwick::platform
