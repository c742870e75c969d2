/*
 * Maps each kind of unfinished git operation to the Russian phrases the window needs for it, and
 * builds a one-sentence status note from a repository snapshot. unfinishedNote depends on
 * operationNames giving an all-empty struct for None: it treats the empty `going` phrase as
 * meaning nothing is unfinished.
 */
#include "app/OperationNames.h"

#include "l10n/Plural.h"

#include <algorithm>

namespace tarnwick {

OperationNames operationNames(RepositorySnapshot::Unfinished operation)
{
    using Unfinished = RepositorySnapshot::Unfinished;
    switch (operation) {
    case Unfinished::Merge:
        // The five strings fill going, leftOpen, object, abort and finish in that order. A merge's
        // finish button says "Завершить", while the others say "Продолжить" because they go on to
        // a next step.
        return {QStringLiteral("Идёт слияние"), QStringLiteral("Слияние осталось незавершённым."),
                QStringLiteral("слияние"), QStringLiteral("Прервать слияние"), QStringLiteral("Завершить слияние")};
    case Unfinished::Rebase:
        return {QStringLiteral("Идёт перебазирование"), QStringLiteral("Перебазирование осталось незавершённым."),
                QStringLiteral("перебазирование"), QStringLiteral("Прервать перебазирование"),
                QStringLiteral("Продолжить перебазирование")};
    case Unfinished::CherryPick:
        return {QStringLiteral("Идёт перенос коммита"), QStringLiteral("Перенос коммита остался незавершённым."),
                QStringLiteral("перенос коммита"), QStringLiteral("Прервать перенос"),
                QStringLiteral("Продолжить перенос")};
    case Unfinished::Revert:
        return {QStringLiteral("Идёт отмена коммита"), QStringLiteral("Отмена коммита осталась незавершённой."),
                QStringLiteral("отмену коммита"), QStringLiteral("Прервать отмену коммита"),
                QStringLiteral("Продолжить отмену коммита")};
    case Unfinished::None:
        break;
    }
    // None, and any value outside the listed cases, give a struct whose five strings are all
    // empty.
    return {};
}

QString unfinishedNote(const RepositorySnapshot &snapshot)
{
    const QString operation = operationNames(snapshot.unfinished).going;
    // An empty phrase means there is no unfinished operation, so there is no note.
    if (operation.isEmpty())
        return QString();
    const qsizetype conflicted = std::count_if(snapshot.changes.cbegin(), snapshot.changes.cend(),
                                               [](const GitChange &change) { return change.conflicted(); });
    // With no conflicts left, a separate sentence is used instead of "0 файлов с конфликтами".
    if (conflicted == 0)
        return operation + QStringLiteral(": конфликтов не осталось.");
    // For a merge with two conflicted files this yields "Идёт слияние: 2 файла с конфликтами.",
    // with russianCount choosing the form that matches the count.
    return operation + QStringLiteral(": ")
        + russianCount(conflicted, QStringLiteral("файл с конфликтом"), QStringLiteral("файла с конфликтами"),
                       QStringLiteral("файлов с конфликтами"))
        + u'.';
}

} // namespace tarnwick
