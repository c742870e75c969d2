#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Lines of a diff as git writes them, read without copying.
namespace tarnwick::difflines {

// The next line of `text` from `position`, with its '\n' (the last line may have none).
inline QByteArrayView nextLine(const QByteArray &text, qsizetype &position)
{
    const qsizetype end = text.indexOf('\n', position);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    const QByteArrayView line(text.constData() + position, next - position);
    position = next;
    return line;
}

inline QByteArrayView withoutEnding(QByteArrayView line)
{
    return line.endsWith('\n') ? line.chopped(1) : line;
}

} // namespace tarnwick::difflines
