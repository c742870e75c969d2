#include "git/GitService.h"
#include "git/HistoryParsers.h"
#include "git/SnapshotParsers.h"

#include <QPointer>
#include <QSet>
#include <vector>

// "Поиск по истории": the message, the author, a hash, a path and, if asked, the changes' content.
namespace tarnwick {
namespace {

// What the runs of one search share: the commits already given, so each is given once.
struct SearchState {
    QSet<QString> given;
    QPointer<QObject> owner;
    std::function<void(QList<SearchMatch>)> found;

    void give(const QList<GitCommit> &commits, SearchMatch::Where where)
    {
        if (!owner)
            return;
        QList<SearchMatch> fresh;
        for (const GitCommit &commit : commits) {
            if (!given.contains(commit.hash)) {
                given.insert(commit.hash);
                fresh.append(SearchMatch{commit, where});
            }
        }
        if (!fresh.isEmpty() && found)
            found(std::move(fresh));
    }
};

} // namespace

QCoro::Task<GitResult> GitService::searchHistory(QString folder, HistorySearch search, QObject *owner,
                                                 std::function<void(QList<SearchMatch>)> found)
{
    const QString text = search.text.trimmed();
    if (text.isEmpty())
        co_return GitResult{};
    auto state = std::make_shared<SearchState>();
    state->owner = owner;
    state->found = std::move(found);

    using history::SearchRun;
    QList<std::pair<SearchRun, SearchMatch::Where>> kinds{{SearchRun::Path, SearchMatch::Where::Path},
                                                          {SearchRun::Message, SearchMatch::Where::Message},
                                                          {SearchRun::Author, SearchMatch::Where::Author}};
    if (search.inContent)
        kinds.prepend({SearchRun::Content, SearchMatch::Where::Content});

    // A hash first: it is one lookup, and the commit it names is the likeliest wanted.
    if (history::looksLikeHash(text)) {
        QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                            endOfOptions(), text + QStringLiteral("^{commit}")};
        const GitResult resolved = co_await streamWalk(folder, std::move(resolve), owner, {});
        const QString hash = resolved.standardOutput.trimmed();
        if (resolved.exitCode == 0 && !hash.isEmpty()) {
            // Only a commit of HEAD's history; the check and the commit's fields in one run.
            QStringList shown{QStringLiteral("log"), QStringLiteral("--no-walk"), QStringLiteral("--date=iso-strict"),
                              snapshot::commitFormat(), hash};
            QStringList ancestry{QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), hash, QStringLiteral("HEAD")};
            // The guarded owner: one gone during the lookup keeps these from starting.
            auto ancestryRun = streamWalk(folder, std::move(ancestry), state->owner.data(), {});
            auto shownRun = streamWalk(folder, std::move(shown), state->owner.data(), {});
            const GitResult inHistory = co_await ancestryRun;
            const GitResult commit = co_await shownRun;
            if (inHistory.exitCode == 0 && commit.exitCode == 0)
                state->give(snapshot::parseCommits(commit.standardOutput), SearchMatch::Where::Hash);
        }
        // The owner may have gone while the hash was looked up: no run may start for it then.
        if (!state->owner)
            co_return GitResult{QString(), QStringLiteral("Операция отменена."), cancelledExitCode};
    }

    // The rest together, each as git finds its commits; the slowest (content, paths) start first.
    std::vector<QCoro::Task<GitResult>> runs;
    QList<std::shared_ptr<history::LineBuffer>> buffers;
    for (const auto &[run, where] : std::as_const(kinds)) {
        auto buffer = std::make_shared<history::LineBuffer>();
        buffers.append(buffer);
        auto onOutput = [state, buffer, where = where](const QByteArray &chunk) {
            state->give(snapshot::parseCommits(buffer->take(chunk)), where);
        };
        runs.push_back(streamWalk(folder, history::searchArguments(run, text), state->owner.data(), std::move(onOutput)));
    }
    GitResult outcome;
    for (size_t i = 0; i < runs.size(); ++i) {
        const GitResult result = co_await runs[i];
        if (result.exitCode == 0)
            state->give(snapshot::parseCommits(buffers[qsizetype(i)]->finish()), kinds[qsizetype(i)].second);
        else if (outcome.exitCode == 0)
            outcome = result;
    }
    co_return outcome;
}

} // namespace tarnwick
