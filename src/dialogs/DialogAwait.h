#pragma once

#include <QDialog>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tarnwick {

// Opens `dialog` over its parent window, which it keeps from use until it closes (a click there
// cancels it, as Escape does), deletes it once closed, and waits for it without a nested event loop. `readAnswer` runs inside the dialog's finished handler, while the dialog
// still exists: Qt queues the deletion of a closed dialog before any resumed coroutine runs, so
// an answer read after the wait would be read from nothing. Completes with the dialog's result,
// or none when the dialog is destroyed first (its window closed under it).
// `dismissOutside` false keeps Qt's own modality instead (the platform's folder picker, which may
// be a native window that no scrim can stand behind).
QCoro::Task<std::optional<int>> runDialog(QDialog *dialog, std::function<void(int result)> readAnswer = {},
                                          bool dismissOutside = true);

} // namespace tarnwick
