#include "dialogs/WidgetDialogHost.h"
#include "views/QtSystemEnvironment.h"
#include "views/TarnwickApp.h"
#include "widgets/Icons.h"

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
    tarnwick::WidgetDialogHost dialogs;
    tarnwick::TarnwickApp window(system, dialogs);
    dialogs.attach(&window, [&window]() -> const tarnwick::Theme & { return window.theme(); });
    window.show();
    return app.exec();
}
