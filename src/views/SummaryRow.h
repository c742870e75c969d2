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
        std::function<void()> createBranchHere; // on a detached HEAD
    };

    explicit SummaryRow(Actions actions, QWidget *parent = nullptr);
    void render(const RepositorySnapshot &snapshot, bool busy, const Theme &theme);
    // What a pull and a push would do, under the buttons and as their descriptions.
    void showPreview(const QStringList &pull, const QStringList &push);

    // "Чисто", or the number of changed files; the counters against the upstream, or "Нет upstream".
    static QString workingTreeText(const RepositorySnapshot &snapshot);
    static QString syncText(const RepositorySnapshot &snapshot);
    // One plain sentence for a state that needs the user's attention: not on a branch, or the
    // branch and its upstream diverged; empty otherwise.
    static QString stateSentence(const RepositorySnapshot &snapshot);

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
    QWidget *m_stateRow = nullptr;
    LocalizedText *m_state = nullptr;
    QPushButton *m_createHere = nullptr;
    LocalizedText *m_preview = nullptr;
    int m_ahead = 0;
    int m_behind = 0;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
