#pragma once

#include <QDialog>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tarnwick {

// Opens `dialog` (modal over its parent, deleted once it closes) and waits for it without a
// nested event loop. `readAnswer` runs inside the dialog's finished handler, while the dialog
// still exists: Qt queues the deletion of a closed dialog before any resumed coroutine runs, so
// an answer read after the wait would be read from nothing. Completes with the dialog's result,
// or none when the dialog is destroyed first (its window closed under it).
QCoro::Task<std::optional<int>> runDialog(QDialog *dialog, std::function<void(int result)> readAnswer = {});

} // namespace tarnwick
