#include "app/TarnwickAppState.h"
#include "dialogs/AskpassDialog.h"
#include "dialogs/WidgetDialogHost.h"
#include "git/GitService.h"
#include "views/QtSystemEnvironment.h"
#include "views/TarnwickApp.h"
#include "widgets/Icons.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral("0.2.1"));
    // One look on every system; the colours come from Tarnwick's own theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Segoe UI"), font.family()});
    font.setPointSizeF(10);
    QApplication::setFont(font);
    tarnwick::icons::ensureFont();
    tarnwick::QtSystemEnvironment system;

    // Started by git to ask the user for a password or the like: answer, and end.
    const QByteArray askpassLanguage = qgetenv(tarnwick::GitService::askpassVariable);
    if (!askpassLanguage.isEmpty() && argc == 2) {
        const tarnwick::Theme &theme = tarnwick::Theme::forBrightness(system.dark());
        app.setStyleSheet(theme.styleSheet());
        app.setPalette(theme.palette());
        return tarnwick::runAskpass(QString::fromLocal8Bit(argv[1]), askpassLanguage == "en");
    }

    tarnwick::WidgetDialogHost dialogs;
    tarnwick::TarnwickApp window(system, dialogs);
    dialogs.attach(&window, [&window]() -> const tarnwick::Theme & { return window.theme(); });
    window.state().setAskpassProgram(QCoreApplication::applicationFilePath());
    window.show();
    return app.exec();
}
