#pragma once

#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

namespace tarnwick {

// Waits until a shown dialog finishes, without a nested event loop. Completes with its result,
// or with none when the dialog is destroyed first (its window closed under it), so a waiting
// coroutine never hangs on a dialog that is gone.
QCoro::Task<std::optional<int>> dialogFinished(QDialog *dialog);

} // namespace tarnwick
