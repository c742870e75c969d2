/*
 * Gives a git run's failure text and the exception that carries it.
 */
#include "git/GitResult.h"

namespace tarnwick {

QString GitResult::message() const
{
    const QString error = standardError.trimmed();
    // Whitespace-only error text counts as empty, so the trimmed output is used.
    return error.isEmpty() ? standardOutput.trimmed() : error;
}

GitError::GitError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace tarnwick
