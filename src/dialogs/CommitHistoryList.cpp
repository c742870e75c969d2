#include "dialogs/CommitHistoryList.h"

#include "l10n/AppLanguage.h"
#include "widgets/CommitText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarnwick {

void HistoryModel::setLog(std::shared_ptr<const CommitLog> log)
{
    beginResetModel();
    m_log = std::move(log);
    endResetModel();
}

GitCommit HistoryModel::commit(int row) const
{
    return m_log ? m_log->commit(row) : GitCommit();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_log ? 0 : int(m_log->size());
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_log || index.row() >= m_log->size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case SubjectRole:
        return AppLanguage::localize(m_log->commit(index.row()).subject);
    case DetailRole:
        return AppLanguage::localize(commitDetailLine(m_log->commit(index.row())));
    case Qt::AccessibleTextRole: {
        const GitCommit commit = m_log->commit(index.row());
        return AppLanguage::localize(commit.subject) + QStringLiteral(", ") + AppLanguage::localize(commitDetailLine(commit));
    }
    default:
        return {};
    }
}

HistoryDelegate::HistoryDelegate(const Theme &theme, bool canRollback, std::function<void(int)> rollback, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_theme(theme)
    , m_canRollback(canRollback)
    , m_rollback(std::move(rollback))
{
}

QRect HistoryDelegate::buttonRect(const QRect &row, const QFontMetrics &metrics)
{
    const int width = metrics.horizontalAdvance(AppLanguage::localize(QStringLiteral("Откатить сюда"))) + 28;
    return QRect(row.right() - width - 4, row.center().y() - 16, width, 32);
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(400, rowHeight);
}

void HistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(m_theme.primary, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -2.5), 8, 8);
    }
    QFont subjectFont = option.font;
    subjectFont.setWeight(QFont::DemiBold);
    QFont detailFont = option.font;
    detailFont.setPointSizeF(option.font.pointSizeF() * 0.85);
    const QFontMetrics subjectMetrics(subjectFont);
    const QRect button = buttonRect(row, QFontMetrics(option.font));
    const int textLeft = row.left() + 28;
    const int textWidth = button.left() - 16 - textLeft;
    const int firstLine = row.top() + 10;

    painter->setPen(Qt::NoPen);
    painter->setBrush(m_theme.primary);
    painter->drawEllipse(QRectF(row.left() + 8, firstLine + subjectMetrics.height() / 2.0 - 4.5, 9, 9));

    painter->setFont(subjectFont);
    painter->setPen(m_theme.onSurface);
    painter->drawText(QRect(textLeft, firstLine, textWidth, subjectMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      subjectMetrics.elidedText(index.data(HistoryModel::SubjectRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(detailFont);
    painter->setPen(m_theme.onSurfaceVariant);
    const QFontMetrics detailMetrics(detailFont);
    painter->drawText(QRect(textLeft, firstLine + subjectMetrics.height() + 4, textWidth, detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(index.data(HistoryModel::DetailRole).toString(), Qt::ElideRight, textWidth));

    // The row's button, drawn as the text buttons of the window are.
    const bool hover = m_canRollback && (option.state & QStyle::State_MouseOver)
        && button.contains(option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint());
    if (hover) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::alpha(m_theme.primary, 0.08));
        painter->drawRoundedRect(button, 16, 16);
    }
    QFont buttonFont = option.font;
    buttonFont.setWeight(QFont::DemiBold);
    painter->setFont(buttonFont);
    painter->setPen(m_canRollback ? m_theme.primary : Theme::alpha(m_theme.onSurface, 0.38));
    painter->drawText(button, Qt::AlignCenter, AppLanguage::localize(QStringLiteral("Откатить сюда")));

    painter->setPen(QPen(Theme::alpha(m_theme.outlineVariant, 0.7), 1));
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

bool HistoryDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease || !m_canRollback)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !buttonRect(option.rect, option.fontMetrics).contains(mouse->position().toPoint()))
        return false;
    m_rollback(index.row());
    return true;
}

} // namespace tarnwick
