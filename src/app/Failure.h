#pragma once

#include <QString>
#include <exception>

namespace tarnwick::detail {

// The user-facing text of a caught failure: a GitError's message, or the exception's own text.
QString describe(const std::exception_ptr &failure);

} // namespace tarnwick::detail
