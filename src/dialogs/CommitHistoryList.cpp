/*
 * Provides the models and the delegate behind the history dialog's two lists. HistoryModel reads a
 * CommitLog shared with the loader, and grow announces only the rows added since the last call;
 * SearchResultsModel keeps the matches it is handed, in order. Both models answer the same roles,
 * and setFocusNote lets the dialog publish which button of the current row has the keyboard as
 * that row's accessible description. HistoryDelegate paints every row at one fixed height, lays
 * its buttons out right to left, and turns left clicks on a button into that button's press
 * callback.
 */
#include "dialogs/CommitHistoryList.h"

#include "dialogs/HistoryKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/CommitText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarnwick {
namespace {

// Buttons are laid out from the row's right edge leftwards, each as wide as its localized text
// plus 28 and 32 high, with 4 between them. For example, with the row's right edge at 800 and
// widths 150 and 120, index 1 starts at 676 and index 0 at 522. An index outside texts gives an
// empty rect.
QRect buttonAt(const QRect &row, const QFontMetrics &metrics, const QStringList &texts, int index)
{
    int right = row.right() - 4;
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        const int width = metrics.horizontalAdvance(AppLanguage::localize(texts[i])) + 28;
        const QRect rect(right - width, row.center().y() - 16, width, 32);
        if (i == index)
            return rect;
        right = rect.left() - 4;
    }
    return {};
}

} // namespace

void CommitRowsModel::setFocusNote(int row, const QString &note)
{
    // The old and new rows are both refreshed, so the previous row loses its note and the new one
    // gains it.
    const int old = std::exchange(m_focusRow, row);
    m_focusNote = note;
    for (int changed : {old, row})
        if (changed >= 0 && changed < rowCount())
            Q_EMIT dataChanged(index(changed), index(changed), {Qt::AccessibleDescriptionRole});
}

QVariant CommitRowsModel::focusNote(int row) const
{
    // A row other than the focused one, or an empty note, gives no description.
    return row == m_focusRow && !m_focusNote.isEmpty() ? QVariant(m_focusNote) : QVariant();
}

void HistoryModel::setLog(std::shared_ptr<const CommitLog> log)
{
    // A reset starts the model at zero rows, and grow then announces whatever the new log already
    // holds.
    beginResetModel();
    m_log = std::move(log);
    m_rows = 0;
    endResetModel();
    grow();
}

void HistoryModel::grow()
{
    const int now = m_log ? int(m_log->size()) : 0;
    // Growth only appends. If the log holds no more than is already shown, nothing is announced.
    if (now <= m_rows)
        return;
    beginInsertRows(QModelIndex(), m_rows, now - 1);
    m_rows = now;
    endInsertRows();
}

GitCommit HistoryModel::commit(int row) const
{
    // A row outside the announced range, or a missing log, gives a default commit rather than
    // reading past m_rows.
    return m_log && row >= 0 && row < m_rows ? m_log->commit(row) : GitCommit();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    // Rows the log holds but grow has not yet announced are not served, so the view and the model
    // agree on the row count.
    if (!index.isValid() || !m_log || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case SubjectRole:
        return AppLanguage::localize(m_log->commit(index.row()).subject);
    case DetailRole:
        return AppLanguage::localize(commitDetailLine(m_log->commit(index.row())));
    case HashRole:
        return m_log->commit(index.row()).hash;
    case Qt::AccessibleTextRole: {
        const GitCommit commit = m_log->commit(index.row());
        return AppLanguage::localize(commit.subject) + QStringLiteral(", ") + AppLanguage::localize(commitDetailLine(commit));
    }
    case Qt::AccessibleDescriptionRole:
        return focusNote(index.row());
    default:
        return {};
    }
}

void SearchResultsModel::clear()
{
    beginResetModel();
    m_matches.clear();
    endResetModel();
}

void SearchResultsModel::append(const QList<SearchMatch> &matches)
{
    // An empty batch announces nothing, because beginInsertRows would get a last row before the
    // first.
    if (matches.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_matches.size()), int(m_matches.size() + matches.size() - 1));
    m_matches.append(matches);
    endInsertRows();
}

QString SearchResultsModel::whereText(SearchMatch::Where where)
{
    switch (where) {
    case SearchMatch::Where::Hash:
        return QStringLiteral("Найдено в хеше");
    case SearchMatch::Where::Author:
        return QStringLiteral("Найдено в авторе");
    case SearchMatch::Where::Path:
        return QStringLiteral("Найдено в пути файла");
    case SearchMatch::Where::Content:
        return QStringLiteral("Найдено в содержимом изменений");
    case SearchMatch::Where::Message:
        // Message, and any other value, fall through to the message text after the switch.
        break;
    }
    return QStringLiteral("Найдено в сообщении");
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return {};
    const SearchMatch &match = m_matches[index.row()];
    // The detail line is built the same way for every role, even roles that never use it.
    const QString detail = historykit::shortHash(match.commit.hash) + QStringLiteral(" · ") + match.commit.author
        + QStringLiteral(" · ") + commitDay(match.commit.date) + QStringLiteral(" · ")
        + AppLanguage::localize(whereText(match.where));
    switch (role) {
    case Qt::DisplayRole:
    case SubjectRole:
        return match.commit.subject;
    case DetailRole:
        return detail;
    case HashRole:
        return match.commit.hash;
    case Qt::AccessibleTextRole:
        return match.commit.subject + QStringLiteral(", ") + detail;
    case Qt::AccessibleDescriptionRole:
        return focusNote(index.row());
    default:
        return {};
    }
}

HistoryDelegate::HistoryDelegate(const Theme &theme, QList<Button> buttons, std::function<int()> focusedPart,
                                 QObject *parent)
    : QStyledItemDelegate(parent)
    , m_theme(theme)
    , m_buttons(std::move(buttons))
    , m_focusedPart(std::move(focusedPart))
{
}

QRect HistoryDelegate::buttonRect(const QRect &row, const QFontMetrics &metrics)
{
    // Gives the rect of a lone rollback button, laid out as the only button in the row.
    return buttonAt(row, metrics, {QStringLiteral("Откатить сюда")}, 0);
}

QRect HistoryDelegate::partRect(int index, const QRect &row, const QFontMetrics &metrics) const
{
    QStringList texts;
    for (const Button &button : m_buttons)
        texts.append(button.russian);
    return buttonAt(row, metrics, texts, index);
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // One fixed height for every row, matching the list's uniform item sizes; the width is a
    // nominal value.
    return QSize(400, rowHeight);
}

void HistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // State_HasFocus marks the current row while its list has focus; only that row reads the
    // dialog's part, and every other row paints as part 0.
    const bool current = option.state & QStyle::State_HasFocus;
    const int part = current && m_focusedPart ? m_focusedPart() : 0;
    if (current && part == 0) {
        painter->setPen(QPen(m_theme.primary, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -2.5), 8, 8);
    }
    QFont subjectFont = option.font;
    subjectFont.setWeight(QFont::DemiBold);
    QFont detailFont = option.font;
    detailFont.setPointSizeF(option.font.pointSizeF() * 0.85);
    const QFontMetrics subjectMetrics(subjectFont);
    const QFontMetrics metrics(option.font);
    // Without buttons, the text may run up to the row's right edge.
    const QRect firstButton = m_buttons.isEmpty() ? QRect(row.right(), row.top(), 0, 0) : partRect(0, row, metrics);
    const int textLeft = row.left() + 28;
    // The text is elided to stop 16 short of the leftmost button, so long subjects never run under
    // it.
    const int textWidth = firstButton.left() - 16 - textLeft;
    const int firstLine = row.top() + 10;

    painter->setPen(Qt::NoPen);
    painter->setBrush(m_theme.primary);
    painter->drawEllipse(QRectF(row.left() + 8, firstLine + subjectMetrics.height() / 2.0 - 4.5, 9, 9));

    painter->setFont(subjectFont);
    painter->setPen(m_theme.onSurface);
    painter->drawText(QRect(textLeft, firstLine, textWidth, subjectMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      subjectMetrics.elidedText(index.data(SubjectRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(detailFont);
    painter->setPen(m_theme.onSurfaceVariant);
    const QFontMetrics detailMetrics(detailFont);
    painter->drawText(QRect(textLeft, firstLine + subjectMetrics.height() + 4, textWidth, detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(index.data(DetailRole).toString(), Qt::ElideRight, textWidth));

    // The row's buttons, drawn as the text buttons of the window are.
    QFont buttonFont = option.font;
    buttonFont.setWeight(QFont::DemiBold);
    // The pointer is mapped into the view's coordinates here, because the view does not pass its
    // position to the delegate.
    const QPoint mouse = option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const Button &button = m_buttons[i];
        const QRect rect = partRect(i, row, metrics);
        // Disabled buttons never show hover, and are drawn with a faded color.
        const bool hover = button.enabled && (option.state & QStyle::State_MouseOver) && rect.contains(mouse);
        const bool focused = current && part == i + 1;
        if (hover || focused) {
            painter->setPen(focused ? QPen(Theme::alpha(m_theme.primary, 0.7), 2) : Qt::NoPen);
            painter->setBrush(Theme::alpha(m_theme.primary, focused ? 0.14 : 0.08));
            painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 15, 15);
        }
        painter->setFont(buttonFont);
        painter->setPen(button.enabled ? m_theme.primary : Theme::alpha(m_theme.onSurface, 0.38));
        painter->drawText(rect, Qt::AlignCenter, AppLanguage::localize(button.russian));
    }

    painter->setPen(QPen(Theme::alpha(m_theme.outlineVariant, 0.7), 1));
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

bool HistoryDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Only releases and double clicks are handled; a press falls through to the view and makes the
    // row current.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (!partRect(i, option.rect, option.fontMetrics).contains(mouse->position().toPoint()))
            continue;
        // A disabled button swallows its click: it must not open the row either.
        if (event->type() == QEvent::MouseButtonRelease && m_buttons[i].enabled && m_buttons[i].press)
            m_buttons[i].press(index.row());
        // A click on any button is consumed, so the view takes the event as handled; only an
        // enabled button with a callback is pressed, and only on release.
        return true;
    }
    return false;
}

} // namespace tarnwick
