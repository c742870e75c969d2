#pragma once

#include "git/GitService.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>

namespace tarnwick::detail {

// The user-facing text of a caught failure: a GitError's message, or the exception's own text.
QString describe(const std::exception_ptr &failure);

struct LoadOutcome {
    std::optional<RepositorySnapshot> snapshot;
    QString failure; // when there is no snapshot
};

// One snapshot load with its failure described; it holds the service, never the controller.
// `graphRevisionsFor` picks the graph's extra commits once git has named the top-level folder.
QCoro::Task<LoadOutcome> loadRepository(std::shared_ptr<GitService> git, QString path,
                                        GitService::GraphRevisionsFor graphRevisionsFor = {});

} // namespace tarnwick::detail
