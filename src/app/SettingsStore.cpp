/*
 * Moves the settings between TarnwickAppState and settings.json in the application folder.
 * settingsFile finds or creates the folder, saveSettings copies the state into a SettingsDocument
 * and writes it atomically, and restoreSettings reads and decodes the file and copies the result
 * back into the state.
 */
#include "platform/AtomicFile.h"
#include "app/SettingsDocument.h"
#include "app/TarnwickAppState.h"
#include "l10n/AppLanguage.h"
#include "platform/ApplicationFolder.h"

#include <QFile>
#include <stdexcept>

namespace tarnwick {

QCoro::Task<QString> TarnwickAppState::settingsFile()
{
    const QChar separator = platform::pathSeparator();
    const QString folder = platform::ensureApplicationFolder(m_environment, separator);
    // Both callers catch this exception and then skip the save or the restore.
    if (folder.isEmpty())
        throw std::runtime_error("cannot create the application folder");
    co_return folder + separator + QStringLiteral("settings.json");
}

QCoro::Task<> TarnwickAppState::saveSettings()
{
    settings::SettingsDocument document;
    document.darkPreference = m_darkPreference;
    document.englishPreference = m_englishPreference;
    // Without an open snapshot, lastPath stays none and is written as null.
    if (m_snapshot)
        document.lastPath = m_snapshot->path;
    document.recentRepositories = m_recentRepositories;
    document.deletedBranches = m_deletedBranches;
    document.writeCommitGraph = m_writeCommitGraph;
    try {
        const QString file = co_await settingsFile();
        writeFileAtomically(file, settings::encode(document));
    } catch (const std::exception &) {
        // A failed write is not reported; the next save writes the whole state again.
    }
}

QCoro::Task<> TarnwickAppState::restoreSettings()
{
    // The object may be destroyed while the file path is awaited; after the read, members are
    // touched only if self is still alive.
    QPointer<TarnwickAppState> self(this);
    QByteArray bytes;
    try {
        const QString path = co_await settingsFile();
        QFile file(path);
        // A missing or unreadable file, like an undecodable one below, leaves the current state
        // unchanged.
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return;
        bytes = file.readAll();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;

    const std::optional<settings::SettingsDocument> document = settings::decode(bytes);
    if (!document)
        co_return;
    // One state update, so that theme and language change together.
    m_darkPreference = document->darkPreference;
    m_englishPreference = document->englishPreference;
    // Called after englishPreference is assigned, so it runs with the restored value in place.
    applyLanguageFlag();
    m_recentRepositories = document->recentRepositories;
    m_deletedBranches = document->deletedBranches;
    m_writeCommitGraph = document->writeCommitGraph;
    // Only the path is remembered here; nothing is opened.
    if (document->lastPath)
        m_repositoryPath = *document->lastPath;
    Q_EMIT changed();
}

} // namespace tarnwick
