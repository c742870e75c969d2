#pragma once

#include <QString>
#include <stdexcept>

namespace tarnwick {

// The outcome of one git run, or of a refusal the git layer makes itself.
// Exit codes: 0 success; 127 git could not be started; 1 a file-system error or a refusal;
// 124 the SSH check ran out of time; anything else is git's own failure.
struct GitResult {
    QString standardOutput;
    QString standardError;
    int exitCode = 0;

    // What the user is shown for a failure: standard error trimmed, else standard output trimmed.
    QString message() const;
    // A refusal the git layer makes itself, before or instead of running git: exit code 1.
    static GitResult refusal(const QString &text) { return GitResult{QString(), text, 1}; }

    bool operator==(const GitResult &) const = default;
};

// Thrown by the few operations that fail as a whole (the snapshot load, the file diff and the
// history list); carries the user-facing text.
class GitError : public std::runtime_error
{
public:
    explicit GitError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tarnwick
