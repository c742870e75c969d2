#include "git/GitService.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

// The window is not built yet: for now the program reports which git it would use.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.2.1"));

    tarnwick::GitService git;
    int exitCode = 0;
    QTimer::singleShot(0, &app, [&] {
        QCoro::connect(git.checkGitInstallation(), &app, [&](const tarnwick::GitResult &result) {
            QTextStream out(stdout);
            out << "Tarnwick " << QCoreApplication::applicationVersion()
                << ": the window is not built yet.\n";
            if (result.exitCode == 0)
                out << "git: " << result.message() << " (" << git.gitExecutable.value_or(QStringLiteral("git")) << ")\n";
            else
                out << "git was not found: " << result.message() << "\n";
            exitCode = result.exitCode == 0 ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    return exitCode;
}
