/*
 * Draws each row of the changes list and turns clicks, keyboard activations and menu discards on a
 * row into the Actions callbacks. Painting reads the path, status and staged flag from
 * ChangesModel roles. It lays the row out from both ends: the check box at the left, the eye icon
 * at the right, the status left of the eye, and the path in whatever remains. setTheme must be
 * called before anything is painted, and setBusy dims every row and makes activate and discard
 * ignore input.
 */
#include "views/ChangesDelegate.h"
#include "views/ChangesModel.h"

#include "l10n/AppLanguage.h"
#include "widgets/Icons.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace tarnwick {
namespace {

// An 18×18 square whose right edge sits 10 px inside the row (right − 28 + 18), centred
// vertically.
QRect eyeRect(const QRect &row)
{
    return QRect(row.right() - 28, row.center().y() - 9, 18, 18);
}

} // namespace

ChangesDelegate::ChangesDelegate(Actions actions, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_actions(std::move(actions))
{
}

// A 16×16 square 8 px from the row's left edge, centred vertically; the hit test and the tooltip
// use this same square, widened.
QRect ChangesDelegate::checkBoxRect(const QRect &row)
{
    return QRect(row.left() + 8, row.center().y() - 8, 16, 16);
}

QSize ChangesDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every row is rowHeight tall; the width is only a minimum hint, because the list stretches
    // rows to its own width.
    return QSize(200, rowHeight);
}

void ChangesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without a theme no colours are known, so the row stays blank.
    if (!m_theme)
        return;
    const Theme &theme = *m_theme;
    const QRect row = option.rect;
    const bool staged = index.data(ChangesModel::StagedRole).toBool();
    // Used as the alpha of every colour in the row, so a busy card greys out all rows at once.
    const double enabled = m_busy ? 0.38 : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The tap target: everything right of the check box, highlighted under the pointer.
    const QRect target = row.adjusted(34, 2, -2, -2);
    // No hover highlight while busy, since clicks are ignored then.
    if (!m_busy && (option.state & QStyle::State_MouseOver)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::alpha(theme.onSurface, 0.06));
        painter->drawRoundedRect(target, 8, 8);
    }

    // The keyboard's place in the list.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme.primary, 1.5));
        painter->setBrush(Qt::NoBrush);
        // Inset by half the pen width so the 1.5 px outline is not clipped at the row's edge.
        painter->drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }

    // The half-pixel inset puts the outline on pixel centres, which keeps the border crisp.
    const QRectF box = QRectF(checkBoxRect(row)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (staged) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::alpha(theme.primary, enabled));
        painter->drawRoundedRect(box, 4, 4);
        QPen tick(Theme::alpha(theme.onPrimary, enabled), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(tick);
        // Three points: from the left middle down to near the bottom, then up to the top right,
        // forming the tick inside the filled box.
        QPainterPath mark;
        mark.moveTo(box.left() + 3.5, box.center().y() + 0.5);
        mark.lineTo(box.left() + 6.5, box.bottom() - 4);
        mark.lineTo(box.right() - 3.5, box.top() + 4.5);
        painter->drawPath(mark);
    } else {
        painter->setPen(QPen(Theme::alpha(theme.onSurfaceVariant, enabled), 1.6));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 4, 4);
    }

    const QString status = index.data(ChangesModel::StatusRole).toString();
    QFont statusFont = option.font;
    statusFont.setPointSizeF(option.font.pointSizeF() * 0.85);
    const int statusWidth = QFontMetrics(statusFont).horizontalAdvance(status);
    const QRect eye = eyeRect(row);
    // Example: with the row's right edge at 299, the eye's left edge is 271, so a status 20 px
    // wide spans 241 to 261.
    const QRect statusRect(eye.left() - 10 - statusWidth, row.top(), statusWidth, row.height());
    const QFont font = monospaceFont(option.font.pointSizeF() * 0.9);
    // Continuing the example with the row's left edge at 0: the path runs from 36 to 12 px before
    // the status, giving 241 − 12 − 36 = 193 px.
    const QRect pathRect(row.left() + 36, row.top(), statusRect.left() - 12 - (row.left() + 36), row.height());
    painter->setFont(font);
    painter->setPen(Theme::alpha(theme.onSurface, enabled));
    painter->drawText(pathRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideMiddle, pathRect.width()));
    painter->setFont(statusFont);
    painter->setPen(Theme::alpha(theme.onSurfaceVariant, enabled));
    painter->drawText(statusRect, Qt::AlignVCenter | Qt::AlignRight, status);
    painter->drawPixmap(eye, icons::pixmap(Icon::Visibility, Theme::alpha(theme.onSurfaceVariant, enabled), 18,
                                           painter->device()->devicePixelRatioF()));
    painter->restore();
}

void ChangesDelegate::activate(const QModelIndex &index, bool onCheckBox)
{
    if (m_busy || !index.isValid())
        return;
    const auto *model = static_cast<const ChangesModel *>(index.model());
    // The cast assumes the list's model is a ChangesModel; value returns a default change for a
    // row outside the list.
    const GitChange change = model->changes().value(index.row());
    if (onCheckBox) {
        // Asks for the opposite of the current staged flag, so each activation flips it.
        if (m_actions.toggleStage)
            m_actions.toggleStage(change, !change.staged());
    } else if (m_actions.showDiff) {
        m_actions.showDiff(change);
    }
}

void ChangesDelegate::discard(const QModelIndex &index)
{
    if (m_busy || !index.isValid() || !m_actions.discard)
        return;
    const auto *model = static_cast<const ChangesModel *>(index.model());
    m_actions.discard(model->changes().value(index.row()));
}

bool ChangesDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Acts on the release rather than the press; every other event is left to the view.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The check box keeps a generous margin so a near miss does not open the diff instead.
    activate(index, checkBoxRect(option.rect).adjusted(-6, -8, 6, 8).contains(mouse->position().toPoint()));
    // Returning true marks the release as handled, so the base delegate does not also process it.
    return true;
}

bool ChangesDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // Uses the same widened area as the click test, so the tip appears exactly where a click
    // stages the file.
    if (event->type() == QEvent::ToolTip && checkBoxRect(option.rect).adjusted(-6, -8, 6, 8).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), AppLanguage::localize(QStringLiteral("Включить файл в коммит")), view);
        return true;
    }
    // Elsewhere the base delegate shows the ToolTipRole text, which ChangesModel answers with the
    // path.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tarnwick
