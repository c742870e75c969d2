#pragma once

#include "widgets/Icons.h"

#include <QFont>
#include <functional>
#include <initializer_list>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

// Small helpers every view uses, so that controls look and behave alike.
namespace tarnwick {

class LocalizedText;
struct Theme;

// Sets a property that the style sheet reads, and polishes the widget again when it changed.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

// A localized label with a style role ("secondary", "section", "error", ...) and a point size.
LocalizedText *makeText(const QString &source, const QString &role = QString(), qreal pointSize = 0,
                        int weight = 0, QWidget *parent = nullptr);

// A card: a frame with the card background, a thin border and rounded corners.
QFrame *makeCard(const QString &objectName, QWidget *parent = nullptr);

// A frameless scroll area that scrolls only up and down, and the page it shows ("scrollContent"),
// given to the area with setWidget once it is filled.
struct ScrollPage {
    QScrollArea *area;
    QWidget *content;
};
ScrollPage makeScrollPage(const QString &objectName, QWidget *parent);

// A row of buttons at the right, in the order given.
QHBoxLayout *makeButtonRow(std::initializer_list<QWidget *> buttons);

QPushButton *makeButton(const QString &objectName, const QString &kind, QWidget *parent = nullptr);
QToolButton *makeIconButton(const QString &objectName, QWidget *parent = nullptr);

// The monospaced font of paths, commands and diffs, at the given point size.
QFont monospaceFont(qreal pointSize);

// The application's own look, set once at start before any window: the Fusion style on every
// system (the colours come from the theme), the interface font, and scroll areas that screen
// readers can walk safely.
void applyApplicationLook();

// Gives every empty action a body that does nothing, so that a view drawn on its own (with no
// controller behind it) can call each of them.
template <typename... Action>
void fillEmptyActions(Action &...actions)
{
    ((actions ? void() : void(actions = [](auto &&...) {})), ...);
}

// Clicking the button calls `action`; an empty action (no operation behind it yet) does nothing.
void connectAction(QAbstractButton *button, std::function<void()> action);

// The label and accessible name of a button, in the interface language of the moment.
void setButtonText(QAbstractButton *button, const QString &russian);
void setIconButtonTip(QAbstractButton *button, const QString &russian);

} // namespace tarnwick
