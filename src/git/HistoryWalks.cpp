/*
 * Git runs that walk commits are timed, and one that takes longer than `slowWalk` is reported to
 * the sink as a sign that the repository wants a commit-graph. historyWalk returns the whole
 * output at once. streamWalk hands output to a callback as it comes and ties the run to an owner
 * object.
 */
#include "git/GitService.h"
#include "git/ProcessRun.h"

// Runs that walk the history, timed: one that is slow says the repository wants a commit-graph.
namespace tarnwick {

void GitService::noteWalk(const QString &folder, std::chrono::steady_clock::time_point startedAt) const
{
    // The sink may be unset, and then nothing is reported; the time is judged whether the run
    // succeeded or not.
    if (m_slowWalkSink && std::chrono::steady_clock::now() - startedAt > slowWalk)
        m_slowWalkSink(folder);
}

QCoro::Task<GitResult> GitService::historyWalk(QString folder, QStringList arguments)
{
    const auto startedAt = std::chrono::steady_clock::now();
    GitResult result = co_await git(folder, readOnly(std::move(arguments)));
    noteWalk(folder, startedAt);
    co_return result;
}

QCoro::Task<GitResult> GitService::streamWalk(QString folder, QStringList arguments, QObject *owner,
                                              std::function<void(const QByteArray &)> onOutput)
{
    RunOptions options;
    // Arguments are taken as literal paths, so search text or a path is not read as a pathspec
    // pattern.
    options.literalPaths = true;
    options.onOutput = std::move(onOutput);
    detail::ProcessRequest request = inRepository(folder, readOnly(std::move(arguments)), std::move(options));
    request.owner = owner;
    // `hasOwner` is set even when `owner` is null, so a null owner is passed on as an owner that
    // is already gone.
    request.hasOwner = true;
    const auto startedAt = std::chrono::steady_clock::now();
    GitResult result = co_await execute(std::move(request));
    noteWalk(folder, startedAt);
    co_return result;
}

} // namespace tarnwick
