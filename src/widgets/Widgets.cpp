/*
 * Builds the shared controls of the views (labels, cards, scroll pages, button rows, plain and
 * icon buttons) and sets the application-wide style and font. Most builders tag widgets with
 * dynamic properties such as "card", "kind" or "role", which the style sheet matches.
 * setStyleProperty changes such a property later and re-polishes the widget so the sheet's rules
 * apply. The button text helpers localize their source string and use the result for both what is
 * shown and the accessible name.
 */
#include "widgets/Widgets.h"

#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/ScrollAreaAccessible.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

namespace tarnwick {

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // An equal QVariant makes the call a no-op, which skips a needless restyling pass.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // The style sheet matches dynamic properties only when it polishes, so a changed property
    // shows only after unpolish and then polish; without them the old look stays.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

LocalizedText *makeText(const QString &source, const QString &role, qreal pointSize, int weight, QWidget *parent)
{
    auto *label = new LocalizedText(source, parent);
    // An empty role leaves the property unset, so only the sheet's default label rule applies.
    if (!role.isEmpty())
        label->setProperty("role", role);
    // Zero or negative values mean the inherited value is kept. The font is copied, changed and
    // set back only when one of them is given; for example, pointSize 12 with weight 0 changes
    // only the size.
    if (pointSize > 0 || weight > 0) {
        QFont font = label->font();
        if (pointSize > 0)
            font.setPointSizeF(pointSize);
        if (weight > 0)
            font.setWeight(QFont::Weight(weight));
        label->setFont(font);
    }
    return label;
}

QFrame *makeCard(const QString &objectName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    // The style sheet keys the card background, border and corners on this property.
    card->setProperty("card", true);
    return card;
}

ScrollPage makeScrollPage(const QString &objectName, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(objectName);
    // A resizable area makes the content follow the viewport width; together with no horizontal
    // bar, this leaves only vertical scrolling.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent and not yet set on the area: the caller owns it until setWidget
    // reparents it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollContent"));
    return {area, content};
}

QHBoxLayout *makeButtonRow(std::initializer_list<QWidget *> buttons)
{
    // Returned without a parent; adding it to a layout hands it over.
    auto *row = new QHBoxLayout;
    // The leading stretch takes the free space, so the buttons sit at the right end in the given
    // order. An empty list yields a row that holds only the stretch.
    row->addStretch(1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    return row;
}

QPushButton *makeButton(const QString &objectName, const QString &kind, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    // The style sheet reads kind to pick the button's look.
    button->setProperty("kind", kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton *makeIconButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("kind", QStringLiteral("icon"));
    button->setCursor(Qt::PointingHandCursor);
    // Every icon button gets the same flat form, with 20-pixel icons.
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    return button;
}

QFont monospaceFont(qreal pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Families are tried in the listed order; the system fixed font's own family comes last, as
    // the fallback when none of the named ones is installed.
    font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"),
                      QStringLiteral("DejaVu Sans Mono"), font.family()});
    font.setPointSizeF(pointSize);
    return font;
}

void connectAction(QAbstractButton *button, std::function<void()> action)
{
    // The button is also the context object, so the connection ends when the button is destroyed.
    // The lambda owns the moved action.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        // The check is made at click time, so an empty std::function can be connected without
        // being called.
        if (action)
            action();
    });
}

void setButtonText(QAbstractButton *button, const QString &russian)
{
    // The same localized text is used as both label and accessible name, so screen readers
    // announce what is shown.
    const QString text = AppLanguage::localize(russian);
    button->setText(text);
    button->setAccessibleName(text);
}

void setIconButtonTip(QAbstractButton *button, const QString &russian)
{
    const QString text = AppLanguage::localize(russian);
    // Icon buttons have no visible text, so the tooltip and the accessible name carry their
    // meaning.
    button->setToolTip(text);
    button->setAccessibleName(text);
}

void applyApplicationLook()
{
    // Fusion draws the same on every platform, so the theme's colours apply alike.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    // The preferred interface families come first; the current application font's family comes
    // last, as the fallback.
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Segoe UI"), font.family()});
    font.setPointSizeF(10);
    QApplication::setFont(font);
    installAccessibleScrollAreas();
}

} // namespace tarnwick
