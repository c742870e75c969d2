#pragma once

#include "git/GitRecords.h"

#include <QFrame>
#include <functional>
#include <memory>

class QPushButton;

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

private:
    void rebuild(const RepositorySnapshot &snapshot, const Theme &theme);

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
    QList<QWidget *> m_busyControls; // the chips' controls that change the repository
};

} // namespace tarnwick
