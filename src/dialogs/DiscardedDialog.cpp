/*
 * Lists discarded work so one entry can be restored or deleted for good. describe turns each
 * SavedWork into a list item whose text has three newline-separated lines and whose MoreRole holds
 * the "and N more" tail. DiscardedDelegate paints those lines in three fonts, shortening the file
 * names but never that tail. Items are added in the order of m_entries, so a list row is also an
 * index into it. The buttons and a double click all end in choose, which stores the entry's ref
 * and whether to delete it, then accepts; the caller reads chosenRef and forget afterwards.
 */
#include "dialogs/DiscardedDialog.h"

#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using dialogkit::moreText;
using dialogkit::shownCount;

// The "… и ещё N" ending of an entry's file line, in the interface language.
constexpr int MoreRole = Qt::UserRole + 1;

// A discarded entry in three lines: when and where, what, and which files.
class DiscardedDelegate : public QStyledItemDelegate
{
public:
    // Keeps the theme by reference, so the Theme passed in must outlive the delegate.
    DiscardedDelegate(const Theme &theme, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_theme(theme)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Three lines, each the base font's line spacing plus lineGap, with padding above and
        // below: with a spacing of 16 that is 3 * 18 + 20 = 74 pixels. The width is only a hint,
        // since the list's width is fixed.
        return QSize(300, 3 * (QFontMetrics(option.font).lineSpacing() + lineGap) + 2 * padding);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Inset by 2 pixels so the rounded backgrounds of neighbouring rows leave a gap between
        // them.
        const QRectF row = QRectF(option.rect).adjusted(2, 2, -2, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // Selection wins over hover; an idle row gets no brush, and with no pen its rectangle
        // draws nothing.
        if (option.state & QStyle::State_Selected)
            painter->setBrush(Theme::alpha(m_theme.primary, 0.18));
        else if (option.state & QStyle::State_MouseOver)
            painter->setBrush(Theme::alpha(m_theme.onSurface, 0.06));
        else
            painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row, 8, 8);
        // The focus ring is inset by half its 1.5-pixel pen so the stroke stays inside the row's
        // rounded shape.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(m_theme.primary, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(row.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        }
        // The file line keeps its count of the rest whole: only the names are cut.
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(u'\n');
        const QString more = index.data(MoreRole).toString();
        QFont heading = option.font;
        heading.setWeight(QFont::DemiBold);
        QFont detail = option.font;
        detail.setPointSizeF(option.font.pointSizeF() * 0.9);
        // All three lines share the base font's height, as sizeHint assumes, though the heading
        // and the file line use other fonts.
        const int lineHeight = QFontMetrics(option.font).lineSpacing() + lineGap;
        const int left = option.rect.left() + padding + 4;
        // Leaves padding plus 4 on each side: a 480-pixel row gives the text 480 - 28 = 452
        // pixels.
        const int width = option.rect.width() - 2 * padding - 8;
        int top = option.rect.top() + padding;
        // Draws at most three lines; an item with fewer leaves the rest of the row empty.
        for (qsizetype i = 0; i < lines.size() && i < 3; ++i) {
            const QFont &font = i == 0 ? heading : (i == 1 ? option.font : detail);
            painter->setFont(font);
            painter->setPen(i == 2 ? m_theme.onSurfaceVariant : m_theme.onSurface);
            const QFontMetrics metrics(font);
            QString text = lines[i];
            // The tail is cut off, the names are shortened in the middle to the width left after
            // it, and the tail is put back: with 452 pixels and a 60-pixel tail the names get 392.
            if (i == 2 && !more.isEmpty() && text.endsWith(more)) {
                text.chop(more.size());
                text = metrics.elidedText(text, Qt::ElideMiddle, width - metrics.horizontalAdvance(more)) + more;
            } else {
                text = metrics.elidedText(text, Qt::ElideRight, width);
            }
            painter->drawText(QRect(left, top, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
            top += lineHeight;
        }
        painter->restore();
    }

private:
    static constexpr int padding = 10;
    static constexpr int lineGap = 2;
    const Theme &m_theme;
};

QListWidgetItem *describe(const SavedWork &entry, const QLocale &locale)
{
    // An entry with no branch is shown as on a detached HEAD, and that text is not passed through
    // localize.
    const QString where = entry.branch.isEmpty() ? u"detached HEAD"_s : entry.branch;
    const qsizetype shown = shownCount(entry.files.size(), 3);
    QString files = entry.files.mid(0, shown).join(u", "_s);
    // The tail starts with a space so it is exactly the end of the third line, which the
    // delegate's endsWith check looks for; it stays empty when every file is shown.
    const QString more = shown < entry.files.size() ? u' ' + AppLanguage::localize(moreText(entry.files.size() - shown)) : QString();
    auto *item = new QListWidgetItem(locale.toString(entry.when.toLocalTime(), QLocale::ShortFormat) + u"  ·  "_s + where
                                     + u'\n' + AppLanguage::localize(entry.description) + u'\n' + files + more);
    // Stored on its own so the delegate can tell the tail from the names without parsing the text.
    item->setData(MoreRole, more);
    return item;
}

} // namespace

DiscardedDialog::DiscardedDialog(const QList<SavedWork> &entries, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_entries(entries)
{
    constexpr int width = 500;
    QVBoxLayout *column = dialogkit::column(this, u"discardedDialog"_s, u"Недавно отменённые"_s, width);
    const auto [row, close] = dialogkit::dismissRow(this, u"discardedClose"_s, u"Закрыть"_s);
    // With nothing to show, only the note and the close button appear and m_list stays null;
    // choose is never connected in this case.
    if (entries.isEmpty()) {
        column->addWidget(dialogkit::paragraph(u"Отменённых изменений пока нет."_s, u"discardedEmpty"_s, width,
                                               u"secondary"_s));
        column->addSpacing(8);
        column->addLayout(row);
        close->setDefault(true);
        return;
    }
    column->addWidget(dialogkit::paragraph(
        u"Отменённые изменения хранятся на этом компьютере 90 дней. Выберите, что вернуть."_s, u"discardedHint"_s,
        width, u"secondary"_s, 9));
    // makeList assigns m_list, which the connections below use, so it has to run before them.
    column->addWidget(makeList(theme, width));

    column->addSpacing(8);
    QPushButton *forget = makeButton(u"discardedDelete"_s, u"text"_s, this);
    setButtonText(forget, u"Удалить навсегда"_s);
    // Neither forget nor close (below) becomes the default when focused, so Enter keeps going to
    // restore.
    forget->setAutoDefault(false);
    QPushButton *restore = makeButton(u"discardedRestore"_s, u"filled"_s, this);
    setButtonText(restore, u"Вернуть"_s);
    restore->setDefault(true);
    close->setAutoDefault(false);
    // forget goes before what dismissRow built, restore after it.
    row->insertWidget(0, forget);
    row->addWidget(restore);
    column->addLayout(row);
    // Both action buttons follow the selection; setCurrentRow below selects the first row and so
    // runs this once at the start.
    connect(m_list, &QListWidget::itemSelectionChanged, restore, [this, restore, forget] {
        restore->setEnabled(!m_list->selectedItems().isEmpty());
        forget->setEnabled(restore->isEnabled());
    });
    connect(restore, &QPushButton::clicked, this, [this] { choose(false); });
    connect(forget, &QPushButton::clicked, this, [this] { choose(true); });
    // Enter on an entry reaches the default button ("Вернуть"); a double click restores too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(false); });
    // The newest is chosen from the start: "Вернуть" and Enter act at once.
    m_list->setCurrentRow(0);
    m_list->setFocus();
}

QListWidget *DiscardedDialog::makeList(const Theme &theme, int width)
{
    m_list = new QListWidget(this);
    m_list->setObjectName(u"discardedList"_s);
    m_list->setAccessibleName(AppLanguage::localize(u"Недавно отменённые"_s));
    m_list->setItemDelegate(new DiscardedDelegate(theme, m_list));
    // Mouse tracking lets the delegate see State_MouseOver and shade the row under the pointer.
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Dates follow the interface language, not the system locale.
    const QLocale locale(AppLanguage::useEnglish ? QLocale::English : QLocale::Russian);
    for (const SavedWork &entry : m_entries)
        m_list->addItem(describe(entry, locale));
    // Past four entries, half of the fifth shows that the list goes on.
    const int rowHeight = m_list->sizeHintForRow(0);
    // With six entries of 74 pixels this is 4 * 74 + 37 = 333; with three, 222. The list is never
    // empty here, so row 0 exists to measure.
    const int rows = m_entries.size() > 4 ? 4 * rowHeight + rowHeight / 2 : int(m_entries.size()) * rowHeight;
    m_list->setFixedSize(width, rows + 2 * m_list->frameWidth() + 4);
    return m_list;
}

void DiscardedDialog::choose(bool forget)
{
    const int row = m_list->currentRow();
    // Does nothing, leaving the dialog open, when no row is current, the row is past the entries,
    // or the current row is not selected.
    if (row < 0 || row >= m_entries.size() || m_list->selectedItems().isEmpty())
        return;
    m_chosen = m_entries[row].ref;
    m_forget = forget;
    accept();
}

} // namespace tarnwick
