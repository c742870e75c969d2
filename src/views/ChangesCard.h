#pragma once

#include "git/GitRecords.h"

#include <QFrame>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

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
    };

    static constexpr int visibleRows = 9;

    explicit ChangesCard(Actions actions, QWidget *parent = nullptr);
    ~ChangesCard() override;

    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const QString &commitMessage,
                const Theme &theme);

    QListView *list() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Actions m_actions;
    std::unique_ptr<ChangesModel> m_model;
    ChangesDelegate *m_delegate = nullptr;
    std::shared_ptr<const RepositorySnapshot> m_shown;
    QPushButton *m_stageAll = nullptr;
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
