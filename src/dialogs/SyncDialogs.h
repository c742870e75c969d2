#pragma once

#include "app/DialogHost.h"

#include <QDialog>

class QCheckBox;

namespace tarnwick {

struct Theme;

// A pull of a branch that has diverged from its upstream: merge or rebase, the way the user's
// configuration prefers focused and pressed by Enter, and whether to remember the choice.
class DivergedPullDialog : public QDialog
{
    Q_OBJECT

public:
    DivergedPullDialog(const DivergedPullRequest &request, const Theme &theme, QWidget *parent = nullptr);
    // The way of the button that closed the dialog; none when it was cancelled.
    std::optional<DivergedPullChoice> choice() const { return m_choice; }

private:
    void choose(PullWay way);

    QCheckBox *m_remember = nullptr;
    std::optional<DivergedPullChoice> m_choice;
};

// A commit on a detached HEAD, or a move away from commits that no branch or tag holds: a branch
// made here first (the default), or on anyway.
class DetachedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DetachedDialog(const DetachedRequest &request, QWidget *parent = nullptr);
    std::optional<DetachedChoice> choice() const { return m_choice; }

private:
    void choose(DetachedChoice choice);

    std::optional<DetachedChoice> m_choice;
};

} // namespace tarnwick
