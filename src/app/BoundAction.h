#pragma once

#include "app/TarnwickAppState.h"

#include <memory>

namespace tarnwick::detail {

// Binds one GitService operation and its arguments, for runAction; the service (bound to the
// operation's stop token) and the repository path are given when it runs. The service is held by
// shared pointer so that it outlives a run the controller no longer waits for.
template<typename Operation, typename... Arguments>
TarnwickAppState::GitAction gitAction(Operation operation, Arguments... arguments)
{
    return [operation, arguments...](std::shared_ptr<GitService> git, QString path) {
        return ((*git).*operation)(std::move(path), arguments...);
    };
}

} // namespace tarnwick::detail
