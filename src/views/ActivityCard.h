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

// The four most recent commits, and "Ещё…" for the whole history when there are more. A commit
// opens its view with a double click, Enter on its row, or its "Показать изменения".
class ActivityCard : public QFrame
{
public:
    struct Actions {
        std::function<void(QObject *context)> history;
        // "Показать изменения": the commit's view, over the context.
        std::function<void(QObject *context, const QString &hash)> openCommit = {};
    };

    static constexpr int shownCommits = 4;

    explicit ActivityCard(Actions actions, QWidget *parent = nullptr);
    void render(const std::shared_ptr<const RepositorySnapshot> &snapshot, const Theme &theme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(QObject *row);

    Actions m_actions;
    std::shared_ptr<const RepositorySnapshot> m_shown;
    const Theme *m_theme = nullptr;
    QPushButton *m_more = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    LocalizedText *m_none = nullptr;
};

} // namespace tarnwick
