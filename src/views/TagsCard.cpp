/*
 * Shows up to shownTags tags of a snapshot as chips in a flow layout, a line saying there are none
 * yet, and a count of the tags left out. render rebuilds the chips only when the first shownTags
 * tags or the theme object differ from what was last drawn; visibility, the count and the buttons
 * are updated on every call. Create and publish go to the given callbacks, and their buttons are
 * disabled while busy or when a callback is empty.
 */
#include "views/TagsCard.h"

#include "l10n/Plural.h"
#include "views/CardHeader.h"
#include "widgets/FlowLayout.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TagsCard::TagsCard(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    const CardFrame frame = makeCardFrame(this, QStringLiteral("tagsCard"), QStringLiteral("Теги версий"));
    m_create = makeButton(QStringLiteral("createTagButton"), QStringLiteral("text"), this);
    m_publish = makeButton(QStringLiteral("publishTagButton"), QStringLiteral("filled"), this);
    connectAction(m_create, m_actions.create);
    connectAction(m_publish, m_actions.publish);
    frame.header->addWidget(m_create);
    frame.header->addWidget(m_publish);
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("tagChips"));
    m_flow = new FlowLayout(m_chips, 8);
    frame.column->addWidget(m_chips);
    m_none = makeText(QStringLiteral("Тегов пока нет. Создайте тег, чтобы отметить версию проекта."),
                      QStringLiteral("secondary"), 9);
    m_none->setObjectName(QStringLiteral("noTags"));
    m_none->setWordWrap(true);
    frame.column->addWidget(m_none);
    m_more = makeText(QString(), QStringLiteral("secondary"), 9);
    m_more->setObjectName(QStringLiteral("moreTags"));
    frame.column->addWidget(m_more);
}

void TagsCard::render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const Theme &theme)
{
    // A null snapshot leaves the card as it was last drawn.
    if (!snapshot)
        return;
    const QList<GitTag> &tags = snapshot->tags;
    // A reload mostly brings the same tags: their chips stay.
    if (const QList<GitTag> shown = tags.mid(0, shownTags); shown != m_shownTags || &theme != m_theme) {
        m_shownTags = shown;
        m_theme = &theme;
        // Old chips are removed before the new ones are added, so none are left behind.
        m_flow->clear();
        // Laid out once when all are in, not again as each one is shown.
        m_flow->setEnabled(false);
        for (const GitTag &tag : shown) {
            auto *chip = new QFrame(m_chips);
            chip->setObjectName(QStringLiteral("tagChip"));
            chip->setProperty("chip", QStringLiteral("plain"));
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(10, 5, 12, 5);
            row->setSpacing(6);
            auto *icon = new QLabel(chip);
            icon->setPixmap(icons::pixmap(Icon::LocalOffer, theme.primary, 14, devicePixelRatioF()));
            row->addWidget(icon);
            // Names are shown as they are: a tag is data, not interface text.
            auto *name = new QLabel(tag.name, chip);
            name->setObjectName(QStringLiteral("tagChipName"));
            name->setTextFormat(Qt::PlainText);
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
            row->addWidget(name);
            auto *hash = new QLabel(tag.hash, chip);
            hash->setObjectName(QStringLiteral("tagChipHash"));
            hash->setProperty("role", QStringLiteral("secondary"));
            hash->setFont(monospaceFont(8.5));
            row->addWidget(hash);
            m_flow->addWidget(chip);
            // A widget added to a parent that is already visible stays hidden until shown.
            chip->show();
        }
        // Enabling, invalidating and activating lays the chips out once, now, instead of on a
        // later event.
        m_flow->setEnabled(true);
        m_flow->invalidate();
        m_flow->activate();
    }
    m_chips->setVisible(!tags.isEmpty());
    m_none->setVisible(tags.isEmpty());
    // With 15 tags, 12 chips are shown and this line counts the 3 others.
    m_more->setVisible(tags.size() > shownTags);
    if (tags.size() > shownTags)
        m_more->setSource(QStringLiteral("И ещё ")
                          + russianCount(tags.size() - shownTags, QStringLiteral("тег"), QStringLiteral("тега"),
                                         QStringLiteral("тегов")));
    setButtonText(m_create, QStringLiteral("Создать тег"));
    setButtonText(m_publish, QStringLiteral("Опубликовать тег"));
    // Disabled while busy or when no callback was given.
    m_create->setEnabled(!busy && m_actions.create);
    m_publish->setEnabled(!busy && m_actions.publish);
}

} // namespace tarnwick
