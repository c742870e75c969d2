/*
 * Top-level controller: builds one Workspace shared by the feature controllers, forwards its
 * change signal, and runs start-up, opening and refreshing a repository. Start-up restores
 * settings, checks that git is installed, opens the last or requested repository, then checks SSH
 * access. Opening takes a lease from the workspace's operation slot, loads the repository, shows
 * the snapshot and saves settings, then releases the lease. A requestOpen during start-up only
 * records the folder, which initializeApp takes once git is checked.
 */
#include "app/TarnwickAppState.h"

#include "app/CommitGraphKeeper.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/SystemEnvironment.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"
#include "app/recovery/JournalController.h"
#include "app/settings/SettingsController.h"
#include "app/history/HistoryController.h"
#include "app/sync/SyncController.h"
#include "l10n/AppLanguage.h"

#include <QFileInfo>
#include <QPointer>

namespace tarnwick {

using detail::loadRepository;
using detail::LoadOutcome;

// Controllers receive *m_work, and some also *m_recovery or *m_branches, so those must already
// exist; C++ builds members in declaration order, so this works only while the declarations keep
// this order.
TarnwickAppState::TarnwickAppState(DialogHost &dialogs, SystemEnvironment &system, QProcessEnvironment environment,
                                   QObject *parent)
    : QObject(parent)
    , m_work(new Workspace(dialogs, system, std::move(environment), this))
    , m_recovery(new RecoveryController(*m_work, this))
    , m_sync(new SyncController(*m_work, *m_recovery, this))
    , m_changes(new ChangesController(*m_work, *m_recovery, this))
    , m_branches(new BranchesController(*m_work, *m_recovery, this))
    , m_history(new HistoryController(*m_work, *m_branches, *m_recovery, this))
    , m_journal(new JournalController(*m_work, *m_recovery, this))
    , m_conflicts(new ConflictsController(*m_work, *m_recovery, this))
    , m_clone(new CloneController(*m_work, this))
    , m_settings(new SettingsController(*m_work, this))
{
    connect(m_work, &Workspace::changed, this, &TarnwickAppState::changed);
    m_changes->setFileLinks(FileLinks{m_history->fileHistoryOpener(), m_history->blameOpener()});
    // The saver holds a QPointer, so a save requested after the settings controller is gone does
    // nothing.
    m_work->setSettingsSaver([settings = QPointer<SettingsController>(m_settings)]() -> QCoro::Task<> {
        if (settings)
            co_await settings->saveSettings();
    });
}

TarnwickAppState::~TarnwickAppState() = default;

bool TarnwickAppState::dark() const
{
    return m_settings->dark();
}

bool TarnwickAppState::english() const
{
    return m_settings->english();
}

QString TarnwickAppState::maintenanceNote() const
{
    return m_work->graphKeeper().note();
}

QString TarnwickAppState::repositoryPath() const
{
    // With no repository open, shows the remembered path from settings, which may be empty.
    return snapshot() ? snapshot()->path : m_settings->lastRepository();
}

void TarnwickAppState::setAskpassProgram(const QString &program)
{
    m_work->git()->setAskpassProgram(program);
}

void TarnwickAppState::cancelOperation()
{
    // Every run bound to the operation's token ends with its process tree; a clone also removes
    // what it made.
    m_work->slot().stop();
}

void TarnwickAppState::initState()
{
    if (SystemEnvironment *system = m_work->system()) {
        connect(system, &SystemEnvironment::brightnessChanged, m_settings, &SettingsController::onBrightnessChanged);
        connect(system, &SystemEnvironment::localeChanged, m_settings, &SettingsController::onLocaleChanged);
    }
    m_settings->applyLanguageFlag();
    initializeApp(); // runs on by itself; start-up never blocks the window
}

QCoro::Task<> TarnwickAppState::initializeApp()
{
    QPointer<TarnwickAppState> self(this);
    // While true, requestOpen stores its folder in m_startFolder instead of opening it.
    m_starting = true;
    co_await m_settings->restoreSettings();
    if (!self)
        co_return;

    const auto git = m_work->git();
    const GitResult installation = co_await git->checkGitInstallation();
    if (!self)
        co_return;
    m_starting = false;
    // std::exchange reads and clears the request in one step; it is taken even when git is
    // missing, and then it is dropped.
    const std::optional<QString> asked = std::exchange(m_startFolder, std::nullopt);
    // The error status is set before showSettingsNotice, so the notice is appended below it
    // instead of replacing it.
    if (installation.exitCode != 0) {
        m_work->setStatus(QStringLiteral("Git не установлен или не найден в PATH."), true);
        showSettingsNotice();
        Q_EMIT changed();
        showStartupGuide(std::nullopt);
        co_return;
    }

    // A folder asked for during start-up replaces the restored last repository.
    if (asked)
        m_settings->setLastRepository(*asked);
    const QString path = m_settings->lastRepository();
    if (!path.isEmpty()) {
        co_await openRepository(path);
        if (!self)
            co_return;
    }
    showSettingsNotice();
    if (path.isEmpty())
        co_return;

    // The check runs after the slot is free again: the user may start working meanwhile.
    const std::optional<GitSshCheck> check = co_await git->checkSshRemote(path);
    if (!self || !check || check->result.exitCode == 0)
        co_return;
    m_work->report({QStringLiteral("Не удалось проверить SSH-доступ к ") + check->host + u'.', true});
    showStartupGuide(check);
}

void TarnwickAppState::showSettingsNotice()
{
    const QString notice = m_settings->takeNotice();
    if (notice.isEmpty())
        return;
    // An earlier error is kept: status "Git не установлен…" plus notice "X" gives "Git не
    // установлен…\nX"; a non-error status is simply replaced.
    const bool earlier = m_work->statusIsError() && !m_work->status().isEmpty();
    m_work->report({earlier ? m_work->status() + u'\n' + notice : notice, true});
}

QCoro::Task<> TarnwickAppState::openRepository(QString path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Opening another repository ends a question about the one open now: its dialog is closed as
    // cancelled, and an answer that still arrives is refused. Refused while git runs.
    OperationSlot &slot = m_work->slot();
    // No lease while git runs, and the request is ignored.
    std::optional<OperationSlot::Lease> lease = slot.takeOverDialog(trimmed, m_work->generation());
    if (!lease)
        co_return;
    m_work->dialogs().cancelDialogs();
    m_work->graphKeeper().yieldToOperation();
    // Recovery state is dropped only when a different path opens; a refresh of the same path keeps
    // it.
    if (!snapshot() || snapshot()->path != trimmed)
        m_recovery->forget();
    QPointer<TarnwickAppState> self(this);
    slot.startRunning(*lease, true);
    m_work->report({QStringLiteral("Открываю репозиторий…"), false});

    // Stopped with the operation; a hook (fsmonitor, say) that holds git silent for long ends it
    // like a silent network operation.
    LoadOutcome loaded =
        co_await loadRepository(m_work->runningGit(Workspace::Reach::Network), trimmed, m_work->graphRevisionsFor());
    if (!self)
        co_return;

    // Three outcomes: a snapshot is shown and settings saved; a stopped load keeps whatever was
    // shown before; any other failure shows its text as an error.
    if (loaded.snapshot) {
        m_work->showSnapshot(std::move(*loaded.snapshot), Workspace::Arrival::Opened);
        co_await m_settings->saveSettings();
        if (!self)
            co_return;
        co_await m_recovery->tidySavedWork();
        if (!self)
            co_return;
    } else if (slot.stopped()) {
        // A repository that was open stays open and shown.
        m_work->setStatus(snapshot() ? QStringLiteral("Загрузка остановлена; показано прежнее состояние.")
                                     : QStringLiteral("Загрузка остановлена."),
                          false);
    } else {
        m_work->setStatus(loaded.failure, true);
    }
    lease->release();
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::refresh()
{
    if (!snapshot())
        co_return;
    co_await openRepository(snapshot()->path);
}

QCoro::Task<> TarnwickAppState::pickRepository()
{
    if (m_work->slot().held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    // start is always engaged here; an empty or non-directory path is reset, so the folder dialog
    // opens without a start folder.
    std::optional<QString> start = snapshot() ? snapshot()->path : m_settings->lastRepository().trimmed();
    if (start->isEmpty() || !QFileInfo(*start).isDir())
        start.reset();
    const std::optional<QString> chosen = co_await detail::askGuarded(
        QPointer<Workspace>(m_work),
        m_work->dialogs().pickFolder(AppLanguage::localize(QStringLiteral("Выбрать папку")), start),
        QStringLiteral("Не удалось открыть выбор папки"));
    if (!self || !chosen)
        co_return;
    m_settings->setLastRepository(*chosen);
    co_await openRepository(*chosen);
}

void TarnwickAppState::showStartupGuide(std::optional<GitSshCheck> sshCheck)
{
    QPointer<TarnwickAppState> self(this);
    // Deferred until the window has drawn, and skipped if the object is gone or no dialogs are
    // attached by then.
    m_work->dialogs().afterNextDraw([self, sshCheck] {
        if (!self || !self->m_work->dialogs().attached())
            return;
        // Nothing waits for the guide and its answer is not used.
        self->m_work->dialogs().showStartupGuide(sshCheck);
    });
}

void TarnwickAppState::dispose()
{
    if (SystemEnvironment *system = m_work->system())
        disconnect(system, nullptr, m_settings, nullptr);
    // Clears the remembered repository and the commit message.
    m_settings->setLastRepository(QString());
    m_changes->setCommitMessage(QString());
    m_clone->dispose();
}

void TarnwickAppState::requestOpen(const QString &folder)
{
    if (m_starting) {
        m_startFolder = folder;
        return;
    }
    // Refused with a message while git runs; the folder is not remembered.
    if (m_work->slot().running()) {
        m_work->report({QStringLiteral("Дождитесь завершения текущей операции."), false});
        return;
    }
    m_settings->setLastRepository(folder);
    openRepository(folder);
}

QCoro::Task<> TarnwickAppState::refreshOnActivation()
{
    if (!snapshot() || m_work->slot().held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    // The generation is captured before the load; if any reload changes it meanwhile, this result
    // is stale and discarded.
    const quint64 generation = m_work->generation();
    const QString path = snapshot()->path;
    // Loads without taking a lease, so it never blocks the slot for an operation the user starts.
    LoadOutcome loaded = co_await loadRepository(m_work->git(), path, m_work->graphRevisionsFor());
    // An operation that ran meanwhile has reloaded (or is about to); a failure is left for the
    // next operation to report.
    if (!self || m_work->slot().held() || generation != m_work->generation() || !loaded.snapshot || !snapshot())
        co_return;
    // An identical snapshot is not shown again, so nothing redraws.
    if (*loaded.snapshot == *snapshot())
        co_return;
    m_work->showSnapshot(std::move(*loaded.snapshot), Workspace::Arrival::Quiet);
}

} // namespace tarnwick
