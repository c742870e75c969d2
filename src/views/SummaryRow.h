#pragma once

#include "git/GitRecords.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace tarnwick {

class LocalizedText;
struct Theme;

// Three cards (current branch, working tree, synchronisation) and the pull, push and new-branch
// buttons under them.
class SummaryRow : public QWidget
{
public:
    struct Actions {
        std::function<void()> pull;
        std::function<void()> push;
        std::function<void()> newBranch;
    };

    explicit SummaryRow(Actions actions, QWidget *parent = nullptr);
    void render(const RepositorySnapshot &snapshot, bool busy, const Theme &theme);

    // "Чисто", or the number of changed files; the counters against the upstream, or "Нет upstream".
    static QString workingTreeText(const RepositorySnapshot &snapshot);
    static QString syncText(const RepositorySnapshot &snapshot);

private:
    struct Tile {
        QLabel *icon;
        LocalizedText *value;
    };
    Tile addTile(const QString &objectName, const QString &caption);

    Actions m_actions;
    QList<Tile> m_tiles;
    QPushButton *m_pull = nullptr;
    QPushButton *m_push = nullptr;
    QPushButton *m_newBranch = nullptr;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
