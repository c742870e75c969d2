#include "git/GitPathQuoting.h"

#include <QByteArray>

namespace tarnwick {
namespace {

const QString renameArrow = QStringLiteral(" -> ");

bool isOctalDigit(QChar c) { return c >= u'0' && c <= u'7'; }

// Parses a quoted path starting at the opening quote; returns the decoded path and the index
// just past the closing quote (or the end of the text when the quote is never closed).
std::pair<QString, qsizetype> readQuoted(QStringView text)
{
    QByteArray bytes;
    qsizetype i = 1;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"')
            return {QString::fromUtf8(bytes), i + 1};
        if (c != u'\\' || i + 1 >= text.size()) {
            const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            bytes += text.mid(i, length).toUtf8();
            i += length;
            continue;
        }
        const QChar e = text[i + 1];
        if (isOctalDigit(e) && i + 3 < text.size() && isOctalDigit(text[i + 2]) && isOctalDigit(text[i + 3])) {
            const int value = (e.unicode() - u'0') * 64 + (text[i + 2].unicode() - u'0') * 8 + (text[i + 3].unicode() - u'0');
            bytes += static_cast<char>(value & 0xff);
            i += 4;
            continue;
        }
        switch (e.unicode()) {
        case u'a': bytes += '\a'; break;
        case u'b': bytes += '\b'; break;
        case u't': bytes += '\t'; break;
        case u'n': bytes += '\n'; break;
        case u'v': bytes += '\v'; break;
        case u'f': bytes += '\f'; break;
        case u'r': bytes += '\r'; break;
        default: bytes += text.mid(i + 1, 1).toUtf8(); break; // \" and \\ and anything unknown
        }
        i += 2;
    }
    return {QString::fromUtf8(bytes), text.size()};
}

} // namespace

QString unquoteGitPath(QStringView text)
{
    if (!text.startsWith(u'"'))
        return text.toString();
    return readQuoted(text).first;
}

QString statusEntryPath(QStringView field, QStringView status)
{
    const bool renameOrCopy = status.contains(u'R') || status.contains(u'C');
    if (field.startsWith(u'"')) {
        const auto [first, end] = readQuoted(field);
        const QStringView rest = field.mid(end);
        if (renameOrCopy && rest.startsWith(renameArrow))
            return unquoteGitPath(rest.mid(renameArrow.size()));
        return first;
    }
    // A bare path holds no space in current git, so the first arrow is the separator; only a
    // rename or copy has one.
    const qsizetype arrow = renameOrCopy ? field.indexOf(renameArrow) : -1;
    if (arrow >= 0)
        return unquoteGitPath(field.mid(arrow + renameArrow.size()));
    return field.toString();
}

} // namespace tarnwick
