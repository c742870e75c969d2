#include "widgets/Icons.h"

#include "widgets/MemoryResource.h"

#include <array>

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace tarnwick::icons {

namespace {

// The font read straight from its bytes: no family to register and match against the system's
// fonts (half of what drawing the first icon used to cost at start), and no fallback to another
// font for a glyph it lacks. Kept for the whole run, and never destroyed: a font engine must not
// outlive the application object, as a static's destructor would.
const QRawFont &iconFont()
{
    static const QRawFont *const font = [] {
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        return new QRawFont(file.open(QIODevice::ReadOnly) ? QRawFont(file.readAll(), 24) : QRawFont());
    }();
    return *font;
}

QPixmap drawnPixmap(Icon icon, const QColor &colour, int size, qreal devicePixelRatio)
{
    QPixmap image(QSize(size, size) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QRawFont font = iconFont();
    if (!font.isValid())
        return image;
    font.setPixelSize(size);
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(static_cast<char16_t>(icon))));
    if (glyphs.isEmpty() || glyphs.first() == 0)
        return image;
    // Centred in the square as a line of text is: its advance across, its ascent and descent down.
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    const qreal x = (size - advances.value(0).x()) / 2;
    const qreal baseline = (size - (font.ascent() + font.descent())) / 2 + font.ascent();
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(x, baseline)});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(), run);
    return image;
}

} // namespace

bool ensureFont()
{
    return iconFont().isValid();
}

QPixmap pixmap(Icon icon, const QColor &colour, int size, qreal devicePixelRatio)
{
    // Drawn once per look: lists of chips and rows ask for the same few glyphs again and again.
    static auto *const drawn = new QHash<QString, QPixmap>; // never destroyed, like the font
    const QString key = QStringLiteral("%1-%2-%3-%4")
                            .arg(quint32(icon), 0, 16)
                            .arg(colour.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    if (const auto found = drawn->constFind(key); found != drawn->cend())
        return *found;
    const QPixmap image = drawnPixmap(icon, colour, size, devicePixelRatio);
    drawn->insert(key, image);
    return image;
}

QByteArray encodePng(const QImage &image)
{
    // Written here rather than through QImageWriter, which loads every image format plugin the
    // first time it writes (some of them with libraries of their own) before it picks its own PNG
    // writer: a few milliseconds of start-up, for the style sheet's drop-down arrows.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888); // straight, not premultiplied, alpha
    if (rgba.isNull())
        return {};
    static const auto crcTable = [] {
        std::array<quint32, 256> table{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const auto bigEndian = [](QByteArray &to, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.append(char((value >> shift) & 0xff));
    };
    const auto chunk = [&](const char *type, const QByteArray &data) {
        bigEndian(out, quint32(data.size()));
        const QByteArray typed = QByteArray(type, 4) + data;
        out.append(typed);
        quint32 crc = 0xffffffffu;
        for (const char byte : typed)
            crc = crcTable[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
        bigEndian(out, crc ^ 0xffffffffu);
    };
    QByteArray header;
    bigEndian(header, quint32(rgba.width()));
    bigEndian(header, quint32(rgba.height()));
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits per sample, RGBA, deflate, no filter, no interlace
    chunk("IHDR", header);
    QByteArray rows;
    const qsizetype rowBytes = qsizetype(rgba.width()) * 4;
    rows.reserve((rowBytes + 1) * rgba.height());
    for (int y = 0; y < rgba.height(); ++y) {
        rows.append('\0'); // filter type None
        rows.append(reinterpret_cast<const char *>(rgba.constScanLine(y)), rowBytes);
    }
    // qCompress gives a zlib stream, as PNG wants, after four bytes of its own (the length).
    chunk("IDAT", qCompress(rows).mid(4));
    chunk("IEND", {});
    return out;
}

QString resource(Icon icon, const QColor &colour, int size)
{
    static QHash<QString, QString> drawn;
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(quint32(icon), 0, 16)
                             .arg(colour.name(QColor::HexArgb).mid(1))
                             .arg(size);
    if (const auto found = drawn.constFind(name); found != drawn.cend())
        return *found;
    const auto png = [&](int pixels) { return encodePng(pixmap(icon, colour, pixels).toImage()); };
    if (!registerMemoryResource(QStringLiteral("/drawn"),
                                {{name + QStringLiteral(".png"), png(size)}, {name + QStringLiteral("@2x.png"), png(size * 2)}}))
        return {};
    const QString path = QStringLiteral(":/drawn/") + name + QStringLiteral(".png");
    drawn.insert(name, path);
    return path;
}

QIcon icon(Icon icon, const QColor &colour, int size, const QColor &disabledColour)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QColor disabled = disabledColour;
    if (!disabled.isValid()) {
        disabled = colour;
        disabled.setAlphaF(0.38f);
    }
    // Drawn once per look: a list of hundreds of branches asks for the same few icons again and again.
    static auto *const drawn = new QHash<QString, QIcon>; // never destroyed, like the font
    const QString key = QStringLiteral("%1-%2-%3-%4-%5")
                            .arg(quint32(icon), 0, 16)
                            .arg(colour.name(QColor::HexArgb), disabled.name(QColor::HexArgb))
                            .arg(size)
                            .arg(ratio);
    if (const auto found = drawn->constFind(key); found != drawn->cend())
        return *found;
    QIcon result;
    result.addPixmap(pixmap(icon, colour, size, ratio), QIcon::Normal);
    result.addPixmap(pixmap(icon, disabled, size, ratio), QIcon::Disabled);
    drawn->insert(key, result);
    return result;
}

} // namespace tarnwick::icons
