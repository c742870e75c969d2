#pragma once

#include "app/TarnwickAppState.h"

#include <memory>

namespace tarnwick::detail {

// Binds one GitService operation on the repository path, for runAction. The service is held by
// shared pointer so that it outlives a run the controller no longer waits for.
template<typename Operation, typename... Arguments>
TarnwickAppState::GitAction gitAction(const std::shared_ptr<GitService> &git, Operation operation,
                                      Arguments... arguments)
{
    return [git, operation, arguments...](QString path) { return ((*git).*operation)(std::move(path), arguments...); };
}

} // namespace tarnwick::detail
