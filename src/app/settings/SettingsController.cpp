/*
 * Resolves the theme and language from a stored preference, or from the system when none is
 * stored. It also keeps the recent repositories list, with the newest opened repository at its
 * head. The settings dialog is shown with the current preferences as text. When the user makes a
 * choice, both preferences are replaced, the language flag and git's question language follow, one
 * change is emitted, and the settings are saved.
 */
#include "app/settings/SettingsController.h"

#include "app/DialogHost.h"
#include "app/SystemEnvironment.h"
#include "l10n/AppLanguage.h"

#include <QCoreApplication>
#include <QPointer>

namespace tarnwick {
using settings::preferenceFrom;
using settings::preferenceText;

SettingsController::SettingsController(Workspace &work, QObject *parent)
    : QObject(parent)
    , m_work(work)
{
    // A repository opened (or cloned) heads the recent list.
    connect(&work, &Workspace::shown, this, [this](Workspace::Arrival arrival) {
        // Arrivals other than Opened leave the recent list's order alone, and so does an arrival
        // that leaves no snapshot.
        if (arrival == Workspace::Arrival::Opened && m_work.snapshot())
            rememberRepository(m_work.snapshot()->path);
    });
}

bool SettingsController::dark() const
{
    if (m_darkPreference)
        return *m_darkPreference;
    return m_work.system() && m_work.system()->dark();
}

bool SettingsController::english() const
{
    if (m_englishPreference)
        return *m_englishPreference;
    return m_work.system() && m_work.system()->languageCode().toLower().startsWith(QStringLiteral("en"));
}

void SettingsController::applyLanguageFlag()
{
    AppLanguage::useEnglish = english();
    // Git's questions use the same flag as the window, so a prompt never comes in the other
    // language.
    m_work.git()->setAskpassLanguage(AppLanguage::useEnglish ? QStringLiteral("en") : QStringLiteral("ru"));
}

void SettingsController::onBrightnessChanged()
{
    // With a theme preference set, the system's brightness decides nothing, so there is nothing to
    // redraw.
    if (!m_darkPreference)
        Q_EMIT m_work.changed();
}

void SettingsController::onLocaleChanged()
{
    if (m_englishPreference)
        return;
    applyLanguageFlag();
    Q_EMIT m_work.changed();
}

void SettingsController::rememberRepository(const QString &path)
{
    // Removing first means a path already listed moves to the front instead of appearing twice:
    // remembering b in [a, b, c] gives [b, a, c]. The resize then drops the oldest entries from
    // the end.
    m_recentRepositories.removeOne(path);
    m_recentRepositories.prepend(path);
    if (m_recentRepositories.size() > settings::recentLimit)
        m_recentRepositories.resize(settings::recentLimit);
}

QCoro::Task<> SettingsController::showSettingsDialog(QObject *context)
{
    // The dialog may outlive the controller, so `self` is checked after the await before any
    // member is touched.
    QPointer<SettingsController> self(this);
    const SettingsChoice current{preferenceText(m_darkPreference, QStringLiteral("dark"), QStringLiteral("light")),
                                 preferenceText(m_englishPreference, QStringLiteral("en"), QStringLiteral("ru"))};
    const std::optional<SettingsChoice> chosen =
        co_await m_work.dialogs().chooseSettings(context, current, QCoreApplication::applicationFilePath());
    // A cancelled dialog gives no choice and changes nothing.
    if (!self || !chosen)
        co_return;
    // One update: the window is drawn once, in the new theme and language together.
    m_darkPreference = preferenceFrom(chosen->themePreference, QStringLiteral("dark"));
    m_englishPreference = preferenceFrom(chosen->languagePreference, QStringLiteral("en"));
    applyLanguageFlag();
    Q_EMIT m_work.changed();
    // Saving happens after the redraw; it writes nothing when the document equals what the file
    // already holds.
    co_await saveSettings();
}

} // namespace tarnwick
