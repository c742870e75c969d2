#pragma once

#include <QFrame>
#include <QWidget>

#include "widgets/ProgressRing.h"

class QLabel;

namespace tarnwick {

class LocalizedText;
struct Theme;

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
