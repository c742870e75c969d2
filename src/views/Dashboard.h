#pragma once

#include "app/OperationSlot.h"
#include "git/GitRecords.h"
#include "views/ActivityCard.h"
#include "views/BranchesCard.h"
#include "views/ChangesCard.h"
#include "views/ConflictsCard.h"
#include "views/TagsCard.h"

#include <QWidget>
#include <functional>
#include <memory>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
class StatusStrip;
class SummaryRow;
struct Theme;

// The main area once a repository is open: header, summary row, status strip and the cards, on
// one scrolling page. An action left empty has no operation behind it yet, and its button stays
// disabled.
class Dashboard : public QWidget
{
public:
    struct Actions {
        std::function<void()> refresh;
        std::function<void()> clone;
        std::function<void()> graph;
        std::function<void()> newBranch;
        std::function<void()> fetch;
        std::function<void()> pull;
        std::function<void()> push;
        std::function<void()> cancel; // stops the running clone
        std::function<void()> undo;   // takes the last action back
        std::function<void()> journal; // "Журнал действий"
        std::function<void()> followUp; // the next step the status line offers
        std::function<void()> restoreLeftChanges;
        ConflictsCard::Actions conflicts;
        ChangesCard::Actions changes;
        BranchesCard::Actions branches;
        TagsCard::Actions tags;
        ActivityCard::Actions activity;
    };

    static constexpr int maximumContentWidth = 1380;
    static constexpr int wideBreakpoint = 1050;
    static constexpr int cardsSideBySideWidth = 850;

    explicit Dashboard(Actions actions, QWidget *parent = nullptr);
    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const QString &status,
                bool statusIsError, const QString &commitMessage, const Theme &theme);
    // The running operation's percentage and the stop it offers, in the status strip.
    void showProgress(std::optional<int> percent, OperationSlot::StopOffer stop);
    // The undo of the last action, named by `label` (empty: none), in the status strip.
    void showUndo(const QString &label);
    // The next step the status line offers (empty: none).
    void showFollowUp(const QString &label);
    // What a pull and a push would do now, in plain lines (empty while not known).
    void showSyncPreview(const QStringList &pull, const QStringList &push);
    ConflictsCard *conflictsCard() const { return m_conflicts; }
    // Background work that has taken a while (the commit-graph write), in the status strip.
    void showNote(const QString &note);
    ChangesCard *changesCard() const { return m_changes; }
    BranchesCard *branchesCard() const { return m_branches; }
    TagsCard *tagsCard() const { return m_tags; }
    ActivityCard *activityCard() const { return m_activity; }

    // Where later cards go: the changes and activity cards share one row when there is room.
    QWidget *changesSlot() const { return m_changesSlot; }
    QWidget *activitySlot() const { return m_activitySlot; }
    QWidget *branchesSlot() const { return m_branchesSlot; }
    QWidget *tagsSlot() const { return m_tagsSlot; }
    bool cardsSideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The scrolling page, its content centred and no wider than maximumContentWidth.
    QScrollArea *makePage();
    // The repository's name and path, and the buttons beside them.
    QHBoxLayout *makeHeader();
    // The unfinished operation, the summary, the status strip, the changes left elsewhere, the conflicts.
    void addStateRows();
    void addCards();
    void updateLayout();

    Actions m_actions;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    LocalizedText *m_name = nullptr;
    LocalizedText *m_path = nullptr;
    QToolButton *m_graph = nullptr;
    QToolButton *m_newBranch = nullptr;
    QToolButton *m_clone = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_fetch = nullptr;
    SummaryRow *m_summary = nullptr;
    LocalizedText *m_unfinished = nullptr; // a merge, rebase, cherry-pick or revert git stopped in
    std::shared_ptr<const RepositorySnapshot> m_noteFor; // the snapshot the note was made for
    StatusStrip *m_strip = nullptr;
    LeftChangesBar *m_left = nullptr;
    ConflictsCard *m_conflicts = nullptr;
    QBoxLayout *m_cardRow = nullptr;
    QWidget *m_changesSlot = nullptr;
    ChangesCard *m_changes = nullptr;
    BranchesCard *m_branches = nullptr;
    TagsCard *m_tags = nullptr;
    ActivityCard *m_activity = nullptr;
    QWidget *m_activitySlot = nullptr;
    QWidget *m_branchesSlot = nullptr;
    QWidget *m_tagsSlot = nullptr;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
