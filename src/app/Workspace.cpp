#include "app/Workspace.h"

#include "app/CommitGraphKeeper.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/OperationNames.h"
#include "app/SystemEnvironment.h"
#include "git/ProcessRun.h"
#include "platform/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>

// The operation slot's side of every feature: taking it for a question, running git for its holder
// (stoppable, and bounded by silence on the network), reloading afterwards, and what a stop or a
// failure leaves behind.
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

namespace {

// A load, its failure described. The task holds the service that runs it, never a controller.
QCoro::Task<LoadOutcome> caught(QCoro::Task<RepositorySnapshot> load)
{
    LoadOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.snapshot = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        outcome.failure = describe(failure);
    co_return outcome;
}

QCoro::Task<LoadOutcome> loadChanges(std::shared_ptr<GitService> git, RepositorySnapshot snapshot)
{
    co_return co_await caught(git->loadChanges(std::move(snapshot)));
}

} // namespace

QCoro::Task<LoadOutcome> loadRepository(std::shared_ptr<GitService> git, QString path,
                                        GitService::GraphRevisionsFor graphRevisionsFor)
{
    co_return co_await caught(git->load(std::move(path), std::move(graphRevisionsFor)));
}

} // namespace detail

using detail::describe;
using detail::loadRepository;
using detail::LoadOutcome;

Workspace::Workspace(DialogHost &dialogs, SystemEnvironment &system, QProcessEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_system(&system)
    , m_environment(std::move(environment))
    , m_git(std::make_shared<GitService>(m_environment))
    , m_slot(new OperationSlot(this))
    , m_graphKeeper(new CommitGraphKeeper(m_git, this))
{
    connect(m_graphKeeper, &CommitGraphKeeper::changed, this, &Workspace::changed);
    connect(m_slot, &OperationSlot::stopOfferChanged, this, &Workspace::changed);
    m_graphKeeper->setBusy([this] { return m_slot->running(); });
    // The commit-graph is written only where a walk of the history was slow: a repository that
    // walks fast never pays for it (a fresh clone of a million commits would work for seconds).
    m_git->setSlowWalkSink([self = QPointer<Workspace>(this)](const QString &folder) {
        if (self)
            self->walkedSlowly(folder);
    });
}

void Workspace::walkedSlowly(const QString &folder)
{
    m_slowWalks.insert(QDir::cleanPath(folder));
    maintainWhereSlow();
}

void Workspace::maintainWhereSlow()
{
    if (!m_snapshot)
        return;
    const QString top = QDir::cleanPath(m_snapshot->path);
    bool slow = m_graphKeeper->takeInterrupted(m_snapshot->path);
    for (auto at = m_slowWalks.begin(); at != m_slowWalks.end();) {
        // The load may run in a subfolder the user opened; the repository is its top level.
        if (*at == top || at->startsWith(top + u'/')) {
            slow = true;
            at = m_slowWalks.erase(at);
        } else {
            ++at;
        }
    }
    if (slow)
        m_graphKeeper->maintain(m_snapshot->path, m_snapshot->gitFolder);
}

Workspace::~Workspace() = default;

void Workspace::setStatus(const QString &status, bool isError)
{
    m_status = status;
    m_statusIsError = isError;
}

void Workspace::report(const Outcome &outcome)
{
    setStatus(outcome.message, outcome.error);
    Q_EMIT changed();
}

void Workspace::offerFollowUp(FollowUp next)
{
    m_followUp = std::move(next);
    Q_EMIT changed();
}

void Workspace::reportFailure(const QString &what, const std::exception_ptr &failure)
{
    report({what + QStringLiteral(": ") + describe(failure), true});
}

void Workspace::forgetDeletedBranch(const QString &branch, const QString &hash)
{
    for (qsizetype i = m_deletedBranches.size() - 1; i >= 0; --i) {
        const DeletedBranchEvent &event = m_deletedBranches[i];
        if (event.branch == branch && event.hash == hash) {
            m_deletedBranches.removeAt(i);
            return;
        }
    }
}

QStringList Workspace::graphRevisionsForRepository(const QString &topLevel) const
{
    return graphRevisionsFor()(topLevel);
}

namespace {

// The events of `events` recorded for the folder `topLevel`, each recorded folder resolved once.
QList<DeletedBranchEvent> eventsIn(const QList<DeletedBranchEvent> &events, const QString &topLevel)
{
    const QString wanted = platform::comparableFolder(topLevel);
    QList<DeletedBranchEvent> found;
    QHash<QString, QString> folders;
    for (const DeletedBranchEvent &event : events) {
        auto folder = folders.find(event.repository);
        if (folder == folders.end())
            folder = folders.insert(event.repository, platform::comparableFolder(event.repository));
        if (*folder == wanted)
            found.append(event);
    }
    return found;
}

} // namespace

QList<DeletedBranchEvent> Workspace::deletedBranchesIn(const QString &topLevel) const
{
    return eventsIn(m_deletedBranches, topLevel);
}

GitService::GraphRevisionsFor Workspace::graphRevisionsFor() const
{
    // A copy: the load asks once git has named the top level, after the controller may have
    // changed or gone. Only this repository's deletions count, not those of a repository nested
    // in it or around it, whose commits this one does not have.
    return [events = m_deletedBranches](const QString &topLevel) {
        QStringList hashes;
        for (const DeletedBranchEvent &event : eventsIn(events, topLevel))
            if (!hashes.contains(event.hash))
                hashes.append(event.hash);
        return hashes;
    };
}

std::shared_ptr<GitService> Workspace::runningGit(Reach reach)
{
    QObject *token = m_slot->token();
    if (!token)
        return m_git;
    if (reach == Reach::Local)
        return m_git->stoppable(token);
    std::shared_ptr<GitService> git = m_git->stoppable(token, m_silenceLimit);
    // Push, pull and fetch say how far they are; the token ends with the run, and so do reports.
    git->setProgressSink([self = QPointer<Workspace>(this), token = QPointer<QObject>(token)](const GitProgress &progress) {
        if (self && token)
            self->showProgress(progress);
    });
    return git;
}

void Workspace::showSnapshot(RepositorySnapshot loaded, Arrival arrival, const Outcome &outcome)
{
    if (arrival == Arrival::Opened)
        m_followUp.reset();
    m_snapshot = std::make_shared<const RepositorySnapshot>(std::move(loaded));
    ++m_generation;
    // The operation that loaded it goes on with the new snapshot as its own.
    m_slot->follow(m_generation);
    // A quiet reload keeps the status line as it was; the others say how the operation went, and
    // what of the repository could not be read.
    if (arrival != Arrival::Quiet) {
        const Outcome said = withLoadProblem(outcome);
        setStatus(said.message, said.error);
    }
    Q_EMIT shown(arrival);
    Q_EMIT changed();
    maintainWhereSlow();
}

Outcome Workspace::withLoadProblem(Outcome outcome) const
{
    if (!m_snapshot || m_snapshot->loadProblem.isEmpty())
        return outcome;
    const QString problem = QStringLiteral("Часть сведений о репозитории не прочитана: ") + m_snapshot->loadProblem;
    outcome.message = outcome.message.isEmpty() ? problem : outcome.message + u'\n' + problem;
    outcome.error = true;
    return outcome;
}

QCoro::Task<Outcome> Workspace::reload(Outcome outcome, Reload what)
{
    if (!m_snapshot)
        co_return outcome;
    QPointer<Workspace> self(this);
    // A reload belongs to the operation that holds the slot, and stops with it.
    LoadOutcome loaded;
    if (what == Reload::Changes)
        loaded = co_await detail::loadChanges(runningGit(Reach::Network), *m_snapshot);
    else
        loaded = co_await loadRepository(runningGit(Reach::Network), m_snapshot->path, graphRevisionsFor());
    if (!self)
        co_return outcome;

    if (!loaded.snapshot) {
        outcome.message += QStringLiteral("\nНе удалось обновить состояние репозитория: ") + loaded.failure;
        outcome.error = true;
        report(outcome);
        co_return outcome;
    }
    showSnapshot(std::move(*loaded.snapshot), Arrival::Reloaded, outcome);
    outcome = withLoadProblem(std::move(outcome));
    co_await saveSettings();
    co_return outcome;
}

QCoro::Task<> Workspace::saveSettings()
{
    if (m_saveSettings)
        co_await m_saveSettings();
}

std::optional<OperationSlot::Lease> Workspace::takeForDialog()
{
    if (!m_snapshot)
        return std::nullopt;
    std::optional<OperationSlot::Lease> lease = m_slot->take(m_snapshot->path, m_generation);
    if (!lease)
        report({QStringLiteral("Дождитесь завершения текущей операции."), false});
    return lease;
}

bool Workspace::stillBound(const OperationSlot::Lease &lease)
{
    if (m_snapshot && m_slot->boundTo(lease, m_snapshot->path, m_generation))
        return true;
    // Another repository was opened, or this one changed, while the user was asked: the answer
    // was meant for what was shown then.
    report({QStringLiteral("Репозиторий сменился, пока было открыто окно. Ничего не сделано."), true});
    return false;
}

QString Workspace::progressText(const GitProgress &progress)
{
    // Git's English phase names; a git that speaks another language is shown as it speaks.
    static const QHash<QString, QString> phases{
        {QStringLiteral("Counting objects"), QStringLiteral("Подсчёт объектов")},
        {QStringLiteral("Compressing objects"), QStringLiteral("Сжатие объектов")},
        {QStringLiteral("Receiving objects"), QStringLiteral("Получение объектов")},
        {QStringLiteral("Resolving deltas"), QStringLiteral("Обработка дельт")},
        {QStringLiteral("Updating files"), QStringLiteral("Извлечение файлов")},
        {QStringLiteral("Checking out files"), QStringLiteral("Извлечение файлов")},
        {QStringLiteral("Filtering content"), QStringLiteral("Фильтрация содержимого")},
        {QStringLiteral("Enumerating objects"), QStringLiteral("Перечисление объектов")},
        {QStringLiteral("Writing objects"), QStringLiteral("Отправка объектов")},
        {QStringLiteral("Unpacking objects"), QStringLiteral("Распаковка объектов")},
    };
    QString phase = progress.phase;
    // The server's phases, as git relays them.
    if (phase.startsWith(QStringLiteral("remote: ")))
        phase = phase.mid(8);
    phase = phases.value(phase, phase);
    if (progress.percent < 0)
        return phase + QStringLiteral("…");
    return phase + QStringLiteral(": ") + QString::number(progress.percent) + QStringLiteral(" %");
}

void Workspace::showProgress(const GitProgress &progress)
{
    const QString text = progressText(progress);
    if (text == m_status)
        return;
    setStatus(text, false);
    if (m_slot->report(progress.phase, progress.percent))
        Q_EMIT changed();
}

namespace {

// The lock files in a repository's git folders: its own and the shared one at the top, and the
// shared refs. A run ended halfway leaves them, and every git command after it fails until they go.
QStringList lockFiles(const QString &gitFolder)
{
    QStringList locks;
    const QString common = GitService::commonFolderOf(gitFolder);
    const QStringList lockPattern{QStringLiteral("*.lock")};
    for (const QString &folder : QSet<QString>{gitFolder, common}) {
        const QDir top(folder);
        for (const QString &name : top.entryList(lockPattern, QDir::Files | QDir::Hidden))
            locks.append(top.filePath(name));
    }
    QDirIterator refs(common + QStringLiteral("/refs"), lockPattern, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (refs.hasNext())
        locks.append(refs.next());
    locks.sort();
    return locks;
}

} // namespace

QCoro::Task<QString> Workspace::leftBehind(RepositorySnapshot::Unfinished before)
{
    // The repository's own git folder: a linked worktree's is not "<path>/.git".
    const QString gitFolder = m_snapshot ? m_snapshot->gitFolder : QString();
    if (gitFolder.isEmpty())
        co_return QString();
    const QDir top(m_snapshot->path);
    auto locks = std::make_shared<QStringList>();
    // The refs may be many thousands of loose files.
    co_await detail::onWorkerThread([locks, gitFolder] { *locks = lockFiles(gitFolder); });

    QStringList sentences;
    if (!locks->isEmpty()) {
        // Named from the repository's folder where they are inside it (".git/index.lock").
        QStringList shown;
        for (const QString &lock : std::as_const(*locks)) {
            const QString relative = top.relativeFilePath(lock);
            shown.append(QDir::toNativeSeparators(relative.startsWith(QStringLiteral("..")) ? lock : relative));
        }
        sentences.append(shown.size() == 1
                             ? QStringLiteral("Остался файл блокировки %1: если git больше не работает, удалите его.")
                                   .arg(shown.first())
                             : QStringLiteral("Остались файлы блокировки %1: если git больше не работает, удалите их.")
                                   .arg(shown.join(QStringLiteral(", "))));
    }
    // Only an operation this run left halfway: one that was waiting before is on the dashboard.
    if (const auto now = GitService::unfinishedIn(gitFolder); now != before)
        sentences.append(operationNames(now).leftOpen);
    sentences.removeAll(QString());
    co_return sentences.join(u' ');
}

QCoro::Task<Outcome> Workspace::runAction(QString progressMessage, GitAction action, QString successMessage,
                                          Reach reach, Reload reload)
{
    if (!m_snapshot)
        co_return Outcome{QString(), true};
    std::optional<OperationSlot::Lease> lease = m_slot->take(m_snapshot->path, m_generation);
    if (!lease)
        co_return Outcome{QString(), true};
    co_return co_await runHeld(*lease, std::move(progressMessage), std::move(action), std::move(successMessage), reach,
                               reload);
}

QCoro::Task<Outcome> Workspace::runHeld(OperationSlot::Lease &lease, QString progressMessage, GitAction action,
                                        QString successMessage, Reach reach, Reload reload)
{
    if (!stillBound(lease))
        co_return Outcome{m_status, true};
    QPointer<Workspace> self(this);
    beginRunning(lease, progressMessage);

    // The service must outlive the action's git runs even if the workspace goes meanwhile.
    const std::shared_ptr<GitService> git = runningGit(reach);
    const QString path = m_snapshot->path;
    const RepositorySnapshot::Unfinished unfinished = m_snapshot->unfinished;
    Outcome outcome;
    std::exception_ptr failure;
    try {
        const GitResult result = co_await action(git, path);
        if (!self)
            co_return outcome;
        // A stop pressed while git wrote files let that run finish: an action that got to its end
        // is reported as done.
        outcome.stopped = m_slot->stopped() && result.exitCode != 0;
        if (outcome.stopped) {
            // The reload after a stop must not be stopped by the same press.
            m_slot->startRunning(lease, true);
        }
        if (outcome.stopped)
            outcome.message = QStringLiteral("Операция остановлена.");
        else if (result.exitCode == 0)
            outcome.message = successMessage;
        else
            outcome.message =
                result.message().isEmpty() ? QStringLiteral("Команда завершилась с ошибкой.") : result.message();
        outcome.error = result.exitCode != 0 && !outcome.stopped;
        if (result.exitCode != 0) {
            const QString left = co_await leftBehind(unfinished);
            if (!self)
                co_return outcome;
            if (!left.isEmpty())
                outcome.message += (outcome.stopped ? u' ' : u'\n') + left;
        }
        // A stop or a failure may have left the repository anywhere: read all of it then.
        outcome = co_await this->reload(std::move(outcome), result.exitCode == 0 ? reload : Reload::Repository);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return outcome;
    if (failure) {
        outcome = Outcome{describe(failure), true};
        setStatus(outcome.message, true);
    }
    endRunning(lease);
    co_return outcome;
}

void Workspace::beginRunning(const OperationSlot::Lease &lease, const QString &progressMessage)
{
    m_followUp.reset();
    m_slot->startRunning(lease, true);
    Q_EMIT actionStarting();
    m_graphKeeper->yieldToOperation();
    report({progressMessage, false});
}

void Workspace::endRunning(const OperationSlot::Lease &lease)
{
    m_slot->stopRunning(lease);
    Q_EMIT changed();
}

} // namespace tarnwick
