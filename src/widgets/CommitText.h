#pragma once

#include "git/GitRecords.h"

#include <QDateTime>
#include <optional>

namespace tarnwick {

// A commit's day in local time (YYYY-MM-DD); empty without a date.
QString commitDay(const std::optional<QDateTime> &date);

// A commit's second line: hash · author · its day in local time (YYYY-MM-DD); without a date,
// nothing follows the last " · ".
QString commitDetailLine(const GitCommit &commit);

} // namespace tarnwick
