#pragma once

#include "git/GitRecords.h"

namespace tarnwick {

// A commit's second line: hash · author · its day in local time (YYYY-MM-DD); without a date,
// nothing follows the last " · ".
QString commitDetailLine(const GitCommit &commit);

} // namespace tarnwick
