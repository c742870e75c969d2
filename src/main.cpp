#include "app/InstanceChannel.h"
#include "app/TarnwickAppState.h"
#include "dialogs/AskpassDialog.h"
#include "dialogs/WidgetDialogHost.h"
#include "git/GitService.h"
#include "git/ProcessRun.h"
#include "views/QtSystemEnvironment.h"
#include "views/TarnwickApp.h"
#include "widgets/Icons.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QPointer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral("0.2.1"));
    tarnwick::applyApplicationLook();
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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarnwick: Git, made clearer. A desktop Git client."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The repository to open instead of the last one."),
                                 QStringLiteral("[folder]"));
    // Answered here rather than by the parser's own exit, so that the program ends the normal way.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    std::optional<QString> folder;
    if (const QStringList folders = parser.positionalArguments(); !folders.isEmpty())
        folder = tarnwick::InstanceChannel::absoluteFolder(folders.first(), QDir::currentPath());

    // A Tarnwick that already runs takes the folder and comes to the front; this one ends.
    tarnwick::InstanceChannel channel;
    if (channel.handOver(folder.value_or(QString())))
        return 0;

    tarnwick::WidgetDialogHost dialogs;
    int code = 0;
    {
        tarnwick::TarnwickApp window(system, dialogs);
        dialogs.attach(&window, [&window]() -> const tarnwick::Theme & { return window.theme(); });
        window.state().setAskpassProgram(QCoreApplication::applicationFilePath());
        channel.listen([target = QPointer<tarnwick::TarnwickApp>(&window)](const QString &handed) {
            if (!target)
                return;
            target->showNormal();
            target->raise();
            target->activateWindow();
            if (!handed.isEmpty())
                target->state().requestOpen(handed);
        });
        if (folder)
            window.state().requestOpen(*folder);
        window.show();
        code = app.exec();
    }
    // The window is gone, and with it the work that stops when it closes (a clone, a history load,
    // the commit-graph write); their clean-up runs on the event loop: a half-made clone folder is
    // removed, git drops its lock files. A push or the like is left to finish on its own.
    tarnwick::detail::settleRuns(std::chrono::seconds(5));
    return code;
}
