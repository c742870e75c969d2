#pragma once

#include "git/GitRecords.h"

#include <QFrame>
#include <functional>
#include <memory>

class QPushButton;
class QToolButton;

namespace tarnwick {

class FlowLayout;
class LocalizedText;
struct Theme;

// The local branches as chips (tap to switch, × to delete) and the remotes, with merge, create
// and graph actions. While an operation runs only "Граф" stays usable.
class BranchesCard : public QFrame
{
public:
    struct Actions {
        std::function<void()> create;
        std::function<void()> merge;
        std::function<void(const QString &)> switchTo;
        std::function<void(QObject *context, const QString &)> remove;
        std::function<void(QObject *context)> graph;
    };

    explicit BranchesCard(Actions actions, QWidget *parent = nullptr);
    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const Theme &theme);
    // Remote-tracking branches with no local branch of their name, as chips that switch to them
    // (the local branch that tracks one is made then).
    void showRemoteBranches(const QStringList &names, bool busy);
    static constexpr int remoteChipLimit = 30;

    // Chips made at once when the list is drawn anew (the card starts below the fold of a new
    // window); the rest follow in batches of `chipBatch`, the first of them after the window's
    // pending repaint, so hundreds of branches never hold up the first frame.
    static constexpr int firstChipBatch = 12;
    static constexpr int chipBatch = 40;

private:
    void rebuild(const RepositorySnapshot &snapshot, const Theme &theme);
    void reuseChips(QList<GitBranch> local);
    void addBranchChips(int count);
    void addBranchChip(const GitBranch &branch);
    void showBranch(int index, const GitBranch &branch);

    Actions m_actions;
    std::shared_ptr<const RepositorySnapshot> m_shown;
    const Theme *m_theme = nullptr;
    bool m_english = false; // the chips' tooltips are in this language
    QPushButton *m_merge = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_graph = nullptr;
    QWidget *m_branchChips = nullptr;
    FlowLayout *m_branchFlow = nullptr;
    LocalizedText *m_none = nullptr;
    QWidget *m_remoteChips = nullptr;
    FlowLayout *m_remoteFlow = nullptr;
    struct Chip {
        QFrame *frame;
        QPushButton *name;
        QToolButton *remove;
    };
    QList<Chip> m_chips; // in the order of m_localBranches; the first m_chipsMade of them
    QList<GitBranch> m_localBranches; // what the chips show, or are about to
    QStringList m_remotes;
    QWidget *m_remoteBranchChips = nullptr;
    FlowLayout *m_remoteBranchFlow = nullptr;
    QStringList m_remoteBranches; // what its chips show
    QList<QPushButton *> m_remoteBranchButtons;
    int m_chipsMade = 0;
    quint64 m_chipGeneration = 0; // a later rebuild drops the batches still queued for an earlier one
    bool m_busy = false;
};

} // namespace tarnwick
