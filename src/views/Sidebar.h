#pragma once

#include "git/GitRecords.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
class NavTile;
struct Theme;

// The fixed column at the left: logo, workspace entries, recent repositories, the current
// project, settings and the version line.
class Sidebar : public QWidget
{
public:
    struct Actions {
        std::function<void()> settings;
        std::function<void()> clone;
        std::function<void()> search;
        std::function<void()> chooseFolder;
        std::function<void(const QString &)> openRecent;
    };

    static constexpr int fixedWidth = 248;

    explicit Sidebar(Actions actions, QWidget *parent = nullptr);

    void render(bool english, const std::shared_ptr<const RepositorySnapshot> &snapshot,
                const QStringList &recentRepositories, const Theme &theme);

    // The label of a recent entry: the last non-empty folder name, '\' and '/' alike.
    static QString repositoryName(const QString &path);

private:
    // The logo and the product's name.
    QHBoxLayout *makeHeader();
    void addWorkspace(QVBoxLayout *items, QWidget *list);
    void addRecent(QVBoxLayout *items);
    void addCurrentProject(QVBoxLayout *items, QWidget *list);
    // A line of the current project's box: its icon, then `label`.
    QHBoxLayout *makeProjectLine(QWidget *box, LocalizedText *&label, const QString &objectName, bool bold);
    // Settings and the version line, below the scrolling part.
    void addFooter(QVBoxLayout *column);
    void rebuildRecent(const QStringList &recent, const QString &openPath, const Theme &theme);

    Actions m_actions;
    QLabel *m_logo = nullptr;
    NavTile *m_repository = nullptr;
    NavTile *m_clone = nullptr;
    NavTile *m_search = nullptr;
    NavTile *m_settings = nullptr;
    QVBoxLayout *m_recentLayout = nullptr;
    LocalizedText *m_recentEmpty = nullptr;
    QList<NavTile *> m_recentTiles;
    QStringList m_shownRecent;
    QWidget *m_projectBox = nullptr;
    LocalizedText *m_noProject = nullptr;
    LocalizedText *m_projectName = nullptr;
    LocalizedText *m_projectBranch = nullptr;
    LocalizedText *m_projectCounts = nullptr;
    QList<QLabel *> m_projectIcons;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
