#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace tarnwick {

// What a step will do, one plain sentence a line under a small caption ("Что произойдёт"), in the
// secondary colour. Hidden while there is nothing to say. The lines are the controller's Russian
// sentences, shown in the interface language.
class PreviewLines : public QWidget
{
public:
    // The lines are named objectName + "Line", the caption objectName + "Caption".
    PreviewLines(const QString &objectName, int width, QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    // "Считаю…" in place of the lines while they are worked out.
    void setPending();

private:
    void fill(const QStringList &lines);

    int m_width;
    QVBoxLayout *m_lines = nullptr;
};

} // namespace tarnwick
