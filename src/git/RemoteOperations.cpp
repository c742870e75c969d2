#include "git/GitService.h"

#include "git/ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <variant>

namespace tarnwick {
namespace {

QStringList remoteNames(const GitResult &result)
{
    QStringList names;
    for (const QString &line : result.standardOutput.split(u'\n')) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// Where a push of the current branch goes.
struct PushTarget {
    QString branch;       // the local branch
    QString remote;
    QString remoteBranch; // its full name on the remote
    bool hasUpstream = false;
};

QCoro::Task<QString> configValue(GitService &git, QString folder, QString key)
{
    QStringList query{QStringLiteral("config"), QStringLiteral("--get"), std::move(key)};
    const GitResult value = co_await git.git(std::move(folder), std::move(query));
    co_return value.exitCode == 0 ? value.standardOutput.trimmed() : QString();
}

// The current branch, its upstream or else the remote to set one on ("origin", or the only remote);
// or the result to stop with: git's failure, or a refusal in the words `noRemote` for a branch
// with nowhere to go.
QCoro::Task<std::variant<PushTarget, GitResult>> pushTarget(GitService &git, QString folder, QString noRemote)
{
    QStringList branchQuery{QStringLiteral("branch"), QStringLiteral("--show-current")};
    const GitResult current = co_await git.git(folder, std::move(branchQuery));
    if (current.exitCode != 0)
        co_return current;
    const QString branch = current.standardOutput.trimmed();
    if (branch.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Нельзя отправить изменения: сначала переключитесь на локальную ветку."));

    QStringList upstreamQuery{QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                              QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")};
    const GitResult upstream = co_await git.git(folder, std::move(upstreamQuery));
    QString remote = co_await configValue(git, folder, QStringLiteral("branch.") + branch + QStringLiteral(".remote"));
    if (upstream.exitCode == 0 && !upstream.standardOutput.trimmed().isEmpty()) {
        QString merge = co_await configValue(git, folder, QStringLiteral("branch.") + branch + QStringLiteral(".merge"));
        // Written by hand it may be a short name, which git takes for a branch.
        if (!merge.startsWith(QStringLiteral("refs/")))
            merge.prepend(QStringLiteral("refs/heads/"));
        co_return PushTarget{branch, std::move(remote), std::move(merge), true};
    }

    QStringList remoteQuery{QStringLiteral("remote")};
    const QStringList names = remoteNames(co_await git.git(folder, std::move(remoteQuery)));
    if (remote.isEmpty()) {
        if (names.contains(QStringLiteral("origin")))
            remote = QStringLiteral("origin");
        else if (names.size() == 1)
            remote = names.first();
    }
    if (remote.isEmpty())
        co_return GitResult::refusal(noRemote);
    co_return PushTarget{branch, std::move(remote), QStringLiteral("refs/heads/") + branch, false};
}

// How many of the branch's latest reflog entries are searched for a dropped commit: a rollback
// worth publishing is recent, and the hashes must fit on one command line (Windows: 32K).
constexpr int reflogEntriesSearched = 500;

// Whether `commit` was ever on `branch`: one of the commits its reflog recorded, or an ancestor of
// one. A commit this repository does not have never was.
QCoro::Task<bool> branchOnceHeld(GitService &git, QString folder, QString branch, QString commit)
{
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                        GitService::endOfOptions(), commit + QStringLiteral("^{commit}")};
    const GitResult resolved = co_await git.git(folder, std::move(resolve));
    if (resolved.exitCode != 0)
        co_return false;

    const QString ref = QStringLiteral("refs/heads/") + branch;
    QStringList reflogQuery{QStringLiteral("rev-list"), QStringLiteral("--walk-reflogs"),
                            QStringLiteral("--max-count=%1").arg(reflogEntriesSearched), GitService::endOfOptions(), ref};
    const GitResult reflog = co_await git.git(folder, std::move(reflogQuery));
    // Its tip too: a branch may have no reflog at all.
    QStringList held{ref};
    if (reflog.exitCode == 0) {
        for (const QString &line : reflog.standardOutput.split(u'\n', Qt::SkipEmptyParts))
            if (!held.contains(line.trimmed()))
                held.append(line.trimmed());
    }
    // Lists the commit itself unless it is reachable from one of them; --ignore-missing skips an
    // entry whose commit has been pruned.
    QStringList reachable{QStringLiteral("rev-list"), QStringLiteral("--ignore-missing"), QStringLiteral("--max-count=1"),
                          GitService::endOfOptions(), resolved.standardOutput.trimmed()};
    for (const QString &hash : std::as_const(held))
        reachable.append(u'^' + hash);
    const GitResult unreached = co_await git.git(std::move(folder), std::move(reachable));
    co_return unreached.exitCode == 0 && unreached.standardOutput.trimmed().isEmpty();
}

QString pullFirst()
{
    return QStringLiteral("В удалённой ветке есть коммиты, которых у вас не было. Сначала получите их кнопкой Pull.");
}

QString noForcePushRemote()
{
    return QStringLiteral("Для безопасной принудительной отправки настройте upstream или remote origin.");
}

// Git's version from `git --version` ("git version 2.39.2", "git version 2.30.0.windows.1");
// none when the text says something else.
std::optional<std::pair<int, int>> gitVersion(const QString &text)
{
    static const QRegularExpression version(QStringLiteral("^git version (\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = version.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair{match.captured(1).toInt(), match.captured(2).toInt()};
}

} // namespace

QCoro::Task<GitResult> GitService::push(QString folder)
{
    const std::variant<PushTarget, GitResult> target = co_await pushTarget(
        *this, folder,
        QStringLiteral("У этой ветки нет upstream. Добавьте удалённый репозиторий origin или настройте upstream вручную."));
    if (const auto *stop = std::get_if<GitResult>(&target))
        co_return *stop;
    const PushTarget &to = std::get<PushTarget>(target);
    QStringList arguments{QStringLiteral("push")};
    if (!to.hasUpstream)
        arguments << QStringLiteral("--set-upstream") << endOfOptions() << to.remote << to.branch;
    co_return co_await transfer(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::transfer(QString folder, QStringList arguments)
{
    if (!m_progressSink)
        co_return co_await git(std::move(folder), std::move(arguments));
    // Git reports progress only to a terminal unless asked.
    arguments.insert(1, QStringLiteral("--progress"));
    detail::ProcessRequest run = inRepository(std::move(folder), std::move(arguments));
    auto reader = std::make_shared<GitProgressReader>();
    run.onStandardError = [reader, sink = m_progressSink](const QByteArray &chunk) {
        // Line by line, so that a phase said and finished within one chunk is reported too.
        qsizetype start = 0;
        for (qsizetype at = 0; at < chunk.size(); ++at) {
            if (chunk.at(at) != '\r' && chunk.at(at) != '\n')
                continue;
            if (const std::optional<GitProgress> progress = reader->feed(chunk.sliced(start, at + 1 - start)))
                sink(*progress);
            start = at + 1;
        }
        if (start < chunk.size())
            if (const std::optional<GitProgress> progress = reader->feed(chunk.sliced(start)))
                sink(*progress);
    };
    GitResult result = co_await execute(std::move(run));
    reader->finish();
    const QString messages = reader->messages();
    if (result.standardError.isEmpty())
        result.standardError = messages;
    else if (!messages.isEmpty())
        result.standardError += u'\n' + messages;
    co_return result;
}

QCoro::Task<std::optional<GitResult>> GitService::forcePushUnsupported(QString folder)
{
    if (!m_forceIfIncludes || !gitExecutable || m_forceIfIncludes->first != *gitExecutable) {
        QStringList arguments{QStringLiteral("--version")};
        const GitResult version = co_await run(std::move(folder), std::move(arguments));
        if (version.exitCode != 0)
            co_return version;
        // A version this cannot read is left to git, which refuses an option it does not know.
        const std::optional<std::pair<int, int>> found = gitVersion(version.standardOutput);
        m_forceIfIncludes = {gitExecutable.value_or(QString()), !found || *found >= std::pair{2, 30}};
    }
    if (!m_forceIfIncludes->second)
        co_return GitResult::refusal(QStringLiteral("Для безопасной принудительной отправки нужен Git 2.30 или новее. Обновите Git."));
    co_return std::nullopt;
}

QCoro::Task<GitResult> GitService::checkForcePush(QString folder)
{
    const std::variant<PushTarget, GitResult> target = co_await pushTarget(*this, folder, noForcePushRemote());
    if (const auto *stop = std::get_if<GitResult>(&target))
        co_return *stop;
    const PushTarget to = std::get<PushTarget>(target);
    if (std::optional<GitResult> unsupported = co_await forcePushUnsupported(folder))
        co_return *unsupported;

    // The remote itself, not the remote-tracking branch, which is as old as the last fetch.
    QStringList query{QStringLiteral("ls-remote"), endOfOptions(), to.remote, to.remoteBranch};
    const GitResult listed = co_await git(folder, std::move(query));
    if (listed.exitCode != 0)
        co_return listed;
    QString tip;
    for (const QString &line : listed.standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        // A pattern matches the end of longer names too: only the branch's own line counts.
        if (line.section(u'\t', 1) == to.remoteBranch)
            tip = line.section(u'\t', 0, 0).trimmed();
    }
    if (!tip.isEmpty() && !co_await branchOnceHeld(*this, folder, to.branch, tip))
        co_return GitResult::refusal(pullFirst());
    co_return GitResult{tip, QString(), 0};
}

QCoro::Task<GitResult> GitService::forcePushWithLease(QString folder, QString expectedTip)
{
    const std::variant<PushTarget, GitResult> target = co_await pushTarget(*this, folder, noForcePushRemote());
    if (const auto *stop = std::get_if<GitResult>(&target))
        co_return *stop;
    const PushTarget to = std::get<PushTarget>(target);
    if (std::optional<GitResult> unsupported = co_await forcePushUnsupported(folder))
        co_return *unsupported;
    if (!expectedTip.isEmpty() && !co_await branchOnceHeld(*this, folder, to.branch, expectedTip))
        co_return GitResult::refusal(pullFirst());

    // The lease names the commit that was checked: a bare --force-with-lease compares with the
    // remote-tracking branch, which any fetch moves to whatever a colleague pushed. Beside an
    // expected value git skips the --force-if-includes check; the reflog check above does it.
    QStringList arguments{QStringLiteral("push"),
                          QStringLiteral("--force-with-lease=") + to.remoteBranch + u':' + expectedTip,
                          QStringLiteral("--force-if-includes")};
    if (!to.hasUpstream)
        arguments.append(QStringLiteral("--set-upstream"));
    arguments << endOfOptions() << to.remote << QStringLiteral("refs/heads/") + to.branch + u':' + to.remoteBranch;
    co_return co_await transfer(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::fetchForPull(QString folder)
{
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    const GitResult current = co_await git(folder, std::move(branchQuery));
    if (current.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("Нельзя получить изменения: сначала переключитесь на локальную ветку."));
    const QString branch = current.standardOutput.trimmed();
    const QString upstream =
        co_await configValue(*this, folder, QStringLiteral("branch.") + branch + QStringLiteral(".merge"));
    if (upstream.isEmpty())
        co_return GitResult::refusal(
            QStringLiteral("У этой ветки нет upstream, и получать изменения неоткуда. Настройте upstream вручную."));

    // As pull fetches: from the branch's remote, and FETCH_HEAD marks its upstream for merging.
    QStringList fetchArguments{QStringLiteral("fetch")};
    const GitResult fetched = co_await transfer(folder, std::move(fetchArguments));
    if (fetched.exitCode != 0)
        co_return fetched;
    QStringList where{QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("FETCH_HEAD")};
    const GitResult fetchHead = co_await git(folder, std::move(where));
    if (fetchHead.exitCode != 0)
        co_return fetchHead;
    // A merge of FETCH_HEAD with nothing marked for it says "Already up to date": the upstream
    // branch is gone from the remote, and that is what the user must hear.
    QFile heads(QDir(folder).filePath(fetchHead.standardOutput.trimmed()));
    bool marked = false;
    if (heads.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : heads.readAll().split('\n'))
            marked = marked || (!line.isEmpty() && line.split('\t').value(1).isEmpty());
    }
    if (!marked)
        co_return GitResult::refusal(QStringLiteral("Ветки upstream больше нет в удалённом репозитории. Настройте "
                                                    "upstream вручную."));
    co_return GitResult{branch, fetched.standardError, 0};
}

QCoro::Task<GitResult> GitService::pull(QString folder)
{
    // `git pull --ff-only` in its two halves, so that each is stopped as it may be: the transfer
    // (stoppable, and ended by a long silence) and the fast-forward that writes the work tree
    // (which runs to its end).
    const GitResult fetched = co_await fetchForPull(folder);
    if (fetched.exitCode != 0)
        co_return fetched;

    QStringList fastForward{QStringLiteral("merge"), QStringLiteral("--ff-only"), QStringLiteral("FETCH_HEAD")};
    // The branch's reflog says "pull", as it would after git's own pull.
    QList<std::pair<QString, QString>> reflog{{QStringLiteral("GIT_REFLOG_ACTION"), QStringLiteral("pull --ff-only")}};
    GitResult merged = co_await gitWithVariables(std::move(folder), std::move(fastForward), std::move(reflog));
    // What the transfer said comes first, as in git's own pull.
    merged.standardError = fetched.standardError + merged.standardError;
    co_return merged;
}

QCoro::Task<GitResult> GitService::fetch(QString folder)
{
    QStringList arguments{QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")};
    co_return co_await transfer(std::move(folder), std::move(arguments));
}

QString GitService::cloneTargetPath(QString address, QString parentFolder, QChar separator)
{
    static const QRegularExpression trailingSlashes(QStringLiteral("[/\\\\]+$"));
    static const QRegularExpression pieceSeparators(QStringLiteral("[/\\\\:]"));
    QString trimmed = address.trimmed();
    trimmed.remove(trailingSlashes);
    QString piece = trimmed.split(pieceSeparators).last();
    if (piece.endsWith(QStringLiteral(".git")))
        piece.chop(4);
    parentFolder.remove(trailingSlashes);
    return parentFolder + separator + (piece.isEmpty() ? QStringLiteral("repository") : piece);
}

QCoro::Task<GitResult> GitService::clone(QString address, QString parentFolder)
{
    // "--" ends git's options: an address from a search result that begins with a hyphen stays an
    // address.
    QStringList arguments{QStringLiteral("clone"), QStringLiteral("--"), address,
                          cloneTargetPath(address, parentFolder)};
    co_return co_await run(std::move(parentFolder), std::move(arguments));
}

namespace {

// What a cancelled clone may clean up: only what it made.
enum class TargetBefore { Missing, EmptyFolder, Occupied };

TargetBefore targetBefore(const QString &target)
{
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return TargetBefore::Missing;
    if (info.isDir() && !info.isSymLink()
        && QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return TargetBefore::EmptyFolder;
    return TargetBefore::Occupied;
}

void removeCloneLeftovers(const QString &target, TargetBefore before)
{
    switch (before) {
    case TargetBefore::Missing:
        QDir(target).removeRecursively();
        break;
    case TargetBefore::EmptyFolder: {
        const QDir folder(target);
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        break;
    }
    case TargetBefore::Occupied:
        break;
    }
}

} // namespace

QCoro::Task<GitResult> GitService::cloneWithProgress(QString address, QString parentFolder,
                                                     std::function<void(const GitProgress &)> onProgress,
                                                     QObject *owner)
{
    const QString target = cloneTargetPath(address, parentFolder);
    const TargetBefore before = targetBefore(target);
    // --progress: git reports only to a terminal otherwise.
    detail::ProcessRequest clone = request(
        parentFolder, {QStringLiteral("clone"), QStringLiteral("--progress"), QStringLiteral("--"), address, target});
    auto reader = std::make_shared<GitProgressReader>();
    clone.onStandardError = [reader, onProgress](const QByteArray &chunk) {
        if (const std::optional<GitProgress> progress = reader->feed(chunk); progress && onProgress)
            onProgress(*progress);
    };
    const QPointer<QObject> watched(owner);
    clone.owner = owner;
    clone.hasOwner = owner != nullptr;
    clone.awaitEndAfterKill = true;
    GitResult result = co_await execute(std::move(clone));
    if (owner && !watched) {
        // A big half-made clone takes a while to remove: off the window's thread.
        co_await detail::onWorkerThread([target, before] { removeCloneLeftovers(target, before); });
        co_return GitResult{QString(), QStringLiteral("Операция отменена."), cancelledExitCode};
    }
    reader->finish();
    // Git's own messages without the progress reports, as a clone without --progress would give.
    if (result.standardError.isEmpty())
        result.standardError = reader->messages();
    co_return result;
}

std::optional<QString> GitService::sshHost(QString address)
{
    static const QRegularExpression urlForm(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*)://"));
    static const QRegularExpression scpForm(QStringLiteral("^(?:[^@/]+@)?([^/:]+):.+$"));

    if (const QRegularExpressionMatch url = urlForm.match(address); url.hasMatch()) {
        const QString scheme = url.captured(1).toLower();
        if (scheme != u"ssh" && scheme != u"git+ssh")
            return std::nullopt;
        const QString host = QUrl(address).host();
        if (host.isEmpty())
            return std::nullopt;
        return host;
    }
    const QRegularExpressionMatch scp = scpForm.match(address);
    if (!scp.hasMatch())
        return std::nullopt;
    return scp.captured(1);
}

QCoro::Task<std::optional<GitSshCheck>> GitService::checkSshRemote(QString folder)
{
    QStringList remoteQuery{QStringLiteral("remote")};
    const GitResult remotes = co_await git(folder, std::move(remoteQuery));
    if (remotes.exitCode != 0)
        co_return std::nullopt;

    for (const QString &name : remoteNames(remotes)) {
        QStringList urlQuery{QStringLiteral("remote"), QStringLiteral("get-url"), endOfOptions(), name};
        const GitResult url = co_await git(folder, std::move(urlQuery));
        if (url.exitCode != 0)
            continue;
        const std::optional<QString> host = sshHost(url.standardOutput.trimmed());
        if (!host)
            continue;
        GitResult access = co_await checkSshRemoteAccess(folder, name);
        co_return GitSshCheck{name, *host, std::move(access)};
    }
    co_return std::nullopt;
}

QCoro::Task<GitResult> GitService::checkSshRemoteAccess(QString folder, QString remoteName)
{
    // A remote called "--upload-pack=…" in the repository's config must stay a name.
    QStringList arguments{QStringLiteral("ls-remote"), endOfOptions(), std::move(remoteName)};
    // Git and ssh must fail rather than ask: no password prompt, no pass phrase, no host-key question.
    RunOptions options;
    options.variables = {{QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
                         {QStringLiteral("GIT_SSH_COMMAND"),
                          QStringLiteral("ssh -o BatchMode=yes -o ConnectTimeout=8 -o ConnectionAttempts=1")}};
    detail::ProcessRequest request = inRepository(std::move(folder), std::move(arguments), std::move(options));
    request.timeout = m_sshCheckTimeout;
    // On time-out the whole tree goes, ssh included; its pipes are not waited for.
    co_return co_await execute(std::move(request), QStringLiteral("Проверка SSH превысила лимит времени в 12 секунд."));
}

} // namespace tarnwick
