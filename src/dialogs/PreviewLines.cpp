/*
 * Shows a caption and a column of secondary-colour lines, hidden while there are none. Each call
 * to setLines or setPending rebuilds the column, every line wrapped at the width fixed at
 * construction.
 */
#include "dialogs/PreviewLines.h"

#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

PreviewLines::PreviewLines(const QString &objectName, int width, QWidget *parent)
    : QWidget(parent)
    , m_width(width)
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    LocalizedText *caption = makeText(u"Что произойдёт"_s, u"secondary"_s, 8.5, QFont::Bold);
    caption->setObjectName(objectName + u"Caption"_s);
    column->addWidget(caption);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(3);
    column->addLayout(m_lines);
    // Hidden until a fill with lines.
    hide();
}

void PreviewLines::setLines(const QStringList &lines)
{
    fill(lines);
}

void PreviewLines::setPending()
{
    fill({u"Считаю…"_s});
}

void PreviewLines::fill(const QStringList &lines)
{
    // The old lines' widgets and items are deleted, so repeated calls do not pile them up.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &line : lines) {
        LocalizedText *text = makeText(line, u"secondary"_s, 9, 0, this);
        text->setObjectName(objectName() + u"Line"_s);
        text->setWordWrap(true);
        text->setFixedWidth(m_width);
        m_lines->addWidget(text);
    }
    // An empty list hides the caption as well.
    setVisible(!lines.isEmpty());
}

} // namespace tarnwick
