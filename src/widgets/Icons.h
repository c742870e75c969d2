#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace tarnwick {

// Glyphs of the Material Icons font, which the program carries as a resource.
enum class Icon : char16_t {
    FolderOpen = 0xe2c8,
    Folder = 0xe2c7,
    Download = 0xf090,
    TravelExplore = 0xe2db,
    Settings = 0xe8b8,
    AccountTree = 0xe97a,
    Add = 0xe145,
    Refresh = 0xe5d5,
    CloudSync = 0xeb5a,
    CallSplit = 0xe0b6,
    NoteAlt = 0xf040,
    Sync = 0xe627,
    ArrowDownward = 0xe5db,
    ArrowUpward = 0xe5d8,
    Error = 0xe000,
    CheckCircle = 0xe86c,
    InstallDesktop = 0xeb71,
    VpnKey = 0xe0da,
    Visibility = 0xe8f4,
    Check = 0xe5ca,
    Close = 0xe5cd,
    RadioButtonChecked = 0xe837,
    LocalOffer = 0xe54e,
    Link = 0xe157,
    CallMerge = 0xe0b3,
    Search = 0xe8b6,
    Code = 0xe86f,
    Star = 0xe838,
    Cached = 0xe86a,
    MenuBook = 0xea19,
    Description = 0xe873,
    PrivacyTip = 0xf0dc,
    Feedback = 0xe87f,
    OpenInNew = 0xe89e,
    ArrowDropDown = 0xe5c5,
    ArrowDropUp = 0xe5c7,
};

namespace icons {

// Reads the icon font once; true when it is available.
bool ensureFont();
// The glyph drawn in one colour at the given logical size, for buttons and labels; disabled, in
// `disabledColour` when given (a filled button's greyed background needs a darker glyph), else
// in the colour at 38 %.
QIcon icon(Icon icon, const QColor &colour, int size = 20, const QColor &disabledColour = QColor());
QPixmap pixmap(Icon icon, const QColor &colour, int size, qreal devicePixelRatio = 1.0);
// The glyph as an image a style sheet can name (":/drawn/….png", with an @2x twin for scaled
// screens): style sheets take images only by path. Drawn once per glyph, colour and size, and kept
// in memory; empty when it cannot be served.
QString resource(Icon icon, const QColor &colour, int size);
// The image as a PNG file's bytes (straight alpha); empty for a null image.
QByteArray encodePng(const QImage &image);

} // namespace icons
} // namespace tarnwick
