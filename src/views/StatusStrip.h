#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace tarnwick {

class LocalizedText;
struct Theme;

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

// The outcome of the last operation: a band in the error or the primary tint, with a progress
// ring while busy, and the text selectable so it can be copied.
class StatusStrip : public QFrame
{
public:
    explicit StatusStrip(QWidget *parent = nullptr);
    void render(bool busy, const QString &status, bool statusIsError, const Theme &theme);

private:
    ProgressRing *m_ring = nullptr;
    QLabel *m_icon = nullptr;
    LocalizedText *m_text = nullptr;
};

} // namespace tarnwick
