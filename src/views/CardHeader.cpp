/*
 * Builds the layout that dashboard cards share: makeCardColumn marks the frame as a card and gives
 * it a padded vertical column, and makeCardFrame adds a header row to that column.
 */
#include "views/CardHeader.h"

#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarnwick {

QVBoxLayout *makeCardColumn(QFrame *card, const QString &objectName, int spacing)
{
    card->setObjectName(objectName);
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(spacing);
    return column;
}

CardFrame makeCardFrame(QFrame *card, const QString &objectName, const QString &title)
{
    QVBoxLayout *column = makeCardColumn(card, objectName, 12);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    LocalizedText *heading = makeText(title, QString(), 13, QFont::Bold);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    // Stretch 1 keeps the title at the left and pushes any buttons the card adds later to the
    // right.
    header->addWidget(heading, 1);
    column->addLayout(header);
    return {column, header};
}

} // namespace tarnwick
