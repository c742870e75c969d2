#include "git/GitService.h"
#include "git/HistoryParsers.h"

#include <QPointer>

// A file's story: the commits that changed it, across its renames.
namespace tarnwick {

QCoro::Task<GitResult> GitService::fileHistory(QString folder, QString path, QObject *owner,
                                               std::function<void(QList<FileHistoryEntry>)> found)
{
    auto reader = std::make_shared<history::FileStoryReader>();
    // A stopped run's last output may still come in: nobody is left to take it.
    auto onOutput = [reader, found, watched = QPointer<QObject>(owner)](const QByteArray &chunk) {
        if (!watched)
            return;
        if (QList<FileHistoryEntry> entries = reader->take(chunk); !entries.isEmpty() && found)
            found(std::move(entries));
    };
    const QPointer<QObject> guard(owner);
    GitResult result = co_await streamWalk(std::move(folder), history::fileHistoryArguments(path), owner, std::move(onOutput));
    if (result.exitCode == 0 && guard) {
        if (QList<FileHistoryEntry> entries = reader->finish(); !entries.isEmpty() && found)
            found(std::move(entries));
    } else if (result.exitCode != 0 && result.message().isEmpty()) {
        result.standardError = QStringLiteral("Не удалось загрузить историю файла.");
    }
    co_return result;
}

} // namespace tarnwick
