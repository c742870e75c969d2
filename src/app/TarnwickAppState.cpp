#include "app/TarnwickAppState.h"

#include "app/CommitGraphKeeper.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/SystemEnvironment.h"
#include "search/HostingSearchService.h"
#include "l10n/AppLanguage.h"
#include "l10n/Plural.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

namespace tarnwick {
namespace detail {

QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GitError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace detail

namespace detail {

QCoro::Task<LoadOutcome> loadRepository(std::shared_ptr<GitService> git, QString path,
                                        GitService::GraphRevisionsFor graphRevisionsFor)
{
    LoadOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.snapshot = co_await git->load(std::move(path), std::move(graphRevisionsFor));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        outcome.failure = describe(failure);
    co_return outcome;
}

} // namespace detail

using detail::describe;
using detail::loadRepository;
using detail::LoadOutcome;

TarnwickAppState::TarnwickAppState(DialogHost &dialogs, SystemEnvironment &system, QProcessEnvironment environment,
                                   QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_slot(new OperationSlot(this))
    , m_system(&system)
    , m_environment(environment)
    , m_git(std::make_shared<GitService>(environment))
    , m_search(new HostingSearchService(std::move(environment), std::nullopt, {}, this))
    , m_graphKeeper(new CommitGraphKeeper(m_git, this))
{
    connect(m_graphKeeper, &CommitGraphKeeper::changed, this, &TarnwickAppState::changed);
    connect(m_slot, &OperationSlot::stopOfferChanged, this, &TarnwickAppState::changed);
    m_graphKeeper->setBusy([this] { return m_slot->running(); });
}

TarnwickAppState::~TarnwickAppState() = default;

bool TarnwickAppState::dark() const
{
    if (m_darkPreference)
        return *m_darkPreference;
    return m_system && m_system->dark();
}

bool TarnwickAppState::english() const
{
    if (m_englishPreference)
        return *m_englishPreference;
    return m_system && m_system->languageCode().toLower().startsWith(QStringLiteral("en"));
}

void TarnwickAppState::setStatus(const QString &status, bool isError)
{
    m_status = status;
    m_statusIsError = isError;
}

void TarnwickAppState::initState()
{
    if (m_system) {
        connect(m_system, &SystemEnvironment::brightnessChanged, this, &TarnwickAppState::onBrightnessChanged);
        connect(m_system, &SystemEnvironment::localeChanged, this, &TarnwickAppState::onLocaleChanged);
    }
    applyLanguageFlag();
    initializeApp(); // runs on by itself; start-up never blocks the window
}

void TarnwickAppState::applyLanguageFlag()
{
    AppLanguage::useEnglish = english();
    m_git->setAskpassLanguage(AppLanguage::useEnglish ? QStringLiteral("en") : QStringLiteral("ru"));
}

void TarnwickAppState::onBrightnessChanged()
{
    if (!m_darkPreference)
        Q_EMIT changed();
}

void TarnwickAppState::onLocaleChanged()
{
    if (m_englishPreference)
        return;
    applyLanguageFlag();
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::initializeApp()
{
    QPointer<TarnwickAppState> self(this);
    m_starting = true;
    co_await restoreSettings();
    if (!self)
        co_return;

    const auto git = m_git;
    const GitResult installation = co_await git->checkGitInstallation();
    if (!self)
        co_return;
    m_starting = false;
    const std::optional<QString> asked = std::exchange(m_startFolder, std::nullopt);
    if (installation.exitCode != 0) {
        setStatus(QStringLiteral("Git не установлен или не найден в PATH."), true);
        showSettingsNotice();
        Q_EMIT changed();
        showStartupGuide(std::nullopt);
        co_return;
    }

    if (asked)
        m_repositoryPath = *asked;
    const QString path = m_repositoryPath;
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
    setStatus(QStringLiteral("Не удалось проверить SSH-доступ к ") + check->host + u'.', true);
    Q_EMIT changed();
    showStartupGuide(check);
}

void TarnwickAppState::showSettingsNotice()
{
    const QString notice = std::exchange(m_settingsNotice, QString());
    if (notice.isEmpty())
        return;
    setStatus(m_statusIsError && !m_status.isEmpty() ? m_status + u'\n' + notice : notice, true);
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::openRepository(QString path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Opening another repository ends a question about the one open now: its dialog is closed as
    // cancelled, and an answer that still arrives is refused. Refused while git runs.
    std::optional<OperationSlot::Lease> lease = m_slot->takeOverDialog(trimmed, m_snapshotGeneration);
    if (!lease)
        co_return;
    m_dialogs.cancelDialogs();
    m_graphKeeper->yieldToOperation();
    if (!m_snapshot || m_snapshot->path != trimmed)
        m_undo.reset();
    QPointer<TarnwickAppState> self(this);
    m_slot->startRunning(*lease, true);
    setStatus(QStringLiteral("Открываю репозиторий…"), false);
    Q_EMIT changed();

    // Stopped with the operation; a hook (fsmonitor, say) that holds git silent for long ends it
    // like a silent network operation.
    LoadOutcome loaded = co_await loadRepository(runningGit(Reach::Network), trimmed, graphRevisionsFor());
    if (!self)
        co_return;

    if (loaded.snapshot) {
        showSnapshot(std::move(*loaded.snapshot), Arrival::Opened);
        co_await saveSettings();
        if (!self)
            co_return;
        co_await tidySavedWork();
        if (!self)
            co_return;
    } else if (m_slot->stopped()) {
        // A repository that was open stays open and shown.
        setStatus(m_snapshot ? QStringLiteral("Загрузка остановлена; показано прежнее состояние.")
                             : QStringLiteral("Загрузка остановлена."),
                  false);
    } else {
        setStatus(loaded.failure, true);
    }
    lease->release();
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::tidySavedWork()
{
    // Once per repository and run, after it is shown: saved work an earlier version kept among the
    // repository's own refs moves into the store, and discarded work past its days goes.
    if (!m_snapshot || m_tidiedSavedWork.contains(m_snapshot->path))
        co_return;
    QPointer<TarnwickAppState> self(this);
    const QString path = m_snapshot->path;
    m_tidiedSavedWork.insert(path);
    if (!GitService::savedWorkWantsTidying(m_snapshot->gitFolder))
        co_return;
    const GitResult tidied = co_await runningGit(Reach::Local)->tidySavedWork(path);
    if (!self || !m_snapshot || m_snapshot->path != path || tidied.standardOutput != u"changed")
        co_return;
    LoadOutcome loaded = co_await loadRepository(runningGit(Reach::Local), path, graphRevisionsFor());
    if (!self || !loaded.snapshot || !m_snapshot || m_snapshot->path != path)
        co_return;
    showSnapshot(std::move(*loaded.snapshot), Arrival::Quiet);
}

QCoro::Task<> TarnwickAppState::refresh()
{
    if (!m_snapshot)
        co_return;
    co_await openRepository(m_snapshot->path);
}

void TarnwickAppState::showSnapshot(RepositorySnapshot loaded, Arrival arrival, const QString &status, bool isError)
{
    m_snapshot = std::make_shared<const RepositorySnapshot>(std::move(loaded));
    ++m_snapshotGeneration;
    m_repositoryPath = m_snapshot->path;
    // The operation that loaded it goes on with the new snapshot as its own.
    m_slot->follow(m_snapshotGeneration);
    if (arrival == Arrival::Opened)
        rememberRepository(m_snapshot->path);
    // A quiet reload keeps the status line as it was; the others say how the operation went, and
    // what of the repository could not be read.
    if (arrival != Arrival::Quiet) {
        if (!m_snapshot->loadProblem.isEmpty())
            setStatus(withLoadProblem(status), true);
        else
            setStatus(status, isError);
    }
    Q_EMIT changed();
    m_graphKeeper->maintain(m_snapshot->path, m_snapshot->gitFolder);
}

QString TarnwickAppState::withLoadProblem(const QString &message) const
{
    const QString problem = QStringLiteral("Часть сведений о репозитории не прочитана: ") + m_snapshot->loadProblem;
    return message.isEmpty() ? problem : message + u'\n' + problem;
}

void TarnwickAppState::rememberRepository(const QString &path)
{
    m_recentRepositories.removeOne(path);
    m_recentRepositories.prepend(path);
    if (m_recentRepositories.size() > 8)
        m_recentRepositories.resize(8);
}

QStringList TarnwickAppState::graphRevisionsForRepository(const QString &topLevel) const
{
    return graphRevisionsFor()(topLevel);
}

GitService::GraphRevisionsFor TarnwickAppState::graphRevisionsFor() const
{
    // A copy: the load asks once git has named the top level, after the controller may have
    // changed or gone. Only this repository's deletions count, not those of a repository nested
    // in it or around it, whose commits this one does not have.
    return [events = m_deletedBranches](const QString &topLevel) {
        const QString wanted = platform::comparableFolder(topLevel);
        QStringList hashes;
        QHash<QString, QString> folders; // each recorded folder resolved once
        for (const DeletedBranchEvent &event : events) {
            auto found = folders.find(event.repository);
            if (found == folders.end())
                found = folders.insert(event.repository, platform::comparableFolder(event.repository));
            if (*found == wanted && !hashes.contains(event.hash))
                hashes.append(event.hash);
        }
        return hashes;
    };
}

QCoro::Task<> TarnwickAppState::pickRepository()
{
    if (m_slot->held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    std::optional<QString> start = m_snapshot ? m_snapshot->path : m_repositoryPath.trimmed();
    if (start->isEmpty() || !QFileInfo(*start).isDir())
        start.reset();

    std::optional<QString> chosen;
    std::exception_ptr failure;
    try {
        chosen = co_await m_dialogs.pickFolder(AppLanguage::localize(QStringLiteral("Выбрать папку")), start);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setStatus(QStringLiteral("Не удалось открыть выбор папки: ") + describe(failure), true);
        Q_EMIT changed();
        co_return;
    }
    if (!chosen)
        co_return;
    m_repositoryPath = *chosen;
    co_await openRepository(*chosen);
}

void TarnwickAppState::showStartupGuide(std::optional<GitSshCheck> sshCheck)
{
    QPointer<TarnwickAppState> self(this);
    m_dialogs.afterNextDraw([self, sshCheck] {
        if (!self || !self->m_dialogs.attached())
            return;
        // Nothing waits for the guide and its answer is not used.
        self->m_dialogs.showStartupGuide(sshCheck);
    });
}

void TarnwickAppState::dispose()
{
    if (m_system)
        disconnect(m_system, nullptr, this, nullptr);
    m_repositoryPath.clear();
    m_commitMessage.clear();
    m_search->dispose();
}

bool TarnwickAppState::writesCommitGraph() const
{
    return m_graphKeeper->enabled();
}

bool TarnwickAppState::maintaining() const
{
    return m_graphKeeper->running();
}

QString TarnwickAppState::unfinishedNote(const RepositorySnapshot &snapshot)
{
    using Unfinished = RepositorySnapshot::Unfinished;
    QString operation;
    switch (snapshot.unfinished) {
    case Unfinished::None:
        return QString();
    case Unfinished::Merge:
        operation = QStringLiteral("Идёт слияние");
        break;
    case Unfinished::Rebase:
        operation = QStringLiteral("Идёт перебазирование");
        break;
    case Unfinished::CherryPick:
        operation = QStringLiteral("Идёт перенос коммита");
        break;
    case Unfinished::Revert:
        operation = QStringLiteral("Идёт отмена коммита");
        break;
    }
    const qsizetype conflicted = std::count_if(snapshot.changes.cbegin(), snapshot.changes.cend(),
                                               [](const GitChange &change) { return change.conflicted(); });
    if (conflicted == 0)
        return operation + QStringLiteral(": конфликтов не осталось.");
    return operation + QStringLiteral(": ")
        + russianCount(conflicted, QStringLiteral("файл с конфликтом"), QStringLiteral("файла с конфликтами"),
                       QStringLiteral("файлов с конфликтами"))
        + u'.';
}

QStringList TarnwickAppState::filesWithMarkers(const QString &folder, const QList<GitChange> &changes)
{
    QStringList marked;
    for (const GitChange &change : changes) {
        if (!change.conflicted())
            continue;
        QFile file(folder + u'/' + change.path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // deleted on one side: nothing to look into
        while (!file.atEnd()) {
            const QByteArray line = file.readLine(64 * 1024);
            if (line.startsWith("<<<<<<< ") || line.startsWith(">>>>>>> ") || line == "=======\n"
                || line == "=======\r\n") {
                marked.append(change.path);
                break;
            }
        }
    }
    return marked;
}

QString TarnwickAppState::maintenanceNote() const
{
    return m_graphKeeper->note();
}

void TarnwickAppState::requestOpen(const QString &folder)
{
    if (m_starting) {
        m_startFolder = folder;
        return;
    }
    if (m_slot->running()) {
        setStatus(QStringLiteral("Дождитесь завершения текущей операции."), false);
        Q_EMIT changed();
        return;
    }
    m_repositoryPath = folder;
    openRepository(folder);
}

QCoro::Task<> TarnwickAppState::refreshOnActivation()
{
    if (!m_snapshot || m_slot->held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    const quint64 generation = m_snapshotGeneration;
    const QString path = m_snapshot->path;
    LoadOutcome loaded = co_await loadRepository(m_git, path, graphRevisionsFor());
    // An operation that ran meanwhile has reloaded (or is about to); a failure is left for the
    // next operation to report.
    if (!self || m_slot->held() || generation != m_snapshotGeneration || !loaded.snapshot || !m_snapshot)
        co_return;
    if (*loaded.snapshot == *m_snapshot)
        co_return;
    showSnapshot(std::move(*loaded.snapshot), Arrival::Quiet);
}

} // namespace tarnwick
