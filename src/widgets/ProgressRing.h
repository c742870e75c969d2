#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace tarnwick {

// A small circular progress indicator: a turning arc.
class ProgressRing : public QWidget
{
public:
    explicit ProgressRing(QWidget *parent = nullptr);
    void setColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_spin = nullptr;
    QColor m_colour;
};

} // namespace tarnwick
