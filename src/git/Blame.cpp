#include "git/GitService.h"
#include "git/HistoryParsers.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

// Who changed each line of a file.
namespace tarnwick {

QCoro::Task<GitResult> GitService::blame(QString folder, QString path, QString revision, QObject *owner,
                                         std::function<void(QList<BlameLine>)> found, int firstScreen)
{
    // Each line is given once: the first screen from a short run, the rest from the whole run
    // started with it (plain blame writes nothing until it has read the whole file's history).
    auto given = std::make_shared<QList<bool>>();
    const auto deliver = [given, found, watched = QPointer<QObject>(owner)](QList<BlameLine> lines) {
        if (!watched)
            return;
        QList<BlameLine> fresh;
        for (BlameLine &line : lines) {
            if (line.line <= 0)
                continue;
            if (given->size() < line.line)
                given->resize(line.line, false);
            if ((*given)[line.line - 1])
                continue;
            (*given)[line.line - 1] = true;
            fresh.append(std::move(line));
        }
        if (!fresh.isEmpty() && found)
            found(std::move(fresh));
    };
    const auto reading = [deliver](std::shared_ptr<history::BlameReader> reader) {
        return [deliver, reader](const QByteArray &chunk) { deliver(reader->take(chunk)); };
    };
    // git fails the whole blame when a list the repository names in blame.ignoreRevsFile is
    // missing (a fresh clone before someone adds it): such a list is left out, the others kept.
    QStringList ignoreLists;
    // Runs started after a wait take the guarded owner: one gone meanwhile keeps them from starting.
    const QPointer<QObject> guard(owner);
    {
        QStringList query{QStringLiteral("config"), QStringLiteral("--get-all"), QStringLiteral("blame.ignoreRevsFile")};
        const GitResult configured = co_await git(folder, std::move(query));
        if (owner && !guard)
            co_return GitResult::refusal(QStringLiteral("Операция отменена."));
        const QStringList named = configured.standardOutput.split(u'\n', Qt::SkipEmptyParts);
        bool missing = false;
        for (const QString &list : named) {
            // As git reads the setting: "~/" is the home folder, anything else is from the top level.
            QString name = QDir::fromNativeSeparators(list);
            if (name.startsWith(QStringLiteral("~/")))
                name = gitEnvironment().value(QStringLiteral("HOME")) + name.mid(1);
            const QString at = QDir(folder).absoluteFilePath(name);
            if (QFileInfo(at).isFile())
                ignoreLists << QStringLiteral("--ignore-revs-file=") + at;
            else
                missing = true;
        }
        if (missing)
            ignoreLists.prepend(QStringLiteral("--no-ignore-revs-file"));
        else
            ignoreLists.clear(); // git reads them itself
    }
    const auto arguments = [&](int lines) {
        QStringList all = history::blameArguments(path, revision, lines);
        for (qsizetype i = 0; i < ignoreLists.size(); ++i)
            all.insert(1 + i, ignoreLists[i]);
        return all;
    };
    auto firstReader = std::make_shared<history::BlameReader>();
    auto wholeReader = std::make_shared<history::BlameReader>();
    std::optional<QCoro::Task<GitResult>> firstRun;
    auto wholeRun = streamWalk(folder, arguments(0), guard.data(), reading(wholeReader));
    if (firstScreen > 0)
        firstRun.emplace(streamWalk(folder, arguments(firstScreen), guard.data(), reading(firstReader)));
    if (firstRun) {
        // A file shorter than the screen fails here; the whole run gives its lines.
        if ((co_await *firstRun).exitCode == 0)
            deliver(firstReader->finish());
    }
    GitResult result = co_await wholeRun;
    if (result.exitCode == 0)
        deliver(wholeReader->finish());
    else if (result.message().isEmpty())
        result.standardError = QStringLiteral("Не удалось узнать, кто менял строки файла.");
    co_return result;
}

} // namespace tarnwick
