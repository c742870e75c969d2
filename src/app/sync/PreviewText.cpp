/*
 * Turns a move or pick preview into one plain sentence per line. previewLines chooses, for each
 * MoveKind, which counts appear and in what order. It shares helpers for changed files, expected
 * conflicts and the user's own changes, and adds the age of the last fetch for pull and push.
 * Every list line goes through counted, which shows the full count but only the names it is given.
 * pickPreviewLines does the same for copying or reversing a commit, and also returns whether it
 * can run and which changes block it.
 */
#include "app/sync/PreviewText.h"

#include "l10n/Plural.h"

namespace tarnwick {
namespace {

// "Label (N): first · second · …": the count says how many; the names are only the first few.
QString counted(const QString &label, int count, const QStringList &names)
{
    // The count comes from the caller, not from names.size(), because names may already be cut
    // short. For example, counted("X", 5, {a, b}) gives "X (5): a · b · …", and with no names it
    // gives "X (5).".
    QString line = label + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")");
    if (names.isEmpty())
        return line + u'.';
    line += QStringLiteral(": ") + names.join(QStringLiteral(" · "));
    // The ellipsis appears only when names are missing. Two names with count 2 end without it.
    if (count > names.size())
        line += QStringLiteral(" · …");
    return line;
}

QString fetchAge(const std::optional<QDateTime> &fetchedAt, const QDateTime &now)
{
    if (!fetchedAt)
        return QStringLiteral("Последнее получение с сервера: ещё не было.");
    // A fetch time later than `now` gives a negative difference, which is clamped to 0 and shown
    // as "just now". Whole minutes are truncated, so 59 seconds also counts as 0.
    const qint64 minutes = std::max<qint64>(0, fetchedAt->secsTo(now) / 60);
    if (minutes < 1)
        return QStringLiteral("Последнее получение с сервера: только что.");
    if (minutes < 60)
        return QStringLiteral("Последнее получение с сервера: %1 мин назад.").arg(minutes);
    // Hours are used below 48 hours and truncated: 119 minutes shows 1 h. From 2880 minutes on it
    // switches to days, so 2880 shows 2 days.
    if (minutes < 48 * 60)
        return QStringLiteral("Последнее получение с сервера: %1 ч назад.").arg(minutes / 60);
    return QStringLiteral("Последнее получение с сервера: %1 дн назад.").arg(minutes / (24 * 60));
}

void addFiles(QStringList &lines, const MovePreview &preview)
{
    // Zero files gets its own sentence, not an empty counted list.
    if (preview.fileCount == 0)
        lines.append(QStringLiteral("Файлы не изменятся."));
    else
        lines.append(counted(QStringLiteral("Изменятся файлы"), preview.fileCount, preview.files));
}

void addConflicts(QStringList &lines, const MovePreview &preview)
{
    switch (preview.conflicts) {
    // An unchecked preview adds no conflict line at all.
    case MovePreview::Conflicts::NotChecked:
        break;
    case MovePreview::Conflicts::None:
        lines.append(QStringLiteral("Конфликтов не ожидается."));
        break;
    case MovePreview::Conflicts::Expected:
        // The sentence carries the full conflict count, but only the first keptFiles names; mid
        // returns the whole list when it is shorter.
        lines.append(counted(QStringLiteral("Ожидаются конфликты в файлах"), int(preview.conflictFiles.size()),
                             preview.conflictFiles.mid(0, MovePreview::keptFiles)));
        break;
    case MovePreview::Conflicts::Unknown:
        lines.append(QStringLiteral("Конфликты заранее проверить не удалось: нужен Git 2.38 или новее."));
        break;
    }
}

void addChanges(QStringList &lines, const MovePreview &preview)
{
    // Changes in the way are named; the other changes are only counted.
    if (!preview.changesInTheWay.isEmpty())
        lines.append(counted(QStringLiteral("Ваши изменения в тех же файлах"), int(preview.changesInTheWay.size()),
                             preview.changesInTheWay.mid(0, MovePreview::keptFiles)));
    if (preview.changesCarried > 0)
        lines.append(QStringLiteral("Ваши остальные изменения (%1) останутся как есть.").arg(preview.changesCarried));
}

} // namespace

QStringList previewLines(const MovePreview &preview, MoveKind kind, const QDateTime &now)
{
    QStringList lines;
    // An unavailable preview yields no lines, and callers then show nothing.
    if (!preview.available)
        return lines;
    switch (kind) {
    case MoveKind::Pull:
        if (preview.arriving == 0)
            lines.append(QStringLiteral("Новых коммитов на сервере нет."));
        else
            lines.append(counted(QStringLiteral("Придут коммиты с сервера"), preview.arriving, preview.arrivingSubjects));
        if (preview.leaving > 0)
            lines.append(counted(QStringLiteral("Ваши коммиты, которых нет на сервере"), preview.leaving,
                                 preview.leavingSubjects));
        // Files, conflicts and changes are listed only when commits arrive; with none arriving,
        // the pull leaves the work tree as it is.
        if (preview.arriving > 0) {
            addFiles(lines, preview);
            addConflicts(lines, preview);
            addChanges(lines, preview);
        }
        lines.append(fetchAge(preview.fetchedAt, now));
        break;
    case MoveKind::Push:
        if (preview.leaving == 0)
            lines.append(QStringLiteral("Отправлять нечего."));
        else
            lines.append(counted(QStringLiteral("Уйдут на сервер коммиты"), preview.leaving, preview.leavingSubjects));
        if (preview.arriving > 0)
            lines.append(counted(QStringLiteral("На сервере есть коммиты, которых у вас нет"), preview.arriving,
                                 preview.arrivingSubjects));
        lines.append(fetchAge(preview.fetchedAt, now));
        break;
    case MoveKind::Merge:
        // A branch already merged gets a single sentence; break skips the file and conflict lines.
        if (preview.arriving == 0) {
            lines.append(QStringLiteral("Ветка «%1» уже слита сюда.").arg(preview.target));
            break;
        }
        lines.append(counted(QStringLiteral("Придут коммиты из «%1»").arg(preview.target), preview.arriving,
                             preview.arrivingSubjects));
        addFiles(lines, preview);
        addConflicts(lines, preview);
        addChanges(lines, preview);
        break;
    case MoveKind::Switch:
        // A switch shows no conflict line. Its count for commits left behind is leavingUnheld,
        // listed with the leaving subjects.
        if (preview.arriving > 0)
            lines.append(counted(QStringLiteral("На «%1» есть коммиты, которых нет здесь").arg(preview.target),
                                 preview.arriving, preview.arrivingSubjects));
        if (preview.leavingUnheld > 0)
            lines.append(counted(QStringLiteral("Коммиты, которые не останутся ни на одной ветке"), preview.leavingUnheld,
                                 preview.leavingSubjects));
        addFiles(lines, preview);
        addChanges(lines, preview);
        break;
    case MoveKind::Rollback:
        lines.append(counted(QStringLiteral("Уйдут из ветки коммиты"), preview.leaving, preview.leavingSubjects));
        if (preview.leavingOnRemote > 0)
            lines.append(QStringLiteral("Из них уже на сервере: %1. Удалённая ветка не изменится.")
                             .arg(preview.leavingOnRemote));
        addFiles(lines, preview);
        addChanges(lines, preview);
        break;
    }
    return lines;
}

PickPreviewLines pickPreviewLines(const PickPreview &preview, PickKind kind)
{
    PickPreviewLines shown;
    // When there is nothing to do, one sentence is returned and canRun is false, so no file or
    // conflict lines follow.
    if (preview.nothingToDo) {
        shown.lines.append(kind == PickKind::Copy
                               ? QStringLiteral("Изменения этого коммита уже есть в текущей ветке: переносить нечего.")
                               : QStringLiteral("Изменения этого коммита в текущей ветке уже отменены."));
        shown.canRun = false;
        return shown;
    }
    const int kept = MovePreview::keptFiles;
    if (preview.files.isEmpty())
        shown.lines.append(QStringLiteral("Файлы не изменятся."));
    else
        shown.lines.append(counted(QStringLiteral("Изменятся файлы"), int(preview.files.size()), preview.files.mid(0, kept)));
    switch (preview.conflicts) {
    case PickPreview::Conflicts::None:
        shown.lines.append(QStringLiteral("Конфликтов не ожидается."));
        break;
    case PickPreview::Conflicts::Expected:
        shown.lines.append(counted(QStringLiteral("Ожидаются конфликты в файлах"), int(preview.conflictFiles.size()),
                                   preview.conflictFiles.mid(0, kept)));
        // An expected conflict does not stop the pick; the extra sentence says where it is
        // resolved.
        shown.lines.append(QStringLiteral("Их можно будет разрешить на главном экране."));
        break;
    case PickPreview::Conflicts::Unknown:
        shown.lines.append(QStringLiteral("Конфликты заранее проверить не удалось: нужен Git 2.38 или новее."));
        break;
    }
    if (!preview.changesInTheWay.isEmpty()) {
        // The blocking changes are passed back whole, beyond the truncated names in the sentence,
        // so the caller can act on every one.
        shown.changesInTheWay = preview.changesInTheWay;
        shown.lines.append(counted(QStringLiteral("Мешают ваши незакоммиченные изменения"),
                                   int(preview.changesInTheWay.size()), preview.changesInTheWay.mid(0, kept)));
    }
    return shown;
}

QString divergedSentence(int ahead, int behind)
{
    // Only `ahead` goes through russianCount, which picks the noun form for the count. `behind` is
    // appended as a bare number.
    return QStringLiteral("Ваша ветка и удалённая разошлись: у вас ")
        + russianCount(ahead, QStringLiteral("коммит"), QStringLiteral("коммита"), QStringLiteral("коммитов"))
        + QStringLiteral(", там ") + QString::number(behind) + u'.';
}

} // namespace tarnwick
