/*
 * Declares the tags card: its two callbacks, the chip limit, and the state render keeps to decide
 * whether the chips need rebuilding.
 */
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

// The newest version tags as chips, with create and publish actions.
class TagsCard : public QFrame
{
public:
    struct Actions {
        std::function<void()> create;
        std::function<void()> publish;
    };

    // The most chips drawn; any further tags are only counted in the line under them.
    static constexpr int shownTags = 12;

    explicit TagsCard(Actions actions, QWidget *parent = nullptr);
    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const Theme &theme);

private:
    Actions m_actions;
    QList<GitTag> m_shownTags; // what the chips show
    // Compared by address to notice a theme change.
    const Theme *m_theme = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_publish = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_flow = nullptr;
    LocalizedText *m_none = nullptr;
    LocalizedText *m_more = nullptr;
};

} // namespace tarnwick
