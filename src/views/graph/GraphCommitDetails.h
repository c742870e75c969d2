#pragma once

#include "git/GitRecords.h"

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <functional>

namespace tarnwick {

struct Theme;

// One badge beside a commit: its label in small type, tinted and bordered with its colour.
class GraphTag : public QLabel
{
    Q_OBJECT

public:
    GraphTag(const QString &label, const QColor &colour, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    const QColor &colour() const { return m_colour; }

private:
    QString m_label;
    QColor m_colour;
};

// The text beside a commit's node: subject, short hash, author and date, and its badges. With
// `open`, the commit opens on a double click or Enter, and the keyboard can reach it.
class GraphCommitDetails : public QWidget
{
    Q_OBJECT

public:
    struct Badge {
        QString label; // Russian where it is the program's own, shown through the translation
        QColor colour;
        bool operator==(const Badge &) const = default;
    };

    GraphCommitDetails(const GitGraphRow &row, bool merge, bool branchPoint, const QStringList &deletedNames,
                       const Theme &theme, QWidget *parent = nullptr, std::function<void(const QString &hash)> open = {});

    // Git's decoration "(HEAD -> main, tag: 1.0)" as the labels "HEAD -> main" and "tag: 1.0".
    static QStringList refLabels(const QString &refs);
    // In order: merge, branch point, each deleted name, each ref.
    static QList<Badge> badges(const GitGraphRow &row, bool merge, bool branchPoint, const QStringList &deletedNames,
                               const Theme &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_hash;
    std::function<void(const QString &)> m_open;
    QColor m_focus;
};

} // namespace tarnwick
