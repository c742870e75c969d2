#include "git/GitService.h"

#include "git/ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace tarnwick {
namespace {

GitResult refusal(const QString &text)
{
    return GitResult{QString(), text, 1};
}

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

} // namespace

QCoro::Task<GitResult> GitService::push(QString folder)
{
    co_return co_await pushCurrentBranch(std::move(folder), false);
}

QCoro::Task<GitResult> GitService::forcePushWithLease(QString folder)
{
    co_return co_await pushCurrentBranch(std::move(folder), true);
}

QCoro::Task<GitResult> GitService::pushCurrentBranch(QString folder, bool withLease)
{
    QStringList branchQuery{QStringLiteral("branch"), QStringLiteral("--show-current")};
    const GitResult current = co_await git(folder, std::move(branchQuery));
    if (current.exitCode != 0)
        co_return current;
    const QString branch = current.standardOutput.trimmed();
    if (branch.isEmpty())
        co_return refusal(QStringLiteral("Нельзя отправить изменения: сначала переключитесь на локальную ветку."));

    // A lease without an expected value compares the remote branch with our remote-tracking
    // branch: someone else's push since our last fetch makes git refuse. Never a plain --force.
    QStringList pushArguments{QStringLiteral("push")};
    if (withLease)
        pushArguments.append(QStringLiteral("--force-with-lease"));

    QStringList upstreamQuery{QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                              QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")};
    const GitResult upstream = co_await git(folder, std::move(upstreamQuery));
    if (upstream.exitCode == 0 && !upstream.standardOutput.trimmed().isEmpty())
        co_return co_await git(std::move(folder), std::move(pushArguments));

    QStringList configQuery{QStringLiteral("config"), QStringLiteral("--get"),
                            QStringLiteral("branch.") + branch + QStringLiteral(".remote")};
    const GitResult configured = co_await git(folder, std::move(configQuery));
    QString remote = configured.exitCode == 0 ? configured.standardOutput.trimmed() : QString();

    QStringList remoteQuery{QStringLiteral("remote")};
    const QStringList names = remoteNames(co_await git(folder, std::move(remoteQuery)));
    if (remote.isEmpty()) {
        if (names.contains(QStringLiteral("origin")))
            remote = QStringLiteral("origin");
        else if (names.size() == 1)
            remote = names.first();
    }
    if (remote.isEmpty()) {
        co_return refusal(withLease
            ? QStringLiteral("Для безопасной принудительной отправки настройте upstream или remote origin.")
            : QStringLiteral("У этой ветки нет upstream. Добавьте удалённый репозиторий origin или настройте upstream вручную."));
    }
    pushArguments << QStringLiteral("--set-upstream") << endOfOptions() << remote << branch;
    co_return co_await git(std::move(folder), std::move(pushArguments));
}

QCoro::Task<GitResult> GitService::pull(QString folder)
{
    QStringList arguments{QStringLiteral("pull"), QStringLiteral("--ff-only")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::fetch(QString folder)
{
    QStringList arguments{QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")};
    co_return co_await git(std::move(folder), std::move(arguments));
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

QCoro::Task<GitResult> GitService::clone(QString address, QString parentFolder,
                                         std::function<void(const GitProgress &)> onProgress, QObject *owner)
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
    detail::ProcessRequest request;
    // A remote called "--upload-pack=…" in the repository's config must stay a name.
    request.arguments = QStringList{QStringLiteral("-C"), std::move(folder), QStringLiteral("ls-remote"),
                                    endOfOptions(), std::move(remoteName)};
    // Git and ssh must fail rather than ask: no password prompt, no pass phrase, no host-key question.
    request.environment = m_environment;
    request.environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    request.environment.insert(QStringLiteral("GIT_SSH_COMMAND"),
                               QStringLiteral("ssh -o BatchMode=yes -o ConnectTimeout=8 -o ConnectionAttempts=1"));
    request.timeout = sshCheckTimeout;
    // On time-out the whole tree goes, ssh included; its pipes are not waited for.
    co_return co_await execute(std::move(request), QStringLiteral("Проверка SSH превысила лимит времени в 12 секунд."));
}

} // namespace tarnwick
