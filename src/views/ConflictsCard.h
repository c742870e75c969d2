#pragma once

#include "git/GitRecords.h"

#include <QFrame>
#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
struct Theme;

// The conflicted files of an unfinished merge, rebase, cherry-pick or revert, apart from the other
// changes, each with its choices; and the operation's own abort and finish. Shown only while git
// waits in the middle of such an operation.
class ConflictsCard : public QFrame
{
public:
    struct Actions {
        std::function<void(const GitChange &, bool mine)> keepSide;
        std::function<void(const GitChange &)> resolveInView;
        std::function<void(const GitChange &)> openInEditor;
        std::function<void(QObject *context, const GitChange &)> markResolved;
        std::function<void(QObject *context)> abort;
        std::function<void()> finish;
    };

    explicit ConflictsCard(Actions actions, QWidget *parent = nullptr);
    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const Theme &theme);
    // What happened to the file on each side, in a few words ("изменён у вас и у них"). The status
    // letters are git's ours and theirs, which a rebase turns round.
    static QString conflictKind(const GitChange &change, bool mineIsGitTheirs);
    // A side by its branch or commit, for a tooltip: "Моя версия (feature)"; empty when unnamed.
    static QString sideTip(bool mine, const ConflictSides &sides);

private:
    void rebuild(const RepositorySnapshot &snapshot);

    Actions m_actions;
    std::shared_ptr<const RepositorySnapshot> m_shown;
    bool m_english = false;
    LocalizedText *m_hint = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_abort = nullptr;
    QPushButton *m_finish = nullptr;
    QList<QPushButton *> m_fileButtons;
};

// A line over the changes when the user comes back to a branch where they left changes, with the
// button that brings them back.
class LeftChangesBar : public QFrame
{
public:
    explicit LeftChangesBar(std::function<void()> restore, QWidget *parent = nullptr);
    void render(const RepositorySnapshot &snapshot, bool busy);

private:
    QPushButton *m_restore = nullptr;
};

} // namespace tarnwick
