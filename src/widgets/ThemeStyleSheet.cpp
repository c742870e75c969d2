/*
 * Turns a Theme into the program's Qt style sheet. The sheet text names colour roles in braces,
 * and fill replaces each one with a CSS rgba() value from the roles map, optionally at a
 * percentage opacity. Anything else in braces, such as rule bodies, is left untouched. The
 * drop-down arrow rules come last as image rules, since a sheet can show them only through paths
 * that icons::resource draws from the font.
 */
#include "widgets/Theme.h"

#include "widgets/Icons.h"

#include <QMap>

namespace tarnwick {
namespace {

QString css(const QColor &colour)
{
    // Channels are 0..255 and alpha is printed with three decimals, so a colour at 38 % ends in ",
    // 0.380)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

// Placeholders such as {primary} or {primary@14} (that colour at 14 % opacity) are filled from
// the theme, so the sheet below names roles, never colours.
QString fill(QString sheet, const QMap<QString, QColor> &roles)
{
    QString result;
    // at marks where the unread text begins; everything before it has already gone into result.
    qsizetype at = 0;
    while (true) {
        const qsizetype open = sheet.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : sheet.indexOf(u'}', open);
        // With no '{' left, or a '{' with no '}' after it, the loop stops and the rest is copied
        // unchanged after it.
        if (close < 0)
            break;
        // The token is the text between the braces, and name is its part before any '@', so
        // "primary@14" looks up "primary".
        const QString token = sheet.mid(open + 1, close - open - 1);
        const QString name = token.section(u'@', 0, 0);
        // A rule body such as "{ color: {onSurface}; }" first matches its own '{' with the '}' of
        // the placeholder inside it. That token contains a space, so only the opening brace is
        // copied and scanning resumes right after it. The next pass then finds {onSurface} itself.
        // An unknown name such as {foo} stays in the text literally.
        if (!roles.contains(name) || token.contains(u' ') || token.contains(u'\n')) {
            result += sheet.mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        QColor colour = roles.value(name);
        if (token.contains(u'@'))
            colour = Theme::alpha(colour, token.section(u'@', 1).toDouble() / 100.0);
        // Copies the text before the brace, then the colour in place of the whole placeholder,
        // braces included.
        result += sheet.mid(at, open - at) + css(colour);
        at = close + 1;
    }
    // Adds the tail after the last handled placeholder.
    return result + sheet.mid(at);
}

// The drop-down arrow: a sheet takes it only as an image, drawn here from the icon font in the
// theme's colours (pointing up while the list is open).
QString dropDownArrow(const Theme &theme)
{
    // The images are 20 px, and the same number becomes the arrow's width and height in the rule.
    constexpr int size = 20;
    const QString closed = icons::resource(Icon::ArrowDropDown, theme.onSurfaceVariant, size);
    const QString open = icons::resource(Icon::ArrowDropUp, theme.primary, size);
    // The disabled arrow uses the same 38 % onSurface as disabled text in Theme::palette.
    const QString disabled = icons::resource(Icon::ArrowDropDown, Theme::alpha(theme.onSurface, 0.38), size);
    // If any of the three images cannot be served, no arrow rule is added at all, so every state
    // falls back together.
    if (closed.isEmpty() || open.isEmpty() || disabled.isEmpty())
        return {};
    // The first .arg fills %1 to %3 with the paths; the second fills the remaining lowest
    // placeholder, %4, which appears twice, with the size.
    return QStringLiteral("QComboBox::down-arrow { image: url(%1); width: %4px; height: %4px; }\n"
                          "QComboBox::down-arrow:on { image: url(%2); }\n"
                          "QComboBox::down-arrow:disabled { image: url(%3); }\n")
        .arg(closed, open, disabled)
        .arg(size);
}

} // namespace

// The roles map and the sheet are rebuilt on each call. Only the arrow rules depend on
// icons::resource returning non-empty paths.
QString Theme::styleSheet() const
{
    // Only these names can appear in the sheet. muted, surfaceHigh and surfaceHighest are short
    // names for onSurfaceVariant, surfaceContainerHigh and surfaceContainerHighest, while
    // secondary, tertiary and the other containers are not exposed.
    const QMap<QString, QColor> roles{
        {QStringLiteral("primary"), primary},
        {QStringLiteral("onPrimary"), onPrimary},
        {QStringLiteral("primaryContainer"), primaryContainer},
        {QStringLiteral("error"), error},
        {QStringLiteral("onError"), onError},
        {QStringLiteral("amber"), amber},
        {QStringLiteral("surface"), surface},
        {QStringLiteral("surfaceHigh"), surfaceContainerHigh},
        {QStringLiteral("surfaceHighest"), surfaceContainerHighest},
        {QStringLiteral("onSurface"), onSurface},
        {QStringLiteral("muted"), onSurfaceVariant},
        {QStringLiteral("outline"), outline},
        {QStringLiteral("outlineVariant"), outlineVariant},
        {QStringLiteral("window"), window},
        {QStringLiteral("card"), card},
        {QStringLiteral("field"), field},
    };
    // Rules match object names and dynamic properties such as kind, role, chip and nav that the
    // views set. A more specific selector wins, so a button with kind "filled" and role "error"
    // takes the error colours. Where focus adds a 2 px border, padding shrinks by 2 px so the
    // content does not move: a combo box goes from 7px 12px to 5px 10px. Zero-sized add-line and
    // sub-line hide the scroll bar arrows, and combobox-popup: 0 asks for a plain drop-down list
    // instead of the style's own popup.
    return fill(QStringLiteral(R"(
QWidget { color: {onSurface}; }
QWidget#TarnwickApp, QWidget#dashboardPage, QWidget#welcomePage { background: {window}; }
QDialog { background: {card}; }
QWidget#sidebar { background: {window}; border-right: 1px solid {outlineVariant@25}; }
QScrollArea, QScrollArea > QWidget > QWidget#scrollContent { background: transparent; border: none; }
QScrollArea > QWidget { background: transparent; }
QFrame[card="true"] { background: {card}; border: 1px solid {outlineVariant@70}; border-radius: 16px; }
QFrame[tint="primary"] { background: {primary@10}; border-radius: 12px; }
QFrame[strip="info"] { background: {primary@10}; border-radius: 12px; }
QFrame[strip="error"] { background: {error@10}; border-radius: 12px; }
QLabel { background: transparent; }
QLabel[role="secondary"] { color: {muted}; }
QLabel[role="faint"] { color: {muted@70}; }
QLabel[role="error"] { color: {error}; }
QLabel[role="warning"] { color: {amber}; }
QLabel[role="section"] { color: {muted}; }
QLabel[role="selectable"] { color: {onSurface}; background: {field}; border-radius: 8px; padding: 6px 10px; }
QLabel[role="mutedSelectable"] { color: {muted}; }
QPushButton { border-radius: 17px; padding: 8px 18px; min-height: 20px; font-weight: 600; }
QPushButton[kind="filled"] { background: {primary}; color: {onPrimary}; border: none; }
QPushButton[kind="filled"]:hover { background: {primary@88}; }
QPushButton[kind="filled"]:pressed { background: {primary@76}; }
QPushButton[kind="filled"]:disabled { background: {onSurface@12}; color: {onSurface@38}; }
QPushButton[kind="filled"][role="error"] { background: {error}; color: {onError}; }
QPushButton[kind="filled"][role="error"]:hover { background: {error@88}; }
QPushButton[kind="filled"][role="error"]:pressed { background: {error@76}; }
QPushButton[kind="filled"][role="error"]:disabled { background: {onSurface@12}; color: {onSurface@38}; }
QPushButton[kind="outlined"] { background: transparent; color: {primary}; border: 1px solid {outline}; }
QPushButton[kind="outlined"]:hover { background: {primary@8}; }
QPushButton[kind="outlined"]:disabled { color: {onSurface@38}; border-color: {onSurface@12}; }
QPushButton[kind="text"] { background: transparent; color: {primary}; border: none; padding: 6px 12px; }
QPushButton[kind="text"]:hover { background: {primary@8}; }
QPushButton[kind="text"]:disabled { color: {onSurface@38}; }
QPushButton[kind="text"]:default { border: 2px solid {primary@70}; border-radius: 14px; padding: 4px 10px; }
QPushButton[kind="text"]:focus, QPushButton[kind="outlined"]:focus { background: {primary@14}; }
QPushButton[kind="filled"]:focus { border: 2px solid {onSurface@55}; }
QFrame[diffBox="true"] { background: {surfaceHighest@45}; border-radius: 10px; }
QFrame[diffBox="true"] QPlainTextEdit { background: transparent; border: none; padding: 4px 6px; }
QListView#changesList { background: transparent; border: none; }
QListView#historyList { background: transparent; border: none; }
QFrame[chip="plain"] { background: {surfaceHigh}; border: 1px solid {outlineVariant@70}; border-radius: 10px; }
QFrame[chip="current"] { background: {primary@14}; border: 1px solid {primary@45}; border-radius: 10px; }
QFrame[chip="remote"] { background: transparent; border: 1px solid {outlineVariant@70}; border-radius: 10px; }
QPushButton[kind="chip"] { background: transparent; border: none; border-radius: 8px; padding: 4px 6px;
    min-height: 16px; color: {onSurface}; font-weight: 500; text-align: left; }
QPushButton[kind="chip"]:hover { background: {primary@10}; }
QPushButton[kind="chip"][current="true"] { color: {primary}; font-weight: 700; }
QPushButton[kind="chip"]:disabled { color: {onSurface@45}; }
QPushButton[kind="chip"][current="true"]:disabled { color: {primary}; }
QPushButton[kind="chip"]:focus { background: {primary@14}; }
QPushButton[kind="toggle"] { background: transparent; color: {onSurface}; border: 1px solid {outline}; border-radius: 8px;
    padding: 4px 12px; min-height: 18px; font-weight: 500; }
QPushButton[kind="toggle"]:checked { background: {primary@18}; color: {primary}; border-color: {primary@60}; }
QPushButton[kind="toggle"]:disabled { color: {onSurface@38}; border-color: {onSurface@12}; }
QToolButton[kind="chipClose"] { background: transparent; border: none; border-radius: 9px; padding: 2px; }
QToolButton[kind="chipClose"]:hover { background: {error@14}; }
QProgressBar { background: {primary@18}; border: none; border-radius: 3px; }
QProgressBar::chunk { background: {primary}; border-radius: 3px; }
QPushButton[kind="tile"] { background: transparent; border: none; border-radius: 10px; padding: 0; }
QPushButton[kind="tile"]:hover { background: {onSurface@6}; }
QPushButton[kind="tile"]:focus { background: {primary@14}; }
QWidget#activityRow:focus { background: {primary@14}; border-radius: 8px; }
QFrame[divider="true"] { background: {outlineVariant@70}; max-height: 1px; min-height: 1px; border: none; }
QFrame#changesDivider { background: {outlineVariant@70}; max-height: 1px; min-height: 1px; border: none; }
QPushButton[nav="true"] { background: transparent; border: none; border-radius: 12px; padding: 9px 12px;
    text-align: left; font-weight: 500; color: {onSurface}; }
QPushButton[nav="true"]:hover { background: {onSurface@6}; }
QPushButton[nav="true"][selected="true"] { background: {primary@14}; font-weight: 700; }
QToolButton[kind="icon"] { background: transparent; border: none; border-radius: 18px; padding: 6px; }
QToolButton[kind="icon"]:hover { background: {muted@12}; }
QToolButton[kind="icon"]:disabled { background: transparent; }
QAbstractItemView { background: {field}; border: none; border-radius: 8px; outline: none;
    selection-background-color: {primary@20}; selection-color: {onSurface}; }
QHeaderView { background: transparent; border: none; }
QHeaderView::section { background: {surfaceHigh}; color: {muted}; border: none; border-right: 1px solid {outlineVariant@70};
    padding: 5px 8px; font-weight: 600; }
QHeaderView::section:last { border-right: none; }
QFileDialog QToolButton { background: transparent; border: none; border-radius: 8px; padding: 4px; }
QFileDialog QToolButton:hover { background: {onSurface@8}; }
QFileDialog QToolButton:checked, QFileDialog QToolButton:pressed { background: {primary@18}; }
QComboBox { background: {field}; border: none; border-radius: 12px; padding: 7px 12px; color: {onSurface};
    combobox-popup: 0; }
QComboBox:focus { border: 2px solid {primary@60}; padding: 5px 10px; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView { background: {surfaceHigh}; color: {onSurface}; selection-background-color: {primary@20};
    selection-color: {onSurface}; border: 1px solid {outlineVariant}; padding: 4px; outline: none; }
QComboBox QAbstractItemView::item { min-height: 30px; padding: 0 8px; border-radius: 6px; }
QComboBox QAbstractItemView::item:hover { background: {primary@10}; }
QComboBox QAbstractItemView::item:selected { background: {primary@20}; color: {onSurface}; }
QLineEdit, QPlainTextEdit, QTextEdit { background: {field}; border: none; border-radius: 12px; padding: 8px 12px;
    selection-background-color: {primary@35}; }
QToolTip { background: {surfaceHighest}; color: {onSurface}; border: none; padding: 6px 8px; border-radius: 6px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: {muted@35}; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: {muted@55}; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: {muted@35}; border-radius: 3px; min-width: 32px; }
QMenu { background: {surfaceHigh}; border: 1px solid {outlineVariant}; padding: 4px; }
QMenu::item { padding: 6px 18px; border-radius: 6px; }
QMenu::item:selected { background: {primary@14}; }
)"),
                roles)
        + dropDownArrow(*this);
}

} // namespace tarnwick
