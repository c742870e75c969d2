/*
 * Draws an icon tile into a pixmap at the given device pixel ratio, so both the square and the
 * glyph stay sharp on dense screens.
 */
#include "widgets/IconTile.h"

#include "widgets/Theme.h"

#include <QPainter>

namespace tarnwick {

QPixmap iconTile(Icon icon, const QColor &colour, int size, int glyphSize, qreal radius, qreal devicePixelRatio)
{
    QPixmap tile(QSize(size, size) * devicePixelRatio);
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::alpha(colour, 0.14));
    painter.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);
    // Centres the glyph in the tile: a 40-pixel tile with a 24-pixel glyph puts it 8 pixels in
    // from each edge.
    const int offset = (size - glyphSize) / 2;
    painter.drawPixmap(offset, offset, icons::pixmap(icon, colour, glyphSize, devicePixelRatio));
    return tile;
}

} // namespace tarnwick
