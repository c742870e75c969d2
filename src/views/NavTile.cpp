/*
 * A navigation entry drawn as a push button. The "nav" and "selected" properties let the style
 * sheet tell it apart from other buttons. render remembers the label, the theme and the selection,
 * so repeated calls redo only what changed. The label is cut to the current width on every render
 * and resize.
 */
#include "views/NavTile.h"

#include "widgets/Theme.h"
#include "widgets/Widgets.h"

namespace tarnwick {

NavTile::NavTile(Icon icon, const QString &objectName, QWidget *parent)
    : QPushButton(parent)
    , m_icon(icon)
{
    setObjectName(objectName);
    setProperty("nav", true);
    setProperty("selected", false);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(20, 20));
    // Reached with Tab, but does not take focus when clicked.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavTile::render(const QString &label, bool selected, const Theme &theme, const QString &toolTip)
{
    if (m_label != label) {
        m_label = label;
        setAccessibleName(label);
        showElided();
    }
    if (this->toolTip() != toolTip)
        setToolTip(toolTip);
    // The icon is recoloured only when the theme object or the selection changes: the selected
    // colour when chosen, otherwise the muted one.
    if (m_theme != &theme || m_selected != selected) {
        m_theme = &theme;
        setIcon(icons::icon(m_icon, selected ? theme.selectedIcon : theme.onSurfaceVariant, 20));
    }
    m_selected = selected;
    setStyleProperty(this, "selected", selected);
}

void NavTile::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    showElided();
}

// Long repository names end in an ellipsis; the tooltip and the accessible name keep them whole.
void NavTile::showElided()
{
    // Leaves 40 px beyond the icon for padding. Example: width 200 and a 20 px icon leave 140 px
    // for the text. Before the tile has any width, the whole label is shown.
    const int available = width() - iconSize().width() - 40;
    const QString shown = available > 0 ? fontMetrics().elidedText(m_label, Qt::ElideRight, available) : m_label;
    // Skips setText when nothing changed, which avoids a needless relayout on every resize.
    if (text() != shown)
        setText(shown);
}

} // namespace tarnwick
