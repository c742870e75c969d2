#pragma once

#include "widgets/Icons.h"

#include <QPushButton>

namespace tarnwick {

struct Theme;

// One navigation entry: icon and label in a single tap target. It is never disabled; the
// controller refuses what it cannot do while it is busy.
class NavTile : public QPushButton
{
public:
    NavTile(Icon icon, const QString &objectName, QWidget *parent = nullptr);

    // `label` is shown as given (callers translate it); `toolTip` likewise.
    void render(const QString &label, bool selected, const Theme &theme, const QString &toolTip = QString());
    bool selected() const { return m_selected; }
    const QString &label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showElided();
    QString m_label;
    Icon m_icon;
    bool m_selected = false;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
