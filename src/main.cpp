#include "app/InstanceChannel.h"
#include "app/TarnwickAppState.h"
#include "dialogs/WidgetDialogHost.h"
#include "git/GitService.h"
#include "git/ProcessRun.h"
#include "platform/ProductVersion.h"
#include "views/QtSystemEnvironment.h"
#include "views/TarnwickApp.h"
#include "widgets/Icons.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPointer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QString::fromLatin1(tarnwick::product::version));
    tarnwick::applyApplicationLook();
    tarnwick::icons::ensureFont();
    tarnwick::QtSystemEnvironment system;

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
    // Qt lists --help-all beside --help; both print the help (Tarnwick has no Qt options of its own to add).
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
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

    // Decided before the window is built, so that two quick starts never both run: the one that
    // takes the lock listens at once; every other hands its folder over and ends.
    tarnwick::InstanceChannel channel;
    QPointer<tarnwick::TarnwickApp> target;
    QStringList early; // folders handed over while the window was still being built
    const auto claim = channel.claim(folder.value_or(QString()), [&target, &early](const QString &handed) {
        if (!target) {
            early.append(handed);
            return;
        }
        target->showNormal();
        target->raise();
        target->activateWindow();
        if (!handed.isEmpty())
            target->state().requestOpen(handed);
    });
    if (claim == tarnwick::InstanceChannel::Claim::HandedOver)
        return 0;
    if (claim == tarnwick::InstanceChannel::Claim::NoAnswer) {
        std::fputs("Tarnwick is already running but does not answer.\n", stderr);
        return 1;
    }

    tarnwick::WidgetDialogHost dialogs;
    int code = 0;
    {
        tarnwick::TarnwickApp window(system, dialogs);
        dialogs.attach(&window, [&window]() -> const tarnwick::Theme & { return window.theme(); });
        // Git asks for passwords through the helper beside this program; without it, git fails
        // where it would ask, rather than wait for a terminal that is not there.
        const QString askpass = QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick-askpass")
#ifdef Q_OS_WIN
            + QStringLiteral(".exe")
#endif
            ;
        if (QFileInfo(askpass).isExecutable())
            window.state().setAskpassProgram(QDir::toNativeSeparators(askpass));
        target = &window;
        if (folder)
            window.state().requestOpen(*folder);
        for (const QString &handed : std::exchange(early, {})) {
            if (!handed.isEmpty())
                window.state().requestOpen(handed);
        }
        window.show();
        code = app.exec();
    }
    // The window is gone, and with it the work that stops when it closes (a clone, a history load,
    // the commit-graph write); their clean-up runs on the event loop: a half-made clone folder is
    // removed, git drops its lock files. A push or the like is left to finish on its own.
    tarnwick::detail::settleRuns(std::chrono::seconds(5));
    return code;
}
