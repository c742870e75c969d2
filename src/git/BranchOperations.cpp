#include "git/GitService.h"
#include "git/ProcessRun.h"
#include "git/SnapshotParsers.h"

namespace tarnwick {
namespace {

GitResult refusal(const QString &text)
{
    return GitResult{QString(), text, 1};
}

} // namespace

QCoro::Task<GitResult> GitService::checkout(QString folder, QString branch)
{
    // Names come from the repository's refs, where "-x" or "--orphan" can stand: never options.
    QStringList arguments{QStringLiteral("switch"), endOfOptions(), std::move(branch)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::createBranch(QString folder, QString name)
{
    QStringList arguments{QStringLiteral("switch"), QStringLiteral("-c"), std::move(name)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::deleteBranch(QString folder, QString branch)
{
    // -d, never -D: git keeps a branch whose work is not merged anywhere.
    QStringList arguments{QStringLiteral("branch"), QStringLiteral("-d"), endOfOptions(), std::move(branch)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::branchHead(QString folder, QString branch)
{
    // The full name: a tag called like the branch would otherwise win.
    QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), endOfOptions(),
                          QStringLiteral("refs/heads/") + branch + QStringLiteral("^{commit}")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::merge(QString folder, QString branch)
{
    QStringList arguments{QStringLiteral("merge"), QStringLiteral("--no-edit"), endOfOptions(), std::move(branch)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::createTag(QString folder, QString tag, QString message)
{
    QStringList arguments{QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), std::move(message),
                          endOfOptions(), std::move(tag)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::pushTag(QString folder, QString remote, QString tag)
{
    QStringList arguments{QStringLiteral("push"), endOfOptions(), std::move(remote), QStringLiteral("refs/tags/") + tag};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<QList<GitCommit>> GitService::loadHistory(QString folder)
{
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--topo-order"), QStringLiteral("--date=iso-strict"),
                          snapshot::commitFormat()};
    const GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    if (result.exitCode != 0) {
        const QString message = result.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось загрузить историю коммитов.") : message);
    }
    co_return snapshot::parseCommits(result.standardOutput);
}

QCoro::Task<std::shared_ptr<const CommitLog>> GitService::streamHistory(QString folder, QObject *owner)
{
    auto log = std::make_shared<CommitLog>();
    detail::ProcessRequest request;
    request.arguments = readOnly({QStringLiteral("-C"), folder, QStringLiteral("log"), QStringLiteral("--topo-order"),
                                  QStringLiteral("--date=iso-strict"), snapshot::commitFormat()});
    request.workingFolder = std::move(folder);
    request.environment = m_environment;
    // Indexed as git writes it, so the whole output never waits in a second buffer.
    request.onStandardOutput = [log](const QByteArray &chunk) { log->append(chunk); };
    request.owner = owner;
    request.hasOwner = true;
    const GitResult result = co_await execute(std::move(request));
    if (result.exitCode != 0) {
        const QString message = result.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось загрузить историю коммитов.") : message);
    }
    log->finish();
    co_return std::shared_ptr<const CommitLog>(std::move(log));
}

QCoro::Task<GitResult> GitService::rollbackToCommit(QString folder, QString commitHash)
{
    // Each check sees the state the one before it left; nothing changes until the last step.
    QStringList branchQuery{QStringLiteral("branch"), QStringLiteral("--show-current")};
    const GitResult branch = co_await git(folder, std::move(branchQuery));
    if (branch.exitCode != 0 || branch.standardOutput.trimmed().isEmpty())
        co_return refusal(QStringLiteral("Откат доступен только на локальной ветке, не в detached HEAD."));

    QStringList statusQuery{QStringLiteral("status"), QStringLiteral("--porcelain=v1")};
    const GitResult status = co_await git(folder, std::move(statusQuery));
    if (status.exitCode != 0)
        co_return status;
    if (!status.standardOutput.trimmed().isEmpty())
        co_return refusal(QStringLiteral("Сначала сохраните или уберите незакоммиченные изменения."));

    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("--verify"), commitHash + QStringLiteral("^{commit}")};
    const GitResult resolved = co_await git(folder, std::move(resolve));
    if (resolved.exitCode != 0) {
        const QString message = resolved.message();
        co_return GitResult{QString(), message.isEmpty() ? QStringLiteral("Выбранный коммит не найден.") : message,
                            resolved.exitCode};
    }
    const QString target = resolved.standardOutput.trimmed();

    QStringList ancestry{QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), target, QStringLiteral("HEAD")};
    const GitResult ancestor = co_await git(folder, std::move(ancestry));
    if (ancestor.exitCode != 0)
        co_return refusal(
            QStringLiteral("Выбранный коммит не входит в историю текущей ветки. Откат отменён."));

    QStringList reset{QStringLiteral("reset"), QStringLiteral("--hard"), target};
    co_return co_await git(std::move(folder), std::move(reset));
}

} // namespace tarnwick
