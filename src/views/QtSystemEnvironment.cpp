/*
 * Answers the app's questions about the desktop through Qt: whether the system looks dark, which
 * UI language it uses, opening local paths and starting programs detached. An event filter on the
 * application turns palette and theme events into brightnessChanged, emitted only when the
 * dark/light answer actually flips, and locale events into localeChanged.
 */
#include "views/QtSystemEnvironment.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QProcess>

namespace tarnwick {

QtSystemEnvironment::QtSystemEnvironment(QObject *parent)
    : SystemEnvironment(parent)
{
    // Records the starting answer before the filter is installed, so the first change is measured
    // against it.
    m_lastDark = dark();
    qApp->installEventFilter(this);
}

bool QtSystemEnvironment::dark() const
{
    // The application palette is the system's: Tarnwick colours its own windows, never the application.
    const QPalette palette = QGuiApplication::palette();
    // Example: a window lightness of 30 and a text lightness of 220 count as dark; the reverse
    // counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QString QtSystemEnvironment::languageCode() const
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QString primary = languages.isEmpty() ? QLocale::system().name() : languages.first();
    // Keeps only the language part: "en-US" gives "en", "pt_BR" gives "pt", and "RU" gives "ru".
    return primary.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
}

bool QtSystemEnvironment::openLocal(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtSystemEnvironment::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool QtSystemEnvironment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp) {
        switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
        case QEvent::PaletteChange:
            // Several of these events can arrive for one system change; comparing with m_lastDark
            // makes the signal fire once per real flip.
            if (dark() != m_lastDark) {
                m_lastDark = dark();
                Q_EMIT brightnessChanged();
            }
            break;
        case QEvent::LocaleChange:
            Q_EMIT localeChanged();
            break;
        default:
            break;
        }
    }
    // Never swallows the event; it always continues to the base filter.
    return SystemEnvironment::eventFilter(watched, event);
}

} // namespace tarnwick
