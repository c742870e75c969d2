// tarnwick-askpass: the program git and ssh start, through Tarnwick, when they need a user name,
// a password or a pass phrase. A program of its own, so that the main executable never mistakes a
// start for a question (an inherited variable, a folder or an option as its argument).
#include "dialogs/AskpassDialog.h"
#include "git/GitService.h"
#include "views/QtSystemEnvironment.h"
#include "widgets/Icons.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const QByteArray language = qgetenv(tarnwick::GitService::askpassVariable);
    const QString prompt = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Git's and ssh's questions are sentences: never empty, an option or a folder.
    if (language.isEmpty() || prompt.trimmed().isEmpty() || prompt.startsWith(u'-') || QFileInfo(prompt).isDir()) {
        std::fputs("tarnwick-askpass answers the questions git asks through Tarnwick; it is not started by hand.\n",
                   stderr);
        return 2;
    }
    tarnwick::applyApplicationLook();
    tarnwick::icons::ensureFont();
    tarnwick::QtSystemEnvironment system;
    const tarnwick::Theme &theme = tarnwick::Theme::forBrightness(system.dark());
    app.setStyleSheet(theme.styleSheet());
    app.setPalette(theme.palette());
    return tarnwick::runAskpass(prompt, language == "en");
}
