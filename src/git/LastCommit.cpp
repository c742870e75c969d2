/*
 * Reads the last commit's message, tells whether any remote-tracking branch already contains HEAD,
 * takes the last commit back, and amends it. `undoLastCommit` runs a fixed sequence of checks
 * before it changes anything: it needs a branch, an existing commit, a commit no remote ref
 * contains, and exactly one parent. It then reads the message, since the reset moves HEAD away
 * from that commit. Each step stops at the first failure or refusal and returns it as is.
 */
#include "git/GitService.h"

// The last commit: its message, whether a remote branch has it, taking it back, amending it.
namespace tarnwick {

QCoro::Task<GitResult> GitService::lastCommitMessage(QString folder)
{
    // %B is the raw subject and body; git adds a trailing newline, which the trim below removes.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"),
                          QStringLiteral("HEAD")};
    GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    result.standardOutput = result.standardOutput.trimmed();
    co_return result;
}

QCoro::Task<GitResult> GitService::lastCommitPublished(QString folder)
{
    // --count=1 makes git stop at the first remote ref containing HEAD, since only whether one
    // exists matters.
    QStringList arguments{QStringLiteral("for-each-ref"), QStringLiteral("--count=1"),
                          QStringLiteral("--format=%(refname)"), QStringLiteral("--contains"), QStringLiteral("HEAD"),
                          QStringLiteral("refs/remotes/")};
    GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    if (result.exitCode == 0)
        result.standardOutput = result.standardOutput.trimmed().isEmpty() ? QString() : QStringLiteral("yes");
    co_return result;
}

QCoro::Task<GitResult> GitService::undoLastCommit(QString folder)
{
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    // With -q, a detached HEAD prints nothing rather than an error, so empty output means there is
    // no branch; the exit code is not looked at.
    if ((co_await git(folder, std::move(branchQuery))).standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Отменить коммит можно только на ветке."));
    QStringList parentsQuery{QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n"),
                             QStringLiteral("1"), QStringLiteral("HEAD")};
    const GitResult parents = co_await git(folder, std::move(parentsQuery));
    // rev-list fails when the branch has no commit yet.
    if (parents.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("На этой ветке ещё нет коммитов."));
    const GitResult published = co_await lastCommitPublished(folder);
    if (published.exitCode != 0)
        co_return published;
    if (!published.standardOutput.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Этот коммит уже отправлен в удалённый репозиторий, и у других он "
                                                    "может уже быть. Отменить его здесь нельзя."));
    // rev-list --parents prints the commit and then its parents: "c p" gives 2 tokens and 1
    // parent, a root commit "c" gives 0, and a merge "c p1 p2" gives 2.
    const qsizetype count = parents.standardOutput.trimmed().split(u' ', Qt::SkipEmptyParts).size() - 1;
    if (count == 0)
        co_return GitResult::refusal(QStringLiteral("Это первый коммит репозитория: отменить его так нельзя."));
    if (count > 1)
        co_return GitResult::refusal(QStringLiteral("Последний коммит — слияние. Его так отменить нельзя; сразу после "
                                                    "слияния поможет «Отменить действие»."));
    // Read before the reset, while HEAD is still the commit being taken back.
    const GitResult message = co_await lastCommitMessage(folder);
    if (message.exitCode != 0)
        co_return message;
    // --soft moves only the branch, so the commit's changes stay staged and the work tree is
    // untouched.
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")};
    const GitResult undone = co_await git(std::move(folder), std::move(reset));
    if (undone.exitCode != 0)
        co_return undone;
    // The old message is returned as output so the caller can offer it again.
    co_return GitResult{message.standardOutput, QString(), 0};
}

QCoro::Task<GitResult> GitService::amendLastCommit(QString folder, QString message)
{
    // --cleanup=whitespace trims the given message but keeps lines starting with '#'.
    QStringList arguments{QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("--cleanup=whitespace"),
                          QStringLiteral("-m"), std::move(message)};
    co_return co_await gitWithoutEditor(std::move(folder), std::move(arguments));
}

} // namespace tarnwick
