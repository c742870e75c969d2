#include "widgets/ExternalUrl.h"

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <QDesktopServices>
#endif

namespace tarnwick {

void openExternalUrl(const QUrl &url)
{
#ifdef Q_OS_WIN
    // The shell's own URL handler, detached; nothing of it is read.
    QProcess::startDetached(QStringLiteral("rundll32"),
                            {QStringLiteral("url.dll,FileProtocolHandler"), url.toString(QUrl::FullyEncoded)});
#else
    QDesktopServices::openUrl(url);
#endif
}

} // namespace tarnwick
