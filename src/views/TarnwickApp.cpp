#include "views/TarnwickApp.h"

#include "app/TarnwickAppState.h"
#include "app/history/HistoryController.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/JournalController.h"
#include "app/recovery/RecoveryController.h"
#include "app/settings/SettingsController.h"
#include "app/sync/SyncController.h"
#include "views/Dashboard.h"
#include "views/Sidebar.h"
#include "widgets/Shortcuts.h"
#include "widgets/Theme.h"
#include "views/Welcome.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QShortcut>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>

namespace tarnwick {

TarnwickApp::TarnwickApp(SystemEnvironment &system, DialogHost &dialogs, QProcessEnvironment environment,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TarnwickApp"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QStringLiteral("Tarnwick"));
    resize(initialSize);
    setMinimumSize(minimumSize);

    m_state = std::make_unique<TarnwickAppState>(dialogs, system, std::move(environment));
    TarnwickAppState *state = m_state.get();
    // Started before the widgets are made: the settings are read, and git's own check runs in its
    // process while the window is built, so the repository's load can start at the first turn of
    // the event loop. What it reports arrives through `changed`, connected below before then.
    state->initState();
    // The style sheet before the first child: each widget is then styled once, as it is made,
    // instead of every one of them again when the sheet arrives (a large part of start-up).
    applyTheme(Theme::forBrightness(state->dark()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar({.settings = [this, state] { state->settings().showSettingsDialog(this); },
                             .clone = [this, state] { state->cloning().showCloneDialog(this); },
                             .search = [this, state] { state->cloning().showProjectSearchDialog(this); },
                             .chooseFolder = [state] { state->pickRepository(); },
                             .openRecent = [state](const QString &path) { state->openRepository(path); }},
                            this);
    row->addWidget(m_sidebar);
    m_main = new QStackedWidget(this);
    m_main->setObjectName(QStringLiteral("mainArea"));
    m_welcome = new Welcome({.chooseFolder = [state] { state->pickRepository(); },
                             .clone = [this, state] { state->cloning().showCloneDialog(this); },
                             .cancel = [state] { state->cancelOperation(); }},
                            m_main);
    m_main->addWidget(m_welcome);
    row->addWidget(m_main, 1);

    connect(state, &TarnwickAppState::changed, this, &TarnwickApp::render);
    bindShortcuts();
    // Back from another program: the files may have changed meanwhile.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState != Qt::ApplicationActive) {
            m_away = true;
            return;
        }
        if (std::exchange(m_away, false))
            m_state->refreshOnActivation();
    });
    setAcceptDrops(true);
    render();
}

TarnwickApp::~TarnwickApp()
{
    // The controller goes first: its pending operations see it gone and stop.
    if (m_state)
        m_state->dispose();
    m_state.reset();
}

const Theme &TarnwickApp::theme() const
{
    return m_theme ? *m_theme : Theme::forBrightness(m_state && m_state->dark());
}

void TarnwickApp::bindShortcuts()
{
    TarnwickAppState *state = m_state.get();
    // Window-wide, so a dialog's own keys are never taken: a dialog is a window of its own.
    const auto bind = [this](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    for (const QKeySequence &keys : shortcuts::commit())
        bind(keys, [state] { state->changes().commit(); });
    bind(shortcuts::refresh(), [state] { state->refresh(); });
    bind(shortcuts::openFolder(), [state] { state->pickRepository(); });
    bind(shortcuts::push(), [state] { state->sync().push(); });
    bind(shortcuts::pull(), [state] { state->sync().pull(); });
    bind(shortcuts::settings(), [this, state] { state->settings().showSettingsDialog(this); });
    // Text fields keep Ctrl+Z for their own typing (they take the key first); elsewhere it takes
    // the last action back.
    bind(shortcuts::undo(), [this, state] {
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit")
                      || focus->inherits("QAbstractSpinBox")))
            return;
        if (state->snapshot())
            state->recovery().undo();
    });
    // Enabled only while something can be stopped: otherwise Escape is a dialog's own.
    m_stopShortcut = new QShortcut(shortcuts::stop(), this);
    m_stopShortcut->setContext(Qt::WindowShortcut);
    m_stopShortcut->setEnabled(false);
    connect(m_stopShortcut, &QShortcut::activated, this, [state] {
        if (state->canCancel())
            state->cancelOperation();
    });
}

// The folder dropped on the window (the first, if several were).
static QString droppedFolder(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile())
        return {};
    const QString path = data->urls().first().toLocalFile();
    return QFileInfo(path).isDir() ? path : QString();
}

void TarnwickApp::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TarnwickApp::dropEvent(QDropEvent *event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    event->acceptProposedAction();
    m_state->requestOpen(QDir::cleanPath(folder));
}

bool TarnwickApp::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After the first frame: an icon named by its file has Qt look through its icon plugins
        // first, a few milliseconds the first frame need not wait for. The 128 px drawing: title
        // bars and task bars ask for 64 px at most, and decoding the 512 px one cost more than
        // the rest of the icon.
        QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(QStringLiteral(":/assets/tarnwick-logo-128.png"))); });
        prepareDashboard();
    }
    return QWidget::event(event);
}

void TarnwickApp::closeEvent(QCloseEvent *event)
{
    m_state->dispose();
    QWidget::closeEvent(event);
}

void TarnwickApp::prepareDashboard()
{
    // Once the first frame is drawn and git loads a repository, the dashboard is built while git's
    // children run on their own, so neither waits for the other. Not before the load has started:
    // its git commands go first.
    if (m_dashboard || m_dashboardScheduled || !m_painted || !m_state->busy() || m_state->snapshot())
        return;
    m_dashboardScheduled = true;
    QTimer::singleShot(0, this, [this] { ensureDashboard(); });
}

Dashboard *TarnwickApp::ensureDashboard()
{
    // Built when the first repository arrives, not at start: the first frame shows the welcome
    // screen (or nothing yet), and the dashboard's widgets are a large part of building the window.
    if (m_dashboard)
        return m_dashboard;
    TarnwickAppState *state = m_state.get();
    m_dashboard = new Dashboard({.refresh = [state] { state->refresh(); },
                                 .clone = [this, state] { state->cloning().showCloneDialog(this); },
                                 .graph = [this, state] { state->history().showGraphDialog(this, state->snapshot()); },
                                 .newBranch = [this, state] { state->branches().showBranchDialog(this); },
                                 .fetch = [state] { state->sync().fetch(); },
                                 .pull = [state] { state->sync().pull(); },
                                 .push = [state] { state->sync().push(); },
                                 .cancel = [state] { state->cancelOperation(); },
                                 .undo = [state] { state->recovery().undo(); },
                                 .journal = [this, state] { state->journal().showJournal(this); },
                                 .followUp = [state] {
                                     if (const auto &next = state->workspace().followUp())
                                         next->run();
                                 },
                                 .restoreLeftChanges = [state] { state->recovery().restoreLeftChanges(); },
                                 .conflicts = {.keepSide = [state](const GitChange &change, bool mine) {
                                                   state->conflicts().keepConflictSide(change, mine);
                                               },
                                               .resolveInView = [state](const GitChange &change) {
                                                   state->conflicts().resolveInView(change);
                                               },
                                               .openInEditor = [state](const GitChange &change) {
                                                   state->conflicts().openInEditor(change);
                                               },
                                               .markResolved = [state](QObject *context, const GitChange &change) {
                                                   state->conflicts().markResolved(context, change);
                                               },
                                               .abort = [state](QObject *context) { state->conflicts().abortUnfinished(context); },
                                               .finish = [state] { state->conflicts().finishUnfinished(); }},
                                 .changes = {.stageAll = [state] { state->changes().stageAll(); },
                                             .unstageAll = [state] { state->changes().unstageAll(); },
                                             .toggleStage = [state](const GitChange &change, bool stage) {
                                                 state->changes().toggleFileStage(change, stage);
                                             },
                                             .showDiff = [this, state](const GitChange &change) {
                                                 state->changes().showFileDiff(this, change);
                                             },
                                             .commit = [state] { state->changes().commit(); },
                                             .setCommitMessage = [state](const QString &text) {
                                                 state->changes().setCommitMessage(text);
                                             },
                                             .discard = [state](QObject *context, const QList<GitChange> &changes) {
                                                 state->changes().discardChanges(context, changes);
                                             },
                                             .showDiscarded = [state] { state->recovery().showDiscarded(); },
                                             .amendLastCommit = [state] { state->changes().amendLastCommit(); },
                                             .undoLastCommit = [state] { state->changes().undoLastCommit(); },
                                             .fileHistory = [state](QObject *context, const GitChange &change) {
                                                 state->history().showFileHistory(context, change.path);
                                             },
                                             .blame = [state](QObject *context, const GitChange &change) {
                                                 state->history().showBlame(context, change.path);
                                             }},
                                 .branches = {.create = [this, state] { state->branches().showBranchDialog(this); },
                                              .merge = [state] { state->branches().showMergeDialog(); },
                                              .switchTo = [state](const QString &branch) { state->branches().switchBranch(branch); },
                                              .remove = [state](QObject *context, const QString &branch) {
                                                  state->branches().confirmDeleteBranch(context, branch);
                                              },
                                              .graph = [state](QObject *context) {
                                                  state->history().showGraphDialog(context, state->snapshot());
                                              }},
                                 .tags = {.create = [state] { state->branches().showCreateTagDialog(); },
                                          .publish = [state] { state->branches().showPublishTagDialog(); }},
                                 .activity = {.history = [state](QObject *context) {
                                                  state->history().showHistoryDialog(context, state->snapshot());
                                              },
                                              .openCommit = [state](QObject *context, const QString &hash) {
                                                  state->history().showCommit(context, hash);
                                              }}},
                                m_main);
    m_main->addWidget(m_dashboard);
    return m_dashboard;
}

void TarnwickApp::render()
{
    const TarnwickAppState &state = *m_state;
    applyLanguage(state.english());
    applyTheme(Theme::forBrightness(state.dark()));
    const Theme &theme = *m_theme;

    m_sidebar->render(state.english(), state.snapshot(), state.settings().recentRepositories(), theme);
    if (state.snapshot()) {
        ensureDashboard();
        m_dashboard->render(state.snapshot(), state.busy(), state.status(), state.statusIsError(),
                            state.changes().commitMessage(), theme);
        m_dashboard->showProgress(state.progress(), state.operation().stopOffer());
        m_dashboard->showNote(state.maintenanceNote());
        m_dashboard->showUndo(state.busy() ? QString() : state.recovery().undoLabel());
        const auto &followUp = state.workspace().followUp();
        m_dashboard->showFollowUp(state.busy() || !followUp ? QString() : followUp->label);
        m_dashboard->showSyncPreview(state.sync().pullPreview(), state.sync().pushPreview());
        m_dashboard->branchesCard()->showRemoteBranches(state.branches().remoteOnlyBranches(), state.busy());
        m_main->setCurrentWidget(m_dashboard);
    } else {
        prepareDashboard();
        m_welcome->render(state.busy(), state.status(), state.statusIsError(), theme);
        m_welcome->showProgress(state.progress(), state.operation().stopOffer());
        m_main->setCurrentWidget(m_welcome);
    }
    if (m_stopShortcut)
        m_stopShortcut->setEnabled(state.canCancel());
}

void TarnwickApp::applyLanguage(bool english)
{
    if (m_english == english)
        return;
    m_english = english;
    // Labels follow the window's locale; Qt's own texts follow its translator.
    setLocale(QLocale(english ? QLocale::English : QLocale::Russian));
    if (english) {
        if (m_qtTranslator)
            QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    } else if (!m_qtTranslator) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            m_qtTranslator = std::move(translator);
        }
    }
}

void TarnwickApp::applyTheme(const Theme &theme)
{
    if (m_theme == &theme)
        return;
    const bool fade = m_theme != nullptr && isVisible();
    QPixmap before;
    if (fade)
        before = grab();
    m_theme = &theme;
    // The sheet goes to the application so dialogs share it; the palette only to Tarnwick's windows,
    // so that the application palette keeps telling the system's brightness.
    qApp->setStyleSheet(theme.styleSheet());
    setPalette(theme.palette());

    if (!fade)
        return;
    // A 200 ms cross-fade: the old picture on top, fading out over the new colours.
    delete m_fade;
    m_fade = new QLabel(this);
    m_fade->setObjectName(QStringLiteral("themeFade"));
    m_fade->setPixmap(before);
    m_fade->setGeometry(rect());
    m_fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *opacity = new QGraphicsOpacityEffect(m_fade);
    m_fade->setGraphicsEffect(opacity);
    m_fade->show();
    m_fade->raise();
    auto *animation = new QPropertyAnimation(opacity, "opacity", m_fade);
    animation->setDuration(200);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, m_fade, &QObject::deleteLater);
    animation->start();
}

} // namespace tarnwick
