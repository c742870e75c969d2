/*
 * Converts path lists to and from the forms git runs use: NUL-separated listings, a NUL-terminated
 * file read through the options fromFile returns, short message lists, and tab-indented names in
 * git's refusals.
 */
#include "git/PathLists.h"

#include <QDir>
#include <QFile>

namespace tarnwick::pathlists {

QStringList nulSeparated(const QString &output)
{
    // SkipEmptyParts drops the empty piece after the last NUL, so "a\0b\0" gives two names.
    return output.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

QString firstNames(const QStringList &names)
{
    constexpr qsizetype named = 5;
    QString list = names.mid(0, named).join(QStringLiteral(", "));
    // Seven names give the first five, then ", …".
    if (names.size() > named)
        list += QStringLiteral(", …");
    return list;
}

bool writePathList(const QString &file, const QStringList &paths)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += path.toUtf8();
        bytes += '\0';
    }
    // A short write or a failed flush both return false.
    return out.write(bytes) == bytes.size() && out.flush();
}

QStringList fromFile(const QString &file)
{
    return {QStringLiteral("--pathspec-from-file=") + QDir::toNativeSeparators(file), QStringLiteral("--pathspec-file-nul")};
}

QStringList namedInMessage(const QString &message)
{
    QStringList names;
    for (const QString &line : message.split(u'\n')) {
        if (line.startsWith(u'\t'))
            names.append(line.trimmed());
    }
    return names;
}

} // namespace tarnwick::pathlists
