#pragma once

#include <QUrl>

namespace tarnwick {

// Opens a web address in the user's default browser without waiting for it. A failure is
// ignored: there is nothing the user could do about it in Tarnwick.
void openExternalUrl(const QUrl &url);

} // namespace tarnwick
