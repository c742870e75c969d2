#include "app/recovery/JournalController.h"

#include "app/DialogHost.h"
#include "app/recovery/RecoveryController.h"

#include <QPointer>
#include <QRegularExpression>
#include <QHash>
#include <algorithm>

namespace tarnwick {
namespace {

// Moves of HEAD read from the reflog, and how many of the newest rows are checked for an obstacle
// as the journal opens (an older one is checked when chosen).
constexpr int reflogShown = 200;
constexpr int checkedRows = 40;

// The moves of the reflog (newest first) that were Tarnwick's own, each with the entry it was
// part of: for each action, the run of moves while it ran (the reflog counts in whole seconds) that
// leads from where HEAD stood before it to where it stood after. A move in the same second that is
// not on that way is not its.
QHash<qsizetype, qsizetype> ownMoves(const QList<ReflogMove> &moves, const QList<JournalEntry> &entries)
{
    QHash<qsizetype, qsizetype> own;
    // Newest first: a move that could belong to two actions of the same second is the later one's.
    for (qsizetype index = entries.size() - 1; index >= 0; --index) {
        const JournalEntry &entry = entries[index];
        if (entry.before.head == entry.after.head && entry.before.branch == entry.after.branch)
            continue; // HEAD did not move
        const QDateTime started = (entry.started.isValid() ? entry.started : entry.at).addSecs(-1);
        const QDateTime ended = entry.at.addSecs(1);
        const auto within = [&](qsizetype at) { return moves[at].at >= started && moves[at].at <= ended; };
        // From where HEAD stood before, or failing that (a move git logs without it, as when HEAD
        // is pointed at another branch first) from any move of that time.
        for (const bool fromBefore : {true, false}) {
            bool found = false;
            // The newest such way: an older one with the same commits (a branch that came back
            // where it was) belongs to an older action.
            for (qsizetype first = 0; first < moves.size() && !found; ++first) {
                if (!within(first) || own.contains(first) || (fromBefore && moves[first].from != entry.before.head))
                    continue;
                QList<qsizetype> run;
                for (qsizetype at = first; at >= 0 && within(at) && !own.contains(at); --at) {
                    run.append(at);
                    if (moves[at].to == entry.after.head) {
                        // And the moves after it that leave HEAD where it is (a reset to it).
                        for (qsizetype still = at - 1; still >= 0 && within(still) && !own.contains(still)
                             && moves[still].from == entry.after.head && moves[still].to == entry.after.head;
                             --still)
                            run.append(still);
                        for (const qsizetype move : std::as_const(run))
                            own.insert(move, index);
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                break;
        }
    }
    return own;
}

// A move made outside Tarnwick as an entry, on `branch` (empty: HEAD detached).
JournalEntry outsideEntry(const ReflogMove &move, const QString &branch)
{
    JournalEntry entry;
    entry.id = QStringLiteral("reflog:") + move.to + u'@' + QString::number(move.at.toSecsSinceEpoch());
    entry.at = move.at;
    entry.started = move.at;
    entry.action = QStringLiteral("outside");
    entry.detail = move.message;
    entry.before = KeptState{branch, move.from, QString()};
    entry.after = KeptState{branch, move.to, QString()};
    return entry;
}

// Which branch HEAD was on after each move, newest first: the branch it is on now, back to the
// checkout that came to it ("checkout: moving from main to feature"), then the one it left.
QStringList branchesAlong(const QList<ReflogMove> &moves, QString branch)
{
    static const QRegularExpression checkout(QStringLiteral("^checkout: moving from (.+) to (.+)$"));
    QStringList along;
    for (const ReflogMove &move : moves) {
        along.append(branch);
        if (const QRegularExpressionMatch moved = checkout.match(move.message); moved.hasMatch()) {
            const QString from = moved.captured(1);
            // A commit rather than a branch: HEAD was detached there.
            branch = move.from.startsWith(from) ? QString() : from;
        }
    }
    return along;
}

// Why the moment of `entry` cannot be returned to, told from the entry alone; empty when nothing does.
QString unkeptReason(const JournalEntry &entry)
{
    if (!entry.after.changes.startsWith(u"unkept:"))
        return QString();
    return QStringLiteral("Незакоммиченных изменений в этот момент было слишком много (%1), и они не сохранены: "
                          "вернуться к нему нельзя.")
        .arg(entry.after.changes.mid(7));
}

QCoro::Task<GitResult> runReturn(std::shared_ptr<GitService> git, QString folder, KeptState target, QString presentId,
                                 std::shared_ptr<std::optional<KeptState>> present)
{
    QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                       QStringLiteral("--untracked-files=all")};
    const qsizetype changed = JournalController::changedPaths(co_await git->git(folder, GitService::readOnly(std::move(status))));
    if (changed > JournalController::keptChangesLimit)
        co_return GitResult::refusal(QStringLiteral("Изменений сейчас слишком много (%1), чтобы сохранить их перед "
                                                    "возвратом. Закоммитьте или отмените часть из них и повторите.")
                                         .arg(changed));
    // Saved first: everything the return overwrites is kept, as a moment of its own.
    *present = co_await git->keepState(folder, journal::changesRef(presentId));
    if (!*present)
        co_return GitResult::refusal(QStringLiteral("Не удалось сохранить то, что сейчас в репозитории: возврат не "
                                                    "выполнен. Если идёт слияние или есть конфликты, сначала завершите их."));
    co_return co_await git->returnToState(std::move(folder), std::move(target));
}

} // namespace

qsizetype JournalController::changedPaths(const GitResult &status)
{
    // One entry per path; a rename names its source after it.
    qsizetype count = 0;
    const QStringList fields = status.standardOutput.split(QChar(u'\0'), Qt::SkipEmptyParts);
    for (qsizetype at = 0; at < fields.size(); ++at) {
        ++count;
        if (fields[at].startsWith(u'R') || fields[at].startsWith(u'C'))
            ++at;
    }
    return status.exitCode == 0 ? count : 0;
}

JournalController::JournalController(Workspace &work, RecoveryController &recovery, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_recovery(recovery)
{
}

QCoro::Task<QList<JournalEntry>> JournalController::entries()
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return {};
    QList<JournalEntry> recorded = journal::read(journal::fileOf(snapshot->gitFolder));
    const QList<ReflogMove> moves = co_await m_work.git()->reflogMoves(snapshot->path, reflogShown);
    QList<JournalEntry> all = recorded;
    const QStringList branches = branchesAlong(moves, snapshot->detached ? QString() : snapshot->branch);
    const QHash<qsizetype, qsizetype> own = ownMoves(moves, recorded);
    for (qsizetype at = 0; at < moves.size(); ++at) {
        if (!moves[at].at.isValid() || own.contains(at))
            continue;
        JournalEntry outside = outsideEntry(moves[at], branches[at]);
        // The reflog counts in seconds but keeps the order: the move goes after the action whose
        // moves came before it, and before the one whose moves came after.
        for (qsizetype older = at + 1; older < moves.size(); ++older) {
            if (const auto found = own.constFind(older); found != own.cend()) {
                outside.at = std::max(outside.at, recorded[*found].at.addMSecs(1));
                break;
            }
        }
        for (qsizetype newer = at - 1; newer >= 0; --newer) {
            if (const auto found = own.constFind(newer); found != own.cend()) {
                const JournalEntry &next = recorded[*found];
                outside.at = std::min(outside.at, (next.started.isValid() ? next.started : next.at).addMSecs(-1));
                break;
            }
        }
        all.append(std::move(outside));
    }
    std::stable_sort(all.begin(), all.end(), [](const JournalEntry &a, const JournalEntry &b) { return a.at > b.at; });
    co_return all;
}

QCoro::Task<> JournalController::showJournal(QObject *context)
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    QPointer<JournalController> self(this);
    const std::shared_ptr<GitService> git = m_work.git();
    const QList<JournalEntry> all = co_await entries();
    const std::optional<WorkState> here = co_await git->captureHead(snapshot->path);
    if (!self || m_work.snapshot() != snapshot)
        co_return;
    const QString headHash = here ? here->head : QString();

    QList<JournalRow> rows;
    bool currentFound = false;
    for (const JournalEntry &entry : all) {
        JournalRow row;
        row.id = entry.id;
        row.at = entry.at.toLocalTime();
        row.sentence = journal::sentence(entry);
        row.outside = entry.outside();
        // The newest moment the repository still stands at, changes and all.
        if (!currentFound && entry.after.head == headHash
            && entry.after.branch == (snapshot->detached ? QString() : snapshot->branch) && entry.after.changes.isEmpty()
            == snapshot->changes.isEmpty()) {
            row.current = true;
            currentFound = true;
        }
        if (entry.action == u"conflict")
            row.unusable = QStringLiteral("В этот момент шло слияние с конфликтами: вернуться к нему нельзя.");
        else if (const QString unkept = unkeptReason(entry); !unkept.isEmpty())
            row.unusable = unkept;
        else if (rows.size() < checkedRows && !row.current)
            row.unusable = co_await git->stateObstacle(snapshot->path, entry.after);
        if (!self)
            co_return;
        rows.append(std::move(row));
    }
    const std::optional<QString> chosen = co_await detail::askGuarded(
        QPointer<Workspace>(&m_work), m_work.dialogs().showJournal(context, std::move(rows)),
        QStringLiteral("Не удалось открыть журнал действий"));
    if (!self || !chosen)
        co_return;
    const auto entry = std::find_if(all.cbegin(), all.cend(), [&chosen](const JournalEntry &e) { return e.id == *chosen; });
    if (entry != all.cend())
        co_await returnTo(context, *entry);
}

QCoro::Task<> JournalController::returnTo(QObject *context, JournalEntry entry)
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    QPointer<JournalController> self(this);
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const std::shared_ptr<GitService> git = m_work.git();
    if (snapshot->unfinished != RepositorySnapshot::Unfinished::None) {
        m_work.report({QStringLiteral("Сначала завершите или прервите незавершённую операцию."), true});
        co_return;
    }
    const QString unkept = unkeptReason(entry);
    const QString obstacle = unkept.isEmpty() ? co_await git->stateObstacle(snapshot->path, entry.after) : unkept;
    if (!self || !m_work.stillBound(*lease))
        co_return;
    if (!obstacle.isEmpty()) {
        m_work.report({obstacle, true});
        co_return;
    }
    const QString sentence = journal::sentence(entry);
    Confirmation question;
    question.objectName = QStringLiteral("journalReturnDialog");
    question.title = QStringLiteral("Вернуться к этому моменту?");
    question.text = QStringLiteral("Ветка, индекс и файлы станут такими, какими были сразу после этого действия: %1. "
                                   "То, что есть сейчас, Tarnwick сначала сохранит в журнале, и к нему тоже можно будет "
                                   "вернуться.")
                        .arg(sentence);
    question.confirmText = QStringLiteral("Вернуться");
    question.destructive = false;
    const bool yes = co_await m_work.dialogs().confirm(context, question);
    if (!self || !yes || !m_work.stillBound(*lease))
        co_return;

    const QString presentId = journal::newId();
    auto present = std::make_shared<std::optional<KeptState>>();
    auto returned = std::make_shared<std::optional<JournalEntry>>();
    const KeptState target = entry.after;
    Workspace::GitAction action = [target, presentId, present](std::shared_ptr<GitService> runGit, QString folder) {
        return runReturn(std::move(runGit), std::move(folder), target, presentId, present);
    };
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Возвращаюсь к выбранному моменту…"),
        RecoveryController::journaled(std::move(action), QStringLiteral("return"), sentence, returned),
        QStringLiteral("Репозиторий возвращён к моменту: %1").arg(sentence));
    if (!self)
        co_return;
    if (*present && !outcome.stopped) {
        // The moment left behind, unless the journal's newest entry already holds it.
        const QList<JournalEntry> recorded = journal::read(journal::fileOf(snapshot->gitFolder));
        const bool known = !recorded.isEmpty() && recorded.last().after.branch == (*present)->branch
            && recorded.last().after.head == (*present)->head && (*present)->changes.isEmpty()
            && recorded.last().after.changes.isEmpty();
        if (!known) {
            JournalEntry left;
            left.id = presentId;
            left.at = started;
            left.started = started;
            left.action = QStringLiteral("before-return");
            left.before = **present;
            left.after = **present;
            left.repository = snapshot->path;
            m_recovery.addToJournal(left);
        }
    }
    m_recovery.journal(returned, outcome);
}

} // namespace tarnwick
