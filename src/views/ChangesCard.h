#pragma once

#include "git/GitRecords.h"

#include <QFrame>
#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class ChangesDelegate;
class ChangesModel;
class LocalizedText;
struct Theme;

// The working tree on the dashboard: every changed file with a staging check box, the staged
// count, the commit message field and the commit button.
class ChangesCard : public QFrame
{
public:
    struct Actions {
        std::function<void()> stageAll;
        std::function<void()> unstageAll;
        std::function<void(const GitChange &, bool)> toggleStage;
        std::function<void(const GitChange &)> showDiff;
        std::function<void()> commit;
        std::function<void(const QString &)> setCommitMessage;
        // Discards the given changes (every change when empty), asked first over the context.
        std::function<void(QObject *context, const QList<GitChange> &)> discard;
        std::function<void()> showDiscarded;
        std::function<void()> amendLastCommit;
        std::function<void()> undoLastCommit;
        // "История файла" and "Кто менял строки" of a changed file, over the context.
        std::function<void(QObject *context, const GitChange &)> fileHistory = {};
        std::function<void(QObject *context, const GitChange &)> blame = {};
    };

    static constexpr int visibleRows = 9;

    explicit ChangesCard(Actions actions, QWidget *parent = nullptr);
    ~ChangesCard() override;

    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const QString &commitMessage,
                const Theme &theme);

    QListView *list() const { return m_list; }

    // The changes the discard button throws away: the ticked files, or every file when none is.
    static QList<GitChange> discardTarget(const QList<GitChange> &changes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *makeHeader();
    // What the card shows when nothing has changed.
    QWidget *makeCleanState();
    // What it shows otherwise: the files, the staged count and the commit box.
    QWidget *makeFilled();
    QListView *makeFileList();
    QHBoxLayout *makeCounterRow();
    void addCommitBox(QVBoxLayout *filled);
    QWidget *makeRecoveryRow();
    void applyTheme(const Theme &theme);
    // The snapshot's files but the conflicted, the current row kept on the same file.
    void showChanges(const std::shared_ptr<const RepositorySnapshot> &snapshot);

    Actions m_actions;
    std::unique_ptr<ChangesModel> m_model;
    ChangesDelegate *m_delegate = nullptr;
    std::shared_ptr<const RepositorySnapshot> m_shown;
    QPushButton *m_stageAll = nullptr;
    QPushButton *m_discard = nullptr;
    QPushButton *m_showDiscarded = nullptr;
    QPushButton *m_amend = nullptr;
    QPushButton *m_undoCommit = nullptr;
    QList<GitChange> m_changes; // the snapshot's changes but the conflicted, shown on their own card
    QWidget *m_cleanState = nullptr;
    QLabel *m_cleanIcon = nullptr;
    QWidget *m_filled = nullptr;
    QListView *m_list = nullptr;
    LocalizedText *m_counter = nullptr;
    QPushButton *m_unstageAll = nullptr;
    QLineEdit *m_message = nullptr;
    QPushButton *m_commit = nullptr;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
