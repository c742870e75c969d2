/*
 * Generates the light and dark themes from one seed colour. The seed is converted to CIE L*C*h,
 * and its hue (with a chroma of at least 48) defines several tonal palettes. toneOf picks a colour
 * from a palette by L* tone, lowering chroma by bisection until the result fits sRGB. build gives
 * each role a tone per brightness, lightTheme and darkTheme build once and keep the result, and
 * palette maps the roles onto a QPalette.
 */
#include "widgets/Theme.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick {
namespace {

// sRGB <-> CIE L*a*b* (D65), enough to build tonal palettes without a colour library.
double toLinear(double c)
{
    // Decodes a 0..1 gamma-encoded channel to linear light; fromLinear is its inverse.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

constexpr double whiteX = 0.95047, whiteY = 1.0, whiteZ = 1.08883;

double labF(double t)
{
    // Below the threshold the cube root is replaced by a straight line, so very dark colours keep
    // a finite slope; labFInverse undoes both branches.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    const double cube = f * f * f;
    return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / (24389.0 / 27.0);
}

struct Lch {
    double l, c, h;
};

Lch lchOf(const QColor &colour)
{
    const double r = toLinear(colour.redF()), g = toLinear(colour.greenF()), b = toLinear(colour.blueF());
    // Linear RGB to XYZ, each divided by the white point, so white gives about 1 on all three axes
    // and L = 116 - 16 = 100.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / whiteX;
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / whiteY;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / whiteZ;
    const double l = 116.0 * labF(y) - 16.0;
    const double a = 500.0 * (labF(x) - labF(y));
    const double bb = 200.0 * (labF(y) - labF(z));
    // The hue is the angle of (a, b), moved from -180..180 into 0..360.
    double h = qRadiansToDegrees(std::atan2(bb, a));
    if (h < 0)
        h += 360.0;
    // Chroma is the distance from the grey axis; a pure grey gives 0 with an arbitrary hue.
    return {l, std::hypot(a, bb), h};
}

// The sRGB channels of an L*C*h colour; false when it lies outside the sRGB gamut.
bool rgbOf(const Lch &lch, std::array<double, 3> &rgb)
{
    const double a = lch.c * std::cos(qDegreesToRadians(lch.h));
    const double b = lch.c * std::sin(qDegreesToRadians(lch.h));
    const double fy = (lch.l + 16.0) / 116.0;
    const double x = labFInverse(fy + a / 500.0) * whiteX;
    const double y = labFInverse(fy) * whiteY;
    const double z = labFInverse(fy - b / 200.0) * whiteZ;
    // XYZ back to linear RGB, the inverse of the matrix in lchOf.
    const double linear[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                              0.0557 * x - 0.2040 * y + 1.0570 * z};
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        // Negative linear values are clamped before the curve. The colour counts as inside only
        // when no channel fell below -1e-4 or rose above 1 + 1e-4. The clamped channels are
        // written either way, so the caller always has a usable colour.
        const double channel = fromLinear(std::max(0.0, linear[i]));
        inside = inside && linear[i] >= -1e-4 && channel <= 1.0 + 1e-4;
        rgb[i] = std::clamp(channel, 0.0, 1.0);
    }
    return inside;
}

struct Palettes {
    double hue;
    double chroma;
};

Palettes seedPalettes()
{
    const Lch lch = lchOf(Theme::seed());
    // A greyish seed still yields a coloured primary palette because chroma is raised to 48; a
    // seed with more chroma keeps its own.
    return {lch.h, std::max(lch.c, 48.0)};
}

Theme build(bool dark)
{
    const Palettes seed = seedPalettes();
    // Primary follows the seed. Secondary, neutral and variant share its hue with less chroma,
    // tertiary turns it by 60 degrees, and error, amber and green use fixed hues that ignore the
    // seed.
    const auto primary = [&](double tone) { return toneOf(seed.hue, seed.chroma, tone); };
    const auto secondary = [&](double tone) { return toneOf(seed.hue, 16.0, tone); };
    const auto tertiary = [&](double tone) { return toneOf(seed.hue + 60.0, 24.0, tone); };
    const auto neutral = [&](double tone) { return toneOf(seed.hue, 4.0, tone); };
    const auto variant = [&](double tone) { return toneOf(seed.hue, 8.0, tone); };
    const auto error = [](double tone) { return toneOf(25.0, 84.0, tone); };
    const auto amber = [](double tone) { return toneOf(75.0, 70.0, tone); };
    const auto green = [](double tone) { return toneOf(145.0, 55.0, tone); };

    Theme theme;
    theme.dark = dark;
    // Light themes take accents from tone 40 and surfaces from tones 90 to 100. The dark branch
    // mirrors this, so primary 40 becomes 80 and onPrimary 100 becomes 20, keeping the gap between
    // a colour and its "on" colour.
    if (!dark) {
        theme.primary = primary(40);
        theme.onPrimary = primary(100);
        theme.primaryContainer = primary(90);
        theme.onPrimaryContainer = primary(10);
        theme.secondary = secondary(40);
        theme.tertiary = tertiary(40);
        theme.error = error(40);
        theme.onError = error(100);
        theme.surface = neutral(98);
        theme.surfaceContainerLowest = neutral(100);
        theme.surfaceContainerLow = neutral(96);
        theme.surfaceContainer = neutral(94);
        theme.surfaceContainerHigh = neutral(92);
        theme.surfaceContainerHighest = neutral(90);
        theme.onSurface = neutral(10);
        theme.onSurfaceVariant = variant(30);
        theme.outline = variant(50);
        theme.outlineVariant = variant(80);
        // Window, card, field and the diff colours are fixed sRGB values, not derived from the
        // seed.
        theme.window = QColor(0xf5, 0xf5, 0xf8);
        theme.card = QColor(0xff, 0xff, 0xff);
        theme.field = QColor(0xee, 0xee, 0xf2);
        theme.amber = amber(55);
        theme.green = green(45);
        theme.diffAdded = QColor(0x18, 0x75, 0x3c);
        theme.diffRemoved = QColor(0xb4, 0x23, 0x18);
        // Unchanged diff lines use the main text colour here and the secondary text colour in the
        // dark branch.
        theme.diffPlain = theme.onSurface;
    } else {
        theme.primary = primary(80);
        theme.onPrimary = primary(20);
        theme.primaryContainer = primary(30);
        theme.onPrimaryContainer = primary(90);
        theme.secondary = secondary(80);
        theme.tertiary = tertiary(80);
        theme.error = error(80);
        theme.onError = error(20);
        theme.surface = neutral(6);
        theme.surfaceContainerLowest = neutral(4);
        theme.surfaceContainerLow = neutral(10);
        theme.surfaceContainer = neutral(12);
        theme.surfaceContainerHigh = neutral(17);
        theme.surfaceContainerHighest = neutral(22);
        theme.onSurface = neutral(90);
        theme.onSurfaceVariant = variant(80);
        theme.outline = variant(60);
        theme.outlineVariant = variant(30);
        theme.window = QColor(0x0f, 0x0f, 0x12);
        theme.card = QColor(0x17, 0x17, 0x1b);
        theme.field = QColor(0x22, 0x22, 0x28);
        theme.amber = amber(80);
        theme.green = green(78);
        theme.diffAdded = QColor(0x51, 0xd6, 0xa5);
        theme.diffRemoved = QColor(0xff, 0x81, 0x78);
        theme.diffPlain = theme.onSurfaceVariant;
    }
    // Shared by both brightnesses.
    theme.selectedIcon = QColor(0xac, 0x9f, 0xff);
    return theme;
}

} // namespace

QColor toneOf(double hueDegrees, double chroma, double tone)
{
    // Keep the tone and the hue; give up chroma until the colour fits into sRGB.
    std::array<double, 3> rgb{};
    // Bisection on chroma: low always holds a chroma known to fit and high one that does not. A
    // colour that already fits keeps its full chroma and skips the search.
    double low = 0.0, high = chroma;
    // Adding 360 before fmod maps any hue from -360 up into 0..360; tertiary's seed hue + 60 can
    // exceed 360 and wraps, so 400 becomes 40.
    Lch lch{tone, chroma, std::fmod(hueDegrees + 360.0, 360.0)};
    if (!rgbOf(lch, rgb)) {
        for (int i = 0; i < 24; ++i) {
            lch.c = (low + high) / 2.0;
            (rgbOf(lch, rgb) ? low : high) = lch.c;
        }
        lch.c = low;
        // This recomputes rgb at the fitting chroma, because the last try of the loop may have
        // been out of gamut and left clamped channels behind.
        rgbOf(lch, rgb);
    }
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

QColor Theme::seed()
{
    return QColor(0x9b, 0x87, 0xf5);
}

QColor Theme::alpha(const QColor &colour, double opacity)
{
    QColor result = colour;
    // Replaces any existing alpha rather than multiplying it, so opacity 0.38 gives alphaF 0.38
    // even for an already translucent colour.
    result.setAlphaF(float(opacity));
    return result;
}

const Theme &Theme::lightTheme()
{
    // Built on first use and kept for the rest of the program; the seed is constant, so one build
    // per brightness is enough.
    static const Theme theme = build(false);
    return theme;
}

const Theme &Theme::darkTheme()
{
    static const Theme theme = build(true);
    return theme;
}

QPalette Theme::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, surfaceContainerLow);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::PlaceholderText, onSurfaceVariant);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, onSurface);
    // The highlight is translucent primary laid over the content, so highlighted text keeps the
    // normal text colour.
    p.setColor(QPalette::Highlight, alpha(primary, 0.35));
    p.setColor(QPalette::HighlightedText, onSurface);
    p.setColor(QPalette::ToolTipBase, surfaceContainerHighest);
    p.setColor(QPalette::ToolTipText, onSurface);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::Mid, outlineVariant);
    p.setColor(QPalette::Dark, outline);
    // Only the disabled text roles are overridden, at 38 % opacity; other disabled colours stay as
    // the default-constructed palette has them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, alpha(onSurface, 0.38));
    return p;
}

} // namespace tarnwick
