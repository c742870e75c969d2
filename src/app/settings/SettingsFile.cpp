#include "platform/AtomicFile.h"
#include "app/CommitGraphKeeper.h"
#include "app/SettingsDocument.h"
#include "app/settings/SettingsController.h"
#include "l10n/AppLanguage.h"
#include "platform/ApplicationFolder.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace tarnwick {
namespace {

// Moves a settings file that could not be read out of the way, under a name that says so, so that
// the next save cannot overwrite what the user may still want. The new name; empty on failure.
QString setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target) && n < 100; ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace

QCoro::Task<QString> SettingsController::settingsFile()
{
    const QChar separator = platform::pathSeparator();
    const QString folder = platform::ensureApplicationFolder(m_work.environment(), separator);
    if (folder.isEmpty())
        throw std::runtime_error("cannot create the application folder");
    co_return folder + separator + QStringLiteral("settings.json");
}

QCoro::Task<> SettingsController::saveSettings()
{
    settings::SettingsDocument document;
    document.darkPreference = m_darkPreference;
    document.englishPreference = m_englishPreference;
    if (m_work.snapshot())
        document.lastPath = m_work.snapshot()->path;
    document.recentRepositories = m_recentRepositories;
    document.deletedBranches = m_work.deletedBranches();
    document.writeCommitGraph = m_work.graphKeeper().enabled();
    document.silenceSeconds = int(std::chrono::duration_cast<std::chrono::seconds>(m_work.silenceLimit()).count());
    // A file that could not be read nor moved aside is never overwritten; an unchanged state is
    // not written again (a reload changes nothing that is remembered).
    if (m_locked || m_saved == document)
        co_return;
    try {
        const QString file = co_await settingsFile();
        if (writeFileAtomically(file, settings::encode(document)))
            m_saved = std::move(document);
    } catch (const std::exception &) {
        // A failed write is not reported; the next save writes the whole state again.
    }
}

QCoro::Task<> SettingsController::restoreSettings()
{
    QPointer<SettingsController> self(this);
    QString path;
    QByteArray bytes;
    bool readable = true;
    try {
        path = co_await settingsFile();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    QFile file(path);
    // Nothing to read; a folder in the file's place is left alone (saving fails on it, silently).
    if (!file.exists() || QFileInfo(path).isDir())
        co_return;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        readable = file.error() == QFileDevice::NoError;
    } else {
        readable = false;
    }
    file.close();

    QStringList wrongKeys;
    const std::optional<settings::SettingsDocument> document =
        readable ? settings::decode(bytes, &wrongKeys) : std::nullopt;
    if (!document) {
        const QString kept = setAside(path);
        if (kept.isEmpty()) {
            m_locked = true;
            m_notice = QStringLiteral("Файл настроек не прочитан, и его не удалось отложить. Настройки по "
                                              "умолчанию; в этот раз они не будут сохранены.");
        } else {
            m_notice = QStringLiteral("Файл настроек не прочитан и сохранён как ")
                + QFileInfo(kept).fileName() + QStringLiteral(". Настройки по умолчанию.");
        }
        co_return;
    }
    if (!wrongKeys.isEmpty())
        m_notice = QStringLiteral("Неверные значения в файле настроек заменены значениями по умолчанию: ")
            + wrongKeys.join(QStringLiteral(", "));
    // The file stays as it is until something it remembers changes.
    m_saved = *document;
    // One state update, so that theme and language change together.
    m_darkPreference = document->darkPreference;
    m_englishPreference = document->englishPreference;
    applyLanguageFlag();
    m_recentRepositories = document->recentRepositories;
    m_work.setDeletedBranches(document->deletedBranches);
    m_work.graphKeeper().setEnabled(document->writeCommitGraph);
    m_work.setSilenceLimit(std::chrono::seconds(document->silenceSeconds));
    if (document->lastPath)
        m_lastRepository = *document->lastPath;
    Q_EMIT m_work.changed();
}

} // namespace tarnwick
