#include "widgets/Icons.h"

#include "widgets/MemoryResource.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace tarnwick::icons {

bool ensureFont()
{
    static const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    return id >= 0;
}

QString fontFamily()
{
    ensureFont();
    return QStringLiteral("Material Icons");
}

QString glyph(Icon icon)
{
    return QString(QChar(static_cast<char16_t>(icon)));
}

QPixmap pixmap(Icon icon, const QColor &colour, int size, qreal devicePixelRatio)
{
    QPixmap image(QSize(size, size) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(fontFamily());
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoFontMerging);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph(icon));
    return image;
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
    const auto png = [&](int pixels) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pixmap(icon, colour, pixels).save(&buffer, "PNG");
        return bytes;
    };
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
    static QHash<QString, QIcon> drawn;
    const QString key = QStringLiteral("%1-%2-%3-%4-%5")
                            .arg(quint32(icon), 0, 16)
                            .arg(colour.name(QColor::HexArgb), disabled.name(QColor::HexArgb))
                            .arg(size)
                            .arg(ratio);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    QIcon result;
    result.addPixmap(pixmap(icon, colour, size, ratio), QIcon::Normal);
    result.addPixmap(pixmap(icon, disabled, size, ratio), QIcon::Disabled);
    drawn.insert(key, result);
    return result;
}

} // namespace tarnwick::icons
