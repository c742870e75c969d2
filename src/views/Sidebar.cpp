/*
 * A fixed-width column. At the top are the logo and product name. A scrolling list holds the
 * workspace entries, the recent repositories and the current project box. The settings entry and
 * the version line sit at the bottom. render relabels every entry on each call. It rebuilds the
 * recent tiles only when the list itself changes, and it shows either the project box or the hint
 * to open one.
 */
#include "views/Sidebar.h"

#include "widgets/Shortcuts.h"

#include "l10n/AppLanguage.h"
#include "l10n/Plural.h"
#include "platform/ProductVersion.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "views/NavTile.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

LocalizedText *sectionLabel(const QString &source, const QString &objectName)
{
    LocalizedText *label = makeText(source, QStringLiteral("section"), 7.5, QFont::Bold);
    label->setObjectName(objectName);
    QFont font = label->font();
    // Extra letter spacing for the small upper-case section headings.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    label->setFont(font);
    label->setContentsMargins(12, 14, 0, 4);
    return label;
}

// Draws the bundled logo into a pixmap sized for the screen's pixel ratio, clipped to a rounded
// square with a 10 px radius. Example: size 38 at ratio 2 gives a 76×76 pixel buffer that is drawn
// as 38×38.
QPixmap roundedLogo(int size)
{
    const QPixmap source(QStringLiteral(":/assets/tarnwick-logo-128.png"));
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap result(QSize(size, size) * ratio);
    result.setDevicePixelRatio(ratio);
    // Corners outside the clip are left transparent, rather than holding uninitialised pixels.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 10, 10);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, size, size), source);
    return result;
}

QLabel *iconLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(16, 16);
    return label;
}

} // namespace

// Takes the last non-empty segment, treating backslashes as slashes. Example: "C:\work\app\" gives
// "app". A path with no segments, such as "/" or "", is returned unchanged.
QString Sidebar::repositoryName(const QString &path)
{
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    const QStringList parts = normalized.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

Sidebar::Sidebar(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(fixedWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 18, 14, 12);
    column->setSpacing(0);
    column->addLayout(makeHeader());

    // The scroll area and the widget inside it; the entries go into the list's layout.
    const auto [scroll, list] = makeScrollPage(QStringLiteral("sidebarScroll"), this);
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(2);
    addWorkspace(items, list);
    addRecent(items);
    addCurrentProject(items, list);
    items->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    addFooter(column);
}

QHBoxLayout *Sidebar::makeHeader()
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 0, 10);
    header->setSpacing(12);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("sidebarLogo"));
    m_logo->setFixedSize(38, 38);
    m_logo->setPixmap(roundedLogo(38));
    m_logo->setAccessibleName(QStringLiteral("Tarnwick"));
    header->addWidget(m_logo);
    LocalizedText *product = makeText(QStringLiteral("Tarnwick"), QString(), 16, QFont::Black);
    product->setObjectName(QStringLiteral("sidebarProductName"));
    header->addWidget(product, 1);
    return header;
}

void Sidebar::addWorkspace(QVBoxLayout *items, QWidget *list)
{
    items->addWidget(sectionLabel(QStringLiteral("РАБОЧЕЕ ПРОСТРАНСТВО"), QStringLiteral("workspaceSection")));
    m_repository = new NavTile(Icon::FolderOpen, QStringLiteral("navRepository"), list);
    m_clone = new NavTile(Icon::Download, QStringLiteral("navClone"), list);
    m_search = new NavTile(Icon::TravelExplore, QStringLiteral("navSearch"), list);
    // An entry whose dialog does not exist yet does nothing: entries are never disabled.
    connectAction(m_repository, m_actions.chooseFolder);
    connectAction(m_clone, m_actions.clone);
    connectAction(m_search, m_actions.search);
    items->addWidget(m_repository);
    items->addWidget(m_clone);
    items->addWidget(m_search);
}

void Sidebar::addRecent(QVBoxLayout *items)
{
    items->addWidget(sectionLabel(QStringLiteral("НЕДАВНИЕ РЕПОЗИТОРИИ"), QStringLiteral("recentSection")));
    // A nested layout: the empty note comes first, and recent tiles are appended after it, so it
    // stays above them.
    m_recentLayout = new QVBoxLayout;
    m_recentLayout->setSpacing(2);
    m_recentLayout->setContentsMargins(0, 0, 0, 0);
    m_recentEmpty = makeText(QStringLiteral("Здесь появятся недавно открытые проекты."), QStringLiteral("secondary"), 9);
    m_recentEmpty->setObjectName(QStringLiteral("recentEmpty"));
    m_recentEmpty->setWordWrap(true);
    m_recentEmpty->setContentsMargins(12, 4, 8, 4);
    m_recentLayout->addWidget(m_recentEmpty);
    items->addLayout(m_recentLayout);
}

void Sidebar::addCurrentProject(QVBoxLayout *items, QWidget *list)
{
    items->addWidget(sectionLabel(QStringLiteral("ТЕКУЩИЙ ПРОЕКТ"), QStringLiteral("projectSection")));
    m_noProject = makeText(QStringLiteral("Открой папку проекта или клонируй репозиторий."), QStringLiteral("secondary"), 9);
    m_noProject->setObjectName(QStringLiteral("noProject"));
    m_noProject->setWordWrap(true);
    m_noProject->setContentsMargins(12, 4, 8, 4);
    items->addWidget(m_noProject);

    auto *box = new QFrame(list);
    box->setObjectName(QStringLiteral("currentProject"));
    box->setProperty("tint", QStringLiteral("primary"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->setSpacing(6);
    // Each line appends its icon to m_projectIcons, so the name icon is index 0 and the branch
    // icon is index 1; render relies on that order.
    boxLayout->addLayout(makeProjectLine(box, m_projectName, QStringLiteral("currentProjectName"), true));
    boxLayout->addLayout(makeProjectLine(box, m_projectBranch, QStringLiteral("currentProjectBranch"), false));
    m_projectCounts = makeText(QString(), QStringLiteral("secondary"), 9);
    m_projectCounts->setObjectName(QStringLiteral("currentProjectCounts"));
    m_projectCounts->setContentsMargins(24, 0, 0, 0);
    boxLayout->addWidget(m_projectCounts);
    m_projectBox = box;
    items->addWidget(box);
}

QHBoxLayout *Sidebar::makeProjectLine(QWidget *box, LocalizedText *&label, const QString &objectName, bool bold)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *icon = iconLabel(box);
    m_projectIcons.append(icon);
    row->addWidget(icon);
    label = makeText(QString(), bold ? QString() : QStringLiteral("secondary"), 9.5, bold ? QFont::Bold : 0);
    label->setObjectName(objectName);
    label->setElideMode(Qt::ElideRight);
    row->addWidget(label, 1);
    return row;
}

void Sidebar::addFooter(QVBoxLayout *column)
{
    m_settings = new NavTile(Icon::Settings, QStringLiteral("navSettings"), this);
    connectAction(m_settings, m_actions.settings);
    column->addWidget(m_settings);
    LocalizedText *version = makeText(QStringLiteral("Tarnwick  ·  ") + QLatin1String(product::version), QStringLiteral("faint"), 8);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setContentsMargins(12, 6, 0, 0);
    column->addWidget(version);
}

void Sidebar::render(bool english, const std::shared_ptr<const RepositorySnapshot> &snapshot,
                     const QStringList &recentRepositories, const Theme &theme)
{
    const auto tr = [](const QString &text) { return AppLanguage::localize(text); };
    // The repository entry is shown selected whenever a repository is open.
    m_repository->render(tr(QStringLiteral("Репозиторий")), snapshot != nullptr, theme,
                         shortcuts::tip(tr(QStringLiteral("Репозиторий")), shortcuts::openFolder()));
    m_clone->render(tr(QStringLiteral("Клонировать")), false, theme);
    m_search->render(tr(QStringLiteral("Поиск проектов")), false, theme);
    // The one label that picks its language itself rather than through the table.
    const QString settings = english ? QStringLiteral("Settings") : QStringLiteral("Настройки");
    m_settings->render(settings, false, theme, shortcuts::tip(settings, shortcuts::settings()));

    // With no repository open the path is empty, so no recent tile is marked as the open one.
    rebuildRecent(recentRepositories, snapshot ? snapshot->path : QString(), theme);

    m_noProject->setVisible(!snapshot);
    m_projectBox->setVisible(snapshot != nullptr);
    if (snapshot) {
        m_projectName->setSource(snapshot->name);
        m_projectBranch->setSource(snapshot->branch);
        // Example: 3 branches and 12 changes become two counted phrases joined by a dot separator.
        m_projectCounts->setSource(
            russianCount(snapshot->branches.size(), QStringLiteral("ветка"), QStringLiteral("ветки"), QStringLiteral("веток"))
            + QStringLiteral("  ·  ")
            + russianCount(snapshot->changes.size(), QStringLiteral("изменение"), QStringLiteral("изменения"),
                           QStringLiteral("изменений")));
    }
    // The project icons are repainted only when the Theme object changes, at the widget's current
    // pixel ratio.
    if (m_theme != &theme) {
        m_theme = &theme;
        m_projectIcons[0]->setPixmap(icons::pixmap(Icon::Folder, theme.primary, 16, devicePixelRatioF()));
        m_projectIcons[1]->setPixmap(icons::pixmap(Icon::CallSplit, theme.onSurfaceVariant, 16, devicePixelRatioF()));
    }
}

void Sidebar::rebuildRecent(const QStringList &recent, const QString &openPath, const Theme &theme)
{
    // Compared by value; an unchanged list keeps its tiles and their connections. Otherwise every
    // old tile is deleted and a new one is made for each path, named by its position.
    if (recent != m_shownRecent) {
        qDeleteAll(m_recentTiles);
        m_recentTiles.clear();
        for (qsizetype i = 0; i < recent.size(); ++i) {
            auto *tile = new NavTile(Icon::Folder, QStringLiteral("recent%1").arg(i), m_recentEmpty->parentWidget());
            const QString path = recent[i];
            // Each tile captures its own copy of the path. With no openRecent action the tile gets
            // an empty action.
            connectAction(tile, m_actions.openRecent ? std::function<void()>([this, path] { m_actions.openRecent(path); })
                                                     : std::function<void()>());
            m_recentLayout->addWidget(tile);
            m_recentTiles.append(tile);
        }
        m_shownRecent = recent;
    }
    // Runs on every call, even without a rebuild, so the language, theme and open-repository mark
    // stay current. Each tooltip holds the full path, while the label shows only the last folder.
    m_recentEmpty->setVisible(recent.isEmpty());
    for (qsizetype i = 0; i < recent.size(); ++i) {
        // Names pass through the translation like every other text.
        m_recentTiles[i]->render(AppLanguage::localize(repositoryName(recent[i])), recent[i] == openPath, theme,
                                 recent[i]);
    }
}

} // namespace tarnwick
