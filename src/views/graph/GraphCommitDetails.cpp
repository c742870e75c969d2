/*
 * Builds one commit's entry beside the branch graph: its subject, a short hash with author and
 * date, and a horizontally scrolling row of coloured badges. badges gathers the badges in a fixed
 * order, using refLabels to split the ref decoration into single labels. When an open callback is
 * given, the entry accepts keyboard focus, draws a rounded outline while focused, and passes its
 * commit hash to the callback on Enter, Return or a left double click. Without a callback it is
 * display-only.
 */
#include "views/graph/GraphCommitDetails.h"

#include "l10n/AppLanguage.h"
#include "widgets/CommitText.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The badge row: no scroll bar in its 20 pixels, so the wheel scrolls it sideways.
class BadgeRow : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // The horizontal delta is used when present, otherwise the vertical one. Dividing by 4
        // turns a standard 120-unit notch into 30 scroll units. A notch toward the user (-120)
        // raises the value by 30, moving the strip forward.
        const QPoint delta = event->angleDelta();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.x() ? delta.x() : delta.y()) / 4);
        // The event is accepted so the enclosing scroll area does not scroll as well.
        event->accept();
    }
};

} // namespace

GraphTag::GraphTag(const QString &label, const QColor &colour, QWidget *parent)
    : QLabel(parent)
    , m_label(label)
    , m_colour(colour)
{
    setObjectName(QStringLiteral("graphTag"));
    setTextFormat(Qt::PlainText);
    // m_label keeps the unlocalized label, while the widget displays the localized text.
    setText(AppLanguage::localize(label));
    QFont font = this->font();
    font.setPointSizeF(7.5);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // Text and border use the badge colour and the background uses the same colour at 14% opacity.
    // HexArgb keeps the alpha channel in the string.
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 6px;"
                                 " padding: 0px 6px; }")
                      .arg(colour.name(QColor::HexArgb), Theme::alpha(colour, 0.14).name(QColor::HexArgb)));
}

QStringList GraphCommitDetails::refLabels(const QString &refs)
{
    // Parentheses are removed anywhere in the text, not only at the ends. For example, "(HEAD ->
    // main, tag: t)" yields "HEAD -> main" and "tag: t". Empty pieces are dropped, so an empty
    // refs string gives an empty list.
    QString text = refs;
    text.remove(u'(').remove(u')');
    QStringList labels;
    for (const QString &piece : text.split(u','))
        if (const QString label = piece.trimmed(); !label.isEmpty())
            labels.append(label);
    return labels;
}

QList<GraphCommitDetails::Badge> GraphCommitDetails::badges(const GitGraphRow &row, bool merge, bool branchPoint,
                                                            const QStringList &deletedNames, const Theme &theme)
{
    // Badge order is fixed: merge, branch point, each deleted branch (error colour), then refs
    // (primary colour).
    QList<Badge> result;
    if (merge)
        result.append({QStringLiteral("Слияние"), theme.tertiary});
    if (branchPoint)
        result.append({QStringLiteral("Ответвление"), theme.tertiary});
    for (const QString &name : deletedNames)
        result.append({QStringLiteral("Удалена: ") + name, theme.error});
    for (const QString &label : refLabels(row.refs))
        result.append({label, theme.primary});
    return result;
}

GraphCommitDetails::GraphCommitDetails(const GitGraphRow &row, bool merge, bool branchPoint,
                                       const QStringList &deletedNames, const Theme &theme, QWidget *parent,
                                       std::function<void(const QString &)> open)
    : QWidget(parent)
    , m_hash(row.hash)
    , m_open(std::move(open))
    , m_focus(theme.primary)
{
    // Focus, the accessible name and the description are set only for an openable entry, since
    // without a callback the keyboard has nothing to do.
    if (m_open) {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(row.subject);
        // The description joins the seven-character hash, author and commit day, then adds the
        // localized hint about opening the commit.
        setAccessibleDescription(row.hash.left(7) + QStringLiteral(" · ") + row.author + QStringLiteral(" · ") + commitDay(row.date)
                                 + QStringLiteral(". ")
                                 + AppLanguage::localize(QStringLiteral("Enter или двойной щелчок показывают изменения коммита.")));
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(3);
    // This stretch and the final one centre the rows vertically within the entry's height.
    column->addStretch(1);
    LocalizedText *subject = makeText(row.subject, QString(), 0, QFont::DemiBold);
    subject->setObjectName(QStringLiteral("graphSubject"));
    subject->setElideMode(Qt::ElideRight);
    column->addWidget(subject);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    auto *hash = new QLabel(row.hash.left(7), this);
    hash->setObjectName(QStringLiteral("graphHash"));
    hash->setFont(monospaceFont(8.5));
    hash->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primary.name()));
    second->addWidget(hash);
    // Author and date: commitDetailLine without its leading hash.
    const GitCommit commit{QString(), row.subject, row.author, row.date};
    // The commit is built with an empty hash, and mid(3) assumes the resulting line starts with
    // exactly three characters to drop before the author.
    LocalizedText *detail = makeText(commitDetailLine(commit).mid(3), QStringLiteral("secondary"), 8.5);
    detail->setObjectName(QStringLiteral("graphDetail"));
    detail->setElideMode(Qt::ElideRight);
    second->addWidget(detail, 1);
    column->addLayout(second);

    const QList<Badge> shown = badges(row, merge, branchPoint, deletedNames, theme);
    // With no badges no scroll area is created, so the entry has just two text rows.
    if (!shown.isEmpty()) {
        auto *scroll = new BadgeRow(this);
        scroll->setObjectName(QStringLiteral("graphBadges"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Both scroll bars are off in this fixed 20-pixel strip, so overflowing badges are reached
        // only through BadgeRow's wheel handling.
        scroll->setFixedHeight(20);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With a resizable widget the strip is at least as wide as the viewport. The trailing
        // stretch then keeps the badges packed to the left.
        scroll->setWidgetResizable(true);
        auto *strip = new QWidget;
        strip->setObjectName(QStringLiteral("scrollContent"));
        auto *tags = new QHBoxLayout(strip);
        tags->setContentsMargins(0, 0, 0, 0);
        tags->setSpacing(6);
        for (const Badge &badge : shown)
            tags->addWidget(new GraphTag(badge.label, badge.colour, strip));
        tags->addStretch(1);
        scroll->setWidget(strip);
        column->addWidget(scroll);
    }
    column->addStretch(1);
}

void GraphCommitDetails::paintEvent(QPaintEvent *)
{
    // Nothing is painted unless the entry has focus, so the focus outline is the only custom
    // drawing.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_focus, 1.5));
    // The rect is inset by 0.75 at top and bottom and 1.75 on the right so the 1.5-pixel pen stays
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(-0.25, 0.75, -1.75, -0.75), 8, 8);
}

void GraphCommitDetails::keyPressEvent(QKeyEvent *event)
{
    // Without a callback, or for other keys, the event goes to QWidget, which ignores it so the
    // parent can handle it.
    if (m_open && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_open(m_hash);
        return;
    }
    QWidget::keyPressEvent(event);
}

void GraphCommitDetails::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double click opens the commit; other buttons fall through to the base handler.
    if (m_open && event->button() == Qt::LeftButton) {
        m_open(m_hash);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace tarnwick
