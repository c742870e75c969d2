/*
 * Draws a 14-pixel spinner. A looping animation counts from 0 to 360 every 900 ms while the widget
 * is shown, each new value schedules a repaint, and paintEvent draws a three-quarter arc rotated
 * by the current value in m_colour.
 */
#include "widgets/ProgressRing.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tarnwick {

ProgressRing::ProgressRing(QWidget *parent)
    : QWidget(parent)
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("statusProgress"));
    setFixedSize(14, 14);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    // A loop count of -1 repeats until hideEvent stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const int angle = m_spin->currentValue().toInt();
    // QPainter angles are sixteenths of a degree counted anticlockwise, so the negated value turns
    // the arc clockwise. The 1.5 inset keeps the 1.8-wide pen inside 14 px: 1.5 + 11 + 1.5.
    painter.drawArc(QRectF(1.5, 1.5, 11, 11), -angle * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    // The animation stops while the widget is hidden, so no repaints are requested for an
    // invisible widget.
    m_spin->stop();
    QWidget::hideEvent(event);
}

} // namespace tarnwick
