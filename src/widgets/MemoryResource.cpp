#include "widgets/MemoryResource.h"

#include <QHashFunctions>
#include <QLocale>
#include <QResource>
#include <algorithm>

namespace tarnwick {
namespace {

void appendBigEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// Qt's compiled resource format, version 1, as its resource compiler writes it: a header, the
// tree (14 bytes a node: the root folder, then its files sorted by the name hash Qt searches
// them by), the contents (each with its length), and the names (length, hash, UTF-16).
QByteArray compiled(QList<std::pair<QString, QByteArray>> files)
{
    std::sort(files.begin(), files.end(),
              [](const auto &a, const auto &b) { return qt_hash(a.first) < qt_hash(b.first); });
    constexpr quint32 headerSize = 20, directory = 0x02;
    QByteArray tree, contents, names;
    appendBigEndian(tree, 0, 4); // the root's name: never read
    appendBigEndian(tree, directory, 2);
    appendBigEndian(tree, quint32(files.size()), 4);
    appendBigEndian(tree, 1, 4); // its first child is the next node
    for (const auto &[name, bytes] : files) {
        appendBigEndian(tree, quint32(names.size()), 4);
        appendBigEndian(tree, 0, 2); // a plain, uncompressed file
        appendBigEndian(tree, QLocale::AnyTerritory, 2);
        appendBigEndian(tree, QLocale::C, 2); // for every locale
        appendBigEndian(tree, quint32(contents.size()), 4);
        appendBigEndian(names, quint32(name.size()), 2);
        appendBigEndian(names, qt_hash(name), 4);
        for (const QChar c : name)
            appendBigEndian(names, c.unicode(), 2);
        appendBigEndian(contents, quint32(bytes.size()), 4);
        contents.append(bytes);
    }
    QByteArray result("qres");
    appendBigEndian(result, 1, 4);
    appendBigEndian(result, headerSize, 4);
    appendBigEndian(result, headerSize + quint32(tree.size()), 4);
    appendBigEndian(result, headerSize + quint32(tree.size() + contents.size()), 4);
    return result + tree + contents + names;
}

} // namespace

bool registerMemoryResource(const QString &root, QList<std::pair<QString, QByteArray>> files)
{
    // Qt reads the registered bytes in place for as long as the resource is registered: for good.
    static QList<QByteArray> kept;
    kept.append(compiled(std::move(files)));
    return QResource::registerResource(reinterpret_cast<const uchar *>(kept.constLast().constData()), root);
}

} // namespace tarnwick
