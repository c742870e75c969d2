#pragma once

#include "app/SettingsDocument.h"
#include "app/Workspace.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace tarnwick {

// What Tarnwick remembers between runs (theme, language, the recent repositories, the last one
// open, deleted branches, background work) and the settings dialog that changes it.
class SettingsController : public QObject
{
    Q_OBJECT

public:
    SettingsController(Workspace &work, QObject *parent);

    // The theme and language in use: the preference, else the system's.
    bool dark() const;
    bool english() const;
    std::optional<bool> darkPreference() const { return m_darkPreference; }
    std::optional<bool> englishPreference() const { return m_englishPreference; }
    // Sets the process-wide language flag, and the language git's questions are asked in.
    void applyLanguageFlag();
    // The system's brightness or language changed: redrawn where no preference overrides it.
    void onBrightnessChanged();
    void onLocaleChanged();

    const QStringList &recentRepositories() const { return m_recentRepositories; }
    void rememberRepository(const QString &path);
    // The repository the last run had open (or the one asked to open), while none is open yet.
    const QString &lastRepository() const { return m_lastRepository; }
    void setLastRepository(const QString &path) { m_lastRepository = path; }

    QCoro::Task<> showSettingsDialog(QObject *context);

    // The settings file, created with its folder on demand; throws std::runtime_error when the
    // folder cannot be created.
    QCoro::Task<QString> settingsFile();
    // Writes the whole settings file when what it remembers changed; a failure is silent.
    QCoro::Task<> saveSettings();
    // Reads the settings file; a missing file leaves every setting as it was. A file that cannot be
    // read is moved aside (never overwritten) and a wrongly typed key falls back to its default;
    // either is said once (takeNotice) when start-up ends.
    QCoro::Task<> restoreSettings();
    // What restoring the settings had to say, once.
    QString takeNotice() { return std::exchange(m_notice, QString()); }

private:
    Workspace &m_work;
    std::optional<bool> m_darkPreference;
    std::optional<bool> m_englishPreference;
    QStringList m_recentRepositories;
    QString m_lastRepository;
    std::optional<settings::SettingsDocument> m_saved; // what the file holds, as far as known
    bool m_locked = false; // the file could not be read nor moved aside: never written
    QString m_notice;      // said once, when start-up ends
};

} // namespace tarnwick
