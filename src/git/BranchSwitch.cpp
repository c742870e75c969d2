/*
 * Switches the checked-out branch in two ways. switchBranch first makes sure the branch exists and
 * that none of its new files would land on the user's own, then runs checkout and turns git's
 * refusals into messages that name the files. switchLeavingChanges puts the changes aside before
 * calling switchBranch and brings them back if the switch is refused.
 */
#include "git/GitService.h"
#include "git/PathLists.h"

// Switching branch with the uncommitted changes carried along, or left behind on the branch.
namespace tarnwick {

QCoro::Task<GitResult> GitService::switchBranch(QString folder, QString branch)
{
    // The full refs/heads/ name keeps a tag or other ref named like the branch from being taken;
    // -q keeps a missing branch quiet, so the exit code and empty output tell it.
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), endOfOptions(),
                        QStringLiteral("refs/heads/") + branch + QStringLiteral("^{commit}")};
    const GitResult target = co_await git(folder, std::move(resolve));
    if (target.exitCode != 0 || target.standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Ветка «") + branch + QStringLiteral("» не найдена."));
    // With no commit yet there is no HEAD to compare with, so the check for files in the way is
    // skipped.
    if (co_await hasHead(folder)) {
        if (auto refused = co_await filesInTheWay(
                folder, QStringLiteral("HEAD"), target.standardOutput.trimmed(),
                QStringLiteral("Переключение отменено: файлы ветки «") + branch
                    + QStringLiteral("» заменили бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: ")))
            co_return *refused;
    }
    const GitResult switched = co_await checkout(folder, branch);
    if (switched.exitCode == 0)
        co_return switched;
    const QString message = switched.message();
    const QStringList names = pathlists::namedInMessage(message);
    // The untracked case is tested first: its wording also holds the phrase the next test looks
    // for, so this order picks the more exact message.
    if (message.contains(QStringLiteral("untracked working tree files would be overwritten")))
        co_return GitResult::refusal(QStringLiteral("На ветке «") + branch
                                     + QStringLiteral("» есть файлы с теми же именами, что у ваших новых файлов. Оставьте "
                                                      "изменения здесь или переместите эти файлы: ")
                                     + pathlists::firstNames(names));
    if (message.contains(QStringLiteral("would be overwritten")))
        co_return GitResult::refusal(QStringLiteral("Ваши изменения нельзя перенести: на ветке «") + branch
                                     + QStringLiteral("» эти файлы другие. Оставьте изменения здесь или создайте коммит: ")
                                     + pathlists::firstNames(names));
    if (message.contains(QStringLiteral("resolve your current index")) || message.contains(QStringLiteral("unmerged")))
        co_return GitResult::refusal(
            QStringLiteral("Сначала разрешите конфликты и завершите или прервите незавершённую операцию."));
    // Any other failure goes back with git's own message.
    co_return switched;
}

QCoro::Task<GitResult> GitService::switchLeavingChanges(QString folder, QString from, QString to)
{
    // The ref is derived from the branch being left, so the changes are kept under that branch
    // until restoreSaved takes them back.
    const QString ref = leftRef(from);
    const GitResult left =
        co_await putAside(folder, {}, ref, QStringLiteral("Оставлены на ветке «") + from + QStringLiteral("»"));
    if (left.exitCode != 0)
        co_return left;
    const GitResult switched = co_await switchBranch(folder, std::move(to));
    // Refused: the changes come back where they were, on the branch still checked out.
    if (switched.exitCode != 0)
        co_await restoreSaved(std::move(folder), ref);
    co_return switched;
}

} // namespace tarnwick
