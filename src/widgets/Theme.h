#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace tarnwick {

// The colours of one brightness, generated from the seed colour as tonal palettes. Every view takes
// its colours from here; the style sheet and the palette are built from the same value.
struct Theme {
    bool dark = false;

    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurface;
    QColor onSurfaceVariant; // secondary text
    QColor outline;
    QColor outlineVariant;

    // Fixed shades of the window, the cards and the filled fields.
    QColor window;
    QColor card;
    QColor field;

    // Accents of single views.
    QColor selectedIcon; // the selected navigation entry's icon
    QColor amber;
    QColor green;

    // Lines of a diff.
    QColor diffAdded;
    QColor diffRemoved;
    QColor diffPlain;

    static const Theme &lightTheme();
    static const Theme &darkTheme();
    static const Theme &forBrightness(bool dark) { return dark ? darkTheme() : lightTheme(); }

    static QColor seed();
    // A colour at the given opacity (0..1).
    static QColor alpha(const QColor &colour, double opacity);

    QPalette palette() const;
    QString styleSheet() const;
};

// One colour of a tonal palette: the seed's hue and a chroma at a perceptual tone (CIE L*, 0..100).
QColor toneOf(double hueDegrees, double chroma, double tone);

} // namespace tarnwick
