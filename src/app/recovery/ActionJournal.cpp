/*
 * Stores and reads a repository's action journal as one JSON document, and turns an entry into the
 * sentence shown for it. read parses the file into entries and drops the invalid ones. append
 * reads the whole list, adds the new entry, trims the oldest and writes the document back in one
 * atomic write. Times go out in UTC ISO form with milliseconds, and an entry's repository field is
 * neither written nor read.
 */
#include "app/recovery/ActionJournal.h"

#include "git/GitService.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace tarnwick::journal {
namespace {

using Json = nlohmann::ordered_json;

// A missing key or a value that is not a string gives an empty string, so a damaged field reads as
// absent rather than failing.
QString text(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

Json stateJson(const KeptState &state)
{
    Json object = Json::object();
    object["branch"] = state.branch.toStdString();
    object["head"] = state.head.toStdString();
    object["changes"] = state.changes.toStdString();
    return object;
}

KeptState stateFrom(const Json &object)
{
    if (!object.is_object())
        return {};
    return KeptState{text(object, "branch"), text(object, "head"), text(object, "changes")};
}

Json entryJson(const JournalEntry &entry)
{
    Json object = Json::object();
    object["id"] = entry.id.toStdString();
    object["at"] = entry.at.toUTC().toString(Qt::ISODateWithMs).toStdString();
    object["started"] = entry.started.toUTC().toString(Qt::ISODateWithMs).toStdString();
    object["action"] = entry.action.toStdString();
    object["detail"] = entry.detail.toStdString();
    object["subject"] = entry.subject.toStdString();
    object["before"] = stateJson(entry.before);
    object["after"] = stateJson(entry.after);
    return object;
}

// Non-object values, and entries without an id, a valid end time or an action, give nothing. A
// missing or broken start time or state is kept as empty.
std::optional<JournalEntry> entryFrom(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    JournalEntry entry;
    entry.id = text(object, "id");
    // Read back in ISO form, so the UTC time written by entryJson comes back as a UTC time.
    entry.at = QDateTime::fromString(text(object, "at"), Qt::ISODateWithMs);
    entry.started = QDateTime::fromString(text(object, "started"), Qt::ISODateWithMs);
    entry.action = text(object, "action");
    entry.detail = text(object, "detail");
    entry.subject = text(object, "subject");
    if (const auto before = object.find("before"); before != object.end())
        entry.before = stateFrom(*before);
    if (const auto after = object.find("after"); after != object.end())
        entry.after = stateFrom(*after);
    if (entry.id.isEmpty() || !entry.at.isValid() || entry.action.isEmpty())
        return std::nullopt;
    return entry;
}

// The branch as a sentence names it; a detached HEAD by its commit.
QString place(const KeptState &state)
{
    // A detached state shows the first seven characters of its head: head a1b2c3d4e5 is named by
    // a1b2c3d.
    return state.branch.isEmpty() ? QStringLiteral("отсоединённый HEAD (") + state.head.left(7) + u')' : state.branch;
}

} // namespace

QString fileOf(const QString &gitFolder)
{
    return GitService::commonFolderOf(gitFolder) + QStringLiteral("/tarnwick/journal.json");
}

QString changesRef(const QString &id)
{
    // For id 1700 the ref is refs/tarnwick/journal/1700.
    return QStringLiteral("refs/tarnwick/journal/") + id;
}

QString newId()
{
    // Static across calls, so ids grow strictly even when two entries come in the same
    // millisecond. At 5000 ms with last at 4999 the id is 5000, and a second call in that
    // millisecond gives 5001.
    static qint64 last = 0;
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch());
    return QString::number(last);
}

QList<JournalEntry> read(const QString &file)
{
    QFile source(file);
    QList<JournalEntry> entries;
    if (!source.open(QIODevice::ReadOnly))
        return entries;
    // Parsed without exceptions: broken JSON gives a discarded value, which is no object, so the
    // file reads as empty.
    const Json document = Json::parse(source.readAll().toStdString(), nullptr, false);
    const auto list = document.is_object() ? document.find("entries") : document.end();
    if (!document.is_object() || list == document.end() || !list->is_array())
        return entries;
    // Entries keep the file's order; bad ones are dropped one by one, not the whole list.
    for (const Json &value : *list)
        if (std::optional<JournalEntry> entry = entryFrom(value))
            entries.append(std::move(*entry));
    return entries;
}

bool append(const QString &file, const JournalEntry &entry)
{
    QList<JournalEntry> entries = read(file);
    // An empty result from a file with bytes in it means the file could not be used. Besides
    // broken JSON, this also covers a document whose entries list is empty or holds no valid
    // entry.
    if (entries.isEmpty() && QFileInfo(file).size() > 0) {
        // Unreadable: kept aside rather than written over.
        QFile::rename(file, file + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentMSecsSinceEpoch()));
    }
    entries.append(entry);
    // With keptEntries at 1000, a list of 1001 after the append loses its first, oldest entry.
    if (entries.size() > keptEntries)
        entries.remove(0, entries.size() - keptEntries);
    Json list = Json::array();
    for (const JournalEntry &kept : std::as_const(entries))
        list.push_back(entryJson(kept));
    Json document = Json::object();
    // The document carries version 1 beside its entries; read looks only at the entries.
    document["version"] = 1;
    document["entries"] = std::move(list);
    // The journal's folder is made first, so the first write in a repository finds its folder.
    QDir().mkpath(QFileInfo(file).path());
    // The whole document is written at once; when the write fails, append returns false and the
    // new entry is not in the file.
    return writeFileAtomically(file, QByteArray::fromStdString(document.dump(1)));
}

QString sentence(const JournalEntry &entry)
{
    const QString &action = entry.action;
    // Most sentences name the branch the action ended on; the switches also name the one they
    // started from.
    const QString branch = place(entry.after);
    const QString subject = QStringLiteral("«") + entry.subject + QStringLiteral("»");
    if (action == u"commit")
        return QStringLiteral("Коммит %1 в %2").arg(subject, branch);
    if (action == u"amend")
        return QStringLiteral("Исправлен последний коммит: %1 в %2").arg(subject, branch);
    if (action == u"uncommit")
        return QStringLiteral("Отменён последний коммит в %1").arg(branch);
    if (action == u"merge")
        return QStringLiteral("Слияние «%1» в %2").arg(entry.detail, branch);
    if (action == u"pull")
        return QStringLiteral("Получение изменений в %1").arg(branch);
    if (action == u"push")
        return QStringLiteral("Отправка %1 на сервер").arg(branch);
    if (action == u"rollback")
        return QStringLiteral("Откат %1 к коммиту %2").arg(branch, subject);
    if (action == u"switch")
        return QStringLiteral("Переключение с %1 на %2").arg(place(entry.before), branch);
    if (action == u"switch-leave")
        return QStringLiteral("Переключение с %1 на %2, изменения оставлены на %1").arg(place(entry.before), branch);
    if (action == u"branch-create")
        return QStringLiteral("Создана ветка %1").arg(entry.detail);
    if (action == u"branch-delete")
        return QStringLiteral("Удалена ветка %1").arg(entry.detail);
    if (action == u"tag")
        return QStringLiteral("Создан тег %1").arg(entry.detail);
    if (action == u"discard")
        return QStringLiteral("Отменены изменения в %1").arg(branch);
    if (action == u"discard-lines")
        return QStringLiteral("Отменены строки в %1").arg(branch);
    if (action == u"restore")
        return QStringLiteral("Возвращены сохранённые изменения в %1").arg(branch);
    if (action == u"conflict")
        return QStringLiteral("Конфликт в файле %1 разрешён").arg(entry.detail);
    // detail picks which operation finished or stopped; any value other than merge, rebase or
    // cherry-pick gets the revert wording.
    if (action == u"finish" || action == u"abort") {
        const bool finished = action == u"finish";
        if (entry.detail == u"merge")
            return (finished ? QStringLiteral("Слияние завершено в %1") : QStringLiteral("Слияние прервано в %1")).arg(branch);
        if (entry.detail == u"rebase")
            return (finished ? QStringLiteral("Перебазирование продолжено в %1")
                             : QStringLiteral("Перебазирование прервано в %1"))
                .arg(branch);
        if (entry.detail == u"cherry-pick")
            return (finished ? QStringLiteral("Перенос коммита продолжен в %1") : QStringLiteral("Перенос коммита прерван в %1"))
                .arg(branch);
        return (finished ? QStringLiteral("Обратный коммит продолжен в %1") : QStringLiteral("Обратный коммит прерван в %1"))
            .arg(branch);
    }
    if (action == u"undo")
        return QStringLiteral("Отменено действие: %1").arg(entry.detail);
    if (action == u"copy")
        return QStringLiteral("Коммит «%1» перенесён в %2").arg(entry.detail, branch);
    if (action == u"reverse")
        return QStringLiteral("Обратный коммит к «%1» в %2").arg(entry.detail, branch);
    if (action == u"return")
        return QStringLiteral("Возврат к моменту: %1").arg(entry.detail);
    if (action == u"before-return")
        return QStringLiteral("Состояние перед возвратом, в %1").arg(branch);
    if (action == u"outside")
        return QStringLiteral("Вне Tarnwick: %1").arg(entry.detail);
    // An unknown action shows its detail as it stands.
    return entry.detail;
}

} // namespace tarnwick::journal
