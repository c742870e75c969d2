#include "app/sync/SyncController.h"

#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/recovery/RecoveryController.h"
#include "app/sync/PreviewText.h"

#include <QPointer>
#include <utility>

namespace tarnwick {
namespace {

// The push. When the remote rejects it as non-fast-forward, asks whether the remote's commits are
// ones the branch dropped (a rollback to publish): then `rollbackTip` gets the remote commit a
// force push may replace and the rejection stands; otherwise the result says to pull first.
// `rejected`: the remote refused it as non-fast-forward.
QCoro::Task<GitResult> pushOrCheckRollback(std::shared_ptr<GitService> git,
                                           std::shared_ptr<std::optional<QString>> rollbackTip,
                                           std::shared_ptr<bool> rejected, QString path)
{
    GitResult pushed = co_await git->push(path);
    if (pushed.exitCode == 0 || !SyncController::isNonFastForwardError(pushed.message()))
        co_return pushed;
    *rejected = true;
    GitResult check = co_await git->checkForcePush(std::move(path));
    if (check.exitCode != 0)
        co_return check;
    *rollbackTip = check.standardOutput;
    co_return pushed;
}

bool diverged(const RepositorySnapshot &snapshot)
{
    return snapshot.hasUpstream && !snapshot.detached && snapshot.ahead > 0 && snapshot.behind > 0;
}

} // namespace

SyncController::SyncController(Workspace &work, RecoveryController &recovery, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_recovery(recovery)
{
    connect(&m_work, &Workspace::shown, this, [this](Workspace::Arrival arrival) { refreshPreview(arrival); });
}

SyncController::~SyncController() = default;

bool SyncController::isNonFastForwardError(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("non-fast-forward")) || lower.contains(QStringLiteral("non fast-forward"))
        || (lower.contains(QStringLiteral("rejected")) && lower.contains(QStringLiteral("fast-forward")))
        || (lower.contains(QStringLiteral("не удалось отправить")) && lower.contains(QStringLiteral("быстрее")));
}

QStringList SyncController::pullPreview() const
{
    return m_preview ? previewLines(*m_preview, MoveKind::Pull) : QStringList();
}

QStringList SyncController::pushPreview() const
{
    return m_preview ? previewLines(*m_preview, MoveKind::Push) : QStringList();
}

QCoro::Task<> SyncController::refreshPreview(Workspace::Arrival arrival)
{
    // Another repository's preview is never shown for this one; the same one's stays until the
    // new one is ready, and a preview that reads the same is not drawn again.
    if (arrival == Workspace::Arrival::Opened)
        m_preview.reset();
    m_previewRuns = std::make_unique<QObject>();
    const auto snapshot = m_work.snapshot();
    if (!snapshot || !snapshot->hasUpstream || snapshot->detached
        || snapshot->unfinished != RepositorySnapshot::Unfinished::None) {
        if (std::exchange(m_preview, std::nullopt))
            Q_EMIT m_work.changed();
        co_return;
    }
    QPointer<SyncController> self(this);
    const QPointer<QObject> runs(m_previewRuns.get());
    const quint64 generation = m_work.generation();
    // Its own service: the runs end with `runs`, whatever the operation slot does meanwhile.
    const std::shared_ptr<GitService> git = m_work.git()->stoppable(m_previewRuns.get());
    std::optional<MovePreview> preview;
    try {
        preview = co_await git->previewMove(snapshot->path, MoveKind::Pull);
    } catch (...) {
        // Only a preview: the dashboard shows the repository without it.
    }
    if (!self || !runs || m_work.generation() != generation || !preview)
        co_return;
    const QStringList pull = pullPreview();
    const QStringList push = pushPreview();
    m_preview = std::move(preview);
    Q_EMIT previewReady();
    if (pull != pullPreview() || push != pushPreview())
        Q_EMIT m_work.changed();
}

QCoro::Task<> SyncController::pull()
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    const bool changesInTheWay = m_preview && !m_preview->changesInTheWay.isEmpty();
    if (diverged(*snapshot) || changesInTheWay) {
        co_await pullJoining();
        co_return;
    }
    QPointer<SyncController> self(this);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const Outcome outcome = co_await m_work.runAction(
        QStringLiteral("Загружаю изменения…"),
        RecoveryController::recording(detail::gitAction(&GitService::pull), QStringLiteral("получение изменений"), record),
        QStringLiteral("Ветка обновлена"), Workspace::Reach::Network);
    if (!self)
        co_return;
    m_recovery.offer(record, outcome);
    // The fetch found that the remote moved on as well (no fast-forward), or that its commits
    // change files the user changed too: ask how to go on.
    const auto after = m_work.snapshot();
    if (outcome.error && !outcome.stopped && after && after->path == snapshot->path
        && (diverged(*after) || (!after->clean && after->behind > 0)))
        co_await pullJoining();
}

QCoro::Task<> SyncController::pullJoining()
{
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    QPointer<SyncController> self(this);
    const auto snapshot = m_work.snapshot();
    const QString path = snapshot->path;
    const std::shared_ptr<GitService> git = m_work.git();
    const bool ask = diverged(*snapshot);
    if (ask)
        m_work.report({divergedSentence(snapshot->ahead, snapshot->behind), false});

    std::optional<PullWay> preferred;
    MovePreview preview;
    try {
        if (ask)
            preferred = co_await git->preferredPullWay(path);
        preview = co_await git->previewMove(path, MoveKind::Pull);
    } catch (...) {
        // Asked without a preview: the choice does not depend on it.
    }
    if (!self || !m_work.stillBound(*lease))
        co_return;
    QString upstream = preview.target;
    for (const GitBranch &branch : snapshot->branches)
        if (branch.current && branch.upstream)
            upstream = *branch.upstream;
    // Not diverged: a fast-forward, which only the user's changes were in the way of.
    std::optional<DivergedPullChoice> choice = DivergedPullChoice{};
    if (ask) {
        choice = co_await detail::askGuarded(
            QPointer<Workspace>(&m_work),
            m_work.dialogs().chooseDivergedPull({snapshot->branch, upstream, snapshot->ahead, snapshot->behind,
                                                 preferred.value_or(PullWay::Merge),
                                                 previewLines(preview, MoveKind::Pull)}),
            QStringLiteral("Не удалось открыть выбор способа получения"));
    }
    if (!self || !choice || !m_work.stillBound(*lease))
        co_return;

    // A rebase refuses with any change to a tracked file; a merge only where the incoming commits
    // touch a changed file. New files are in the way only of commits that bring the same names.
    QString asideRef;
    const QList<GitChange> &changes = m_work.snapshot()->changes;
    const bool trackedChanges =
        std::any_of(changes.cbegin(), changes.cend(), [](const GitChange &change) { return !change.untracked(); });
    const bool inTheWay =
        !preview.changesInTheWay.isEmpty() || (choice->way == PullWay::Rebase && trackedChanges);
    if (inTheWay) {
        Confirmation question;
        question.objectName = QStringLiteral("setAsideDialog");
        question.title = QStringLiteral("Отложить ваши изменения?");
        question.text = QStringLiteral("Ваши незакоммиченные изменения мешают получению. Tarnwick отложит их, получит "
                                       "коммиты и вернёт изменения. Если они не вернутся без конфликтов, они останутся "
                                       "отложенными на этой ветке, и их можно будет вернуть позже.");
        for (const GitChange &change : m_work.snapshot()->changes)
            question.items.append(change.path);
        question.confirmText = QStringLiteral("Отложить и получить");
        question.destructive = false;
        const bool yes = co_await m_work.dialogs().confirm(nullptr, question);
        if (!self || !yes || !m_work.stillBound(*lease))
            co_return;
        asideRef = GitService::leftRef(snapshot->branch);
    }
    if (choice->remember) {
        const GitResult remembered = co_await git->rememberPullWay(path, choice->way);
        if (!self || !m_work.stillBound(*lease))
            co_return;
        if (remembered.exitCode != 0) {
            m_work.report({remembered.message(), true});
            co_return;
        }
    }

    const bool merge = choice->way == PullWay::Merge;
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const Outcome outcome = co_await m_work.runHeld(
        *lease, merge ? QStringLiteral("Получаю и сливаю изменения…") : QStringLiteral("Получаю и перебазирую ваши коммиты…"),
        RecoveryController::recording(detail::gitAction(&GitService::pullWith, choice->way, asideRef),
                                      QStringLiteral("получение изменений"), record),
        !ask ? QStringLiteral("Ветка обновлена")
        : merge ? QStringLiteral("Ветки слиты: ваши коммиты и коммиты с сервера теперь вместе")
                : QStringLiteral("Ваши коммиты перенесены поверх коммитов с сервера"),
        Workspace::Reach::Network);
    if (self)
        m_recovery.offer(record, outcome);
}

QCoro::Task<> SyncController::fetch()
{
    co_await m_work.runAction(QStringLiteral("Получаю обновления…"), detail::gitAction(&GitService::fetch),
                              QStringLiteral("Обновления получены"), Workspace::Reach::Network);
}

QCoro::Task<> SyncController::push()
{
    // Held from the push to the answer about replacing the remote branch and the force push after
    // it, so that the answer acts on the repository it was asked about.
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    std::optional<OperationSlot::Lease> lease = m_work.slot().take(snapshot->path, m_work.generation());
    if (!lease)
        co_return;
    QPointer<SyncController> self(this);
    auto rollbackTip = std::make_shared<std::optional<QString>>();
    auto rejected = std::make_shared<bool>(false);
    Workspace::GitAction pushing = [rollbackTip, rejected](std::shared_ptr<GitService> git, QString path) {
        return pushOrCheckRollback(std::move(git), rollbackTip, rejected, std::move(path));
    };
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome pushed = co_await m_work.runHeld(
        *lease, QStringLiteral("Отправляю изменения…"),
        RecoveryController::journaled(std::move(pushing), QStringLiteral("push"), QString(), entry),
        QStringLiteral("Изменения отправлены"), Workspace::Reach::Network);
    if (self && !pushed.error && m_work.snapshot()) {
        // Said, not offered: what others may already have fetched cannot be taken back.
        m_recovery.offer(UndoRecord{UndoRecord::Kind::Push, QStringLiteral("отправку"), m_work.snapshot()->path,
                                    {}, {}, {}, {}, {}, *entry});
    }
    if (self && pushed.error && !pushed.stopped && *rejected && !*rollbackTip) {
        // The remote has commits this branch never had: the way on is to get them, never to force.
        m_work.offerFollowUp({QStringLiteral("Сначала получите их"), [self] {
                                  if (self)
                                      self->pull();
                              }});
    }
    if (!self || !*rollbackTip || m_work.slot().stopped())
        co_return;

    const QString branch = m_work.snapshot() ? m_work.snapshot()->branch : QStringLiteral("текущая");
    const bool replace = co_await m_work.dialogs().confirmForcePush(branch);
    if (!self || !replace)
        co_return;
    // Replaces exactly the remote commit that was checked; anything pushed since is kept.
    const Outcome forced = co_await m_work.runHeld(*lease, QStringLiteral("Безопасно перезаписываю удалённую ветку…"),
                                                   detail::gitAction(&GitService::forcePushWithLease, **rollbackTip),
                                                   QStringLiteral("Откат опубликован в удалённую ветку"),
                                                   Workspace::Reach::Network);
    if (self && !forced.error && !forced.stopped)
        co_await m_recovery.journalNow(QStringLiteral("push"), QString());
}

} // namespace tarnwick
