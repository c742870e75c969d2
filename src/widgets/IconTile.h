#pragma once

#include "widgets/Icons.h"

#include <QColor>
#include <QPixmap>

namespace tarnwick {

// A glyph on a rounded square of its own colour at 14 % opacity.
QPixmap iconTile(Icon icon, const QColor &colour, int size, int glyphSize, qreal radius, qreal devicePixelRatio);

} // namespace tarnwick
