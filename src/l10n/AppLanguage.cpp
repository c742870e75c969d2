/*
 * Turns the app's Russian interface texts into English when English is on, and otherwise returns
 * them unchanged. `localize` tries four sources in turn and stops at the first hit: an exact
 * lookup in the translation table, the closing rules, the whole-text regex rules and the prefix
 * rules. A closing rule translates a final status sentence and sends the text before it back
 * through `localize`. Whole-text and closing rules share one shape, `WholeTextRule`. `built`
 * assembles their output from literal pieces, captured groups, counts passed to `englishCount`,
 * and phrases looked up in the table. The rule lists are function-local statics, built on first
 * use.
 */
#include "l10n/AppLanguage.h"

#include "l10n/Plural.h"
#include "l10n/TranslationTable.h"

#include <QList>
#include <QRegularExpression>
#include <variant>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// A count in the result: the number of group `group` with the English noun that agrees with it.
struct Count {
    // Index of the capture that holds the digits; `one` and `other` are the two English forms
    // handed to `englishCount`.
    int group;
    QString one;
    QString other;
};

// A phrase in the result: group `group` translated through the table, or kept as it stands.
struct Phrase {
    // The capture is looked up in the translation table. When it is not there, the lookup's
    // default returns the capture itself.
    int group;
};

// A whole-text pattern; its result is built from pieces, where a number n stands for group n.
// Patterns end in \z, not $: PCRE's $ would also match before a final line break.
struct WholeTextRule {
    // Every pattern is anchored to the whole text. Patterns whose captures must span line breaks
    // start with `(?s)`; without it `.` stops at a newline.
    QRegularExpression pattern;
    // A `QString` piece is copied literally, and an `int` piece copies that capture verbatim, e.g.
    // a branch name or a number.
    QList<std::variant<QString, int, Count, Phrase>> pieces;
};

// A prefix rule: the prefix is replaced; some rules also replace the first occurrence of further
// pieces, and some need the text to end in a given way (the ending is then replaced too).
struct PrefixRule {
    // The prefix must match exactly. Rules are tried in list order and the first one whose
    // conditions hold wins.
    QString prefix;
    QString english;
    // Each pair replaces only its first occurrence, searched in the text after the prefix has been
    // swapped. It is ignored when `requiredEnding` is set, because that branch returns first.
    QList<std::pair<QString, QString>> alsoReplace = {};
    // When this is non-empty, the text must also end with it. Only the middle between prefix and
    // ending is kept, and `englishEnding` takes the place of the ending.
    QString requiredEnding = {};
    QString englishEnding = {};
};

const QList<WholeTextRule> &wholeTextRules()
{
    // Order matters, because `applyWholeTextRules` returns the first match. "Их версия (отмена
    // abc)" also fits the plainer "Их версия (...)" rule, so the revert rule is listed first and
    // gives "Theirs (reverting abc)". Likewise the switch sentence with ", изменения оставлены на"
    // comes before the two-branch switch rule. Worked example: "3 файла изменено" matches the
    // second rule; capture 1 is "3", so the result is `englishCount(3, "file", "files")` followed
    // by " changed". In the progress rule, "Получение объектов: 45 %" gives the table's
    // translation of the label (or the label itself), then ": 45%".
    static const QList<WholeTextRule> rules{
        {QRegularExpression(u"^В индексе: (\\d+) из (\\d+)\\z"_s), {u"Staged: "_s, 1, u" of "_s, 2}},
        {QRegularExpression(u"^(\\d+) (?:файл изменён|файла изменено|файлов изменено)\\z"_s),
         {Count{1, u"file"_s, u"files"_s}, u" changed"_s}},
        {QRegularExpression(u"^(\\d+) (?:ветка|ветки|веток)  ·  (\\d+) (?:изменение|изменения|изменений)\\z"_s),
         {Count{1, u"branch"_s, u"branches"_s}, u" · "_s, Count{2, u"change"_s, u"changes"_s}}},
        {QRegularExpression(u"^Ветка «(.+)» будет влита в «(.+)»\\.\\z"_s),
         {u"Branch “"_s, 1, u"” will be merged into “"_s, 2, u"”."_s}},
        {QRegularExpression(u"^Удалить ветку (.+)\\z"_s), {u"Delete branch "_s, 1}},
        {QRegularExpression(u"^Тег (.+) создан\\z"_s), {u"Tag "_s, 1, u" created"_s}},
        {QRegularExpression(u"^Тег (.+) отправлен в (.+)\\z"_s), {u"Tag "_s, 1, u" pushed to "_s, 2}},
        {QRegularExpression(u"^Ветка (.+) слита в (.+)\\z"_s), {u"Branch "_s, 1, u" merged into "_s, 2}},
        {QRegularExpression(u"^Ветка «(.+)» будет перемещена к коммиту (.+) — (.+)\\.\n\nВсе более новые коммиты "
                            "исчезнут из истории этой локальной ветки\\. Удалённая ветка не изменится\\. "
                            "Продолжить\\?\\z"_s),
         {u"Move branch “"_s, 1, u"” to commit "_s, 2, u" — "_s, 3,
          u"?\n\nAll newer commits will disappear from this local branch history. The remote branch will not "
          "change."_s}},
        {QRegularExpression(u"^Локальная ветка «(.+)» будет удалена\\. Git не удалит её, если в ней есть неслитые "
                            "коммиты\\.\\z"_s),
         {u"Local branch “"_s, 1, u"” will be deleted. Git will refuse if it contains unmerged commits."_s}},
        {QRegularExpression(u"^Тег будет создан на текущем коммите \\((.+)\\)\\.\\z"_s),
         {u"The tag will be created at the current commit ("_s, 1, u")."_s}},
        {QRegularExpression(u"^… diff сокращён, показано строк: (\\d+) из (\\d+)\\.\\z"_s),
         {u"… diff shortened, lines shown: "_s, 1, u" of "_s, 2, u"."_s}},
        {QRegularExpression(u"^… и ещё (\\d+)\\z"_s), {u"… and "_s, 1, u" more"_s}},
        // A progress report: "Получение объектов: 45 %".
        {QRegularExpression(u"^([^:\n]+): (\\d{1,3}) %\\z"_s), {Phrase{1}, u": "_s, 2, u"%"_s}},
        {QRegularExpression(u"^(Идёт [^:]+): (\\d+) (?:файл с конфликтом|файла с конфликтами|файлов с конфликтами)\\.\\z"_s),
         {Phrase{1}, u": "_s, Count{2, u"file with conflicts"_s, u"files with conflicts"_s}, u"."_s}},
        {QRegularExpression(u"^(Идёт [^:]+): конфликтов не осталось\\.\\z"_s), {Phrase{1}, u": no conflicts left."_s}},
        {QRegularExpression(u"^И ещё (\\d+) (?:тег|тега|тегов)\\z"_s),
         {u"And "_s, Count{1, u"more tag"_s, u"more tags"_s}}},
        {QRegularExpression(u"^На ветке «(.+)» есть незакоммиченные изменения \\((\\d+) (?:файл|файла|файлов)\\)\\.\\z"_s),
         {u"Branch “"_s, 1, u"” has uncommitted changes ("_s, Count{2, u"file"_s, u"files"_s}, u")."_s}},
        {QRegularExpression(u"^Изменения перейдут вместе с вами на ветку «(.+)»\\.\\z"_s),
         {u"Your changes go with you to “"_s, 1, u"”."_s}},
        {QRegularExpression(u"^Изменения будут отложены на ветке «(.+)» и предложены снова, когда вы на неё вернётесь\\.\\z"_s),
         {u"Your changes are put aside on “"_s, 1, u"” and offered back when you return to it."_s}},
        {QRegularExpression(u"^Блок (\\d+) из (\\d+)\\z"_s), {u"Block "_s, 1, u" of "_s, 2}},
        // A conflict's side by its branch or commit; a revert's other side is the reverse of a commit.
        {QRegularExpression(u"^Их версия \\(отмена (.+)\\)\\z"_s), {u"Theirs (reverting "_s, 1, u")"_s}},
        {QRegularExpression(u"^Моя версия \\((.+)\\)\\z"_s), {u"Mine ("_s, 1, u")"_s}},
        {QRegularExpression(u"^Их версия \\((.+)\\)\\z"_s), {u"Theirs ("_s, 1, u")"_s}},
        {QRegularExpression(u"^Ветка «(.+)» не найдена\\.\\z"_s), {u"Branch “"_s, 1, u"” was not found."_s}},
        {QRegularExpression(u"^Переключение отменено: файлы ветки «(.+)» заменили бы ваши файлы, которых нет в текущем "
                            "коммите\\. Переместите их и повторите: (.+)\\z"_s),
         {u"Switch cancelled: files of branch “"_s, 1,
          u"” would replace your files that are not in the current commit. Move them and try again: "_s, 2}},
        {QRegularExpression(u"^На ветке «(.+)» есть файлы с теми же именами, что у ваших новых файлов\\. Оставьте "
                            "изменения здесь или переместите эти файлы: (.+)\\z"_s),
         {u"Branch “"_s, 1, u"” has files with the same names as your new files. Leave your changes here or move "
          "these files: "_s, 2}},
        {QRegularExpression(u"^Ваши изменения нельзя перенести: на ветке «(.+)» эти файлы другие\\. Оставьте "
                            "изменения здесь или создайте коммит: (.+)\\z"_s),
         {u"Your changes cannot be brought: these files are different on branch “"_s, 1,
          u"”. Leave your changes here or make a commit: "_s, 2}},
        {QRegularExpression(u"^Ветка переключена; ваши изменения остались на ветке «(.+)»\\z"_s),
         {u"Branch switched; your changes stayed on branch “"_s, 1, u"”"_s}},
        {QRegularExpression(u"^Оставлены на ветке «(.+)»\\z"_s), {u"Left on branch “"_s, 1, u"”"_s}},
        {QRegularExpression(u"^Ветку «(.+)» не вернуть: такая ветка уже есть\\.\\z"_s),
         {u"Branch “"_s, 1, u"” cannot be brought back: a branch of that name exists."_s}},
        {QRegularExpression(u"^В коммит войдут и изменения из индекса: (\\d+) (?:файл|файла|файлов)\\.\\z"_s),
         {u"The staged changes join the commit too: "_s, Count{1, u"file"_s, u"files"_s}, u"."_s}},
        {QRegularExpression(u"^Действие отменено: (.+)\\z"_s), {u"Undone: "_s, Phrase{1}}},
        {QRegularExpression(u"^Отменить: (.+)\\z"_s), {u"Undo: "_s, Phrase{1}}},
        {QRegularExpression(u"^Только целиком: (.+)\\z"_s), {u"Whole file only: "_s, Phrase{1}}},
        {QRegularExpression(u"^Блок (\\d+): моя версия\\z"_s), {u"Block "_s, 1, u": Mine"_s}},
        {QRegularExpression(u"^Блок (\\d+): их версия\\z"_s), {u"Block "_s, 1, u": Theirs"_s}},
        {QRegularExpression(u"^Блок (\\d+): обе версии\\z"_s), {u"Block "_s, 1, u": Both"_s}},
        {QRegularExpression(u"^(\\d+) (?:общая строка|общие строки|общих строк)\\z"_s),
         {Count{1, u"line in common"_s, u"lines in common"_s}}},
        // Pulling diverged branches, detached HEAD and previews: the dialogs.
        {QRegularExpression(u"^Ваша ветка «(.+)» и «(.+)» разошлись: у вас (\\d+) (?:новый коммит|новых коммита|новых "
                            "коммитов), там (\\d+) (?:новый|новых)\\.\\z"_s),
         {u"Your branch “"_s, 1, u"” and “"_s, 2, u"” have diverged: "_s, Count{3, u"new commit here"_s, u"new commits here"_s},
          u", "_s, 4, u" there."_s}},
        {QRegularExpression(u"^(\\d+) (?:коммит не принадлежит|коммита не принадлежат|коммитов не принадлежат) ни одной "
                            "ветке или тегу:\\z"_s),
         {Count{1, u"commit belongs"_s, u"commits belong"_s}, u" to no branch or tag:"_s}},
        {QRegularExpression(u"^После перехода на «(.+)» его можно будет найти только по хешу\\.\\z"_s),
         {u"Once you move to “"_s, 1, u"”, it can only be found by its hash."_s}},
        {QRegularExpression(u"^После перехода на «(.+)» их можно будет найти только по хешу\\.\\z"_s),
         {u"Once you move to “"_s, 1, u"”, they can only be found by their hashes."_s}},
        {QRegularExpression(u"^Перейти на «(.+)» без новой ветки\\.\\z"_s), {u"Go to “"_s, 1, u"” without a new branch."_s}},
        // Pulling diverged branches, detached HEAD, previews and progress: the dashboard and the flows.
        {QRegularExpression(u"^(Подсчёт объектов|Сжатие объектов|Получение объектов|Обработка дельт|Перечисление объектов|Отправка объектов|Распаковка объектов|Извлечение файлов)…\\z"_s),
         {Phrase{1}, u"…"_s}},
        {QRegularExpression(u"^Ваша ветка и удалённая разошлись: у вас (\\d+) (?:коммит|коммита|коммитов), там (\\d+)\\.\\z"_s),
         {u"Your branch and the remote have diverged: you have "_s, Count{1, u"commit"_s, u"commits"_s}, u", it has "_s, 2, u"."_s}},
        {QRegularExpression(u"^Вы не на ветке: открыт коммит (.*)\\. Новые коммиты не войдут ни в одну ветку, пока вы не создадите её здесь\\.\\z"_s),
         {u"You are not on a branch: commit "_s, 1, u" is checked out. New commits will belong to no branch until you create one here."_s}},
        {QRegularExpression(u"^Придут коммиты с сервера \\((\\d+)\\)(.*)\\z"_s), {u"Commits coming from the server ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Ваши коммиты, которых нет на сервере \\((\\d+)\\)(.*)\\z"_s), {u"Your commits not on the server ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Уйдут на сервер коммиты \\((\\d+)\\)(.*)\\z"_s), {u"Commits going to the server ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^На сервере есть коммиты, которых у вас нет \\((\\d+)\\)(.*)\\z"_s), {u"The server has commits you do not have ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Придут коммиты из «(.+)» \\((\\d+)\\)(.*)\\z"_s), {u"Commits coming from “"_s, 1, u"” ("_s, 2, u")"_s, 3}},
        {QRegularExpression(u"^Ветка «(.+)» уже слита сюда\\.\\z"_s), {u"Branch “"_s, 1, u"” is already merged here."_s}},
        {QRegularExpression(u"^На «(.+)» есть коммиты, которых нет здесь \\((\\d+)\\)(.*)\\z"_s), {u"“"_s, 1, u"” has commits that are not here ("_s, 2, u")"_s, 3}},
        {QRegularExpression(u"^Коммиты, которые не останутся ни на одной ветке \\((\\d+)\\)(.*)\\z"_s), {u"Commits no branch will hold ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Уйдут из ветки коммиты \\((\\d+)\\)(.*)\\z"_s), {u"Commits leaving the branch ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Из них уже на сервере: (\\d+)\\. Удалённая ветка не изменится\\.\\z"_s), {1, u" of them are already on the server. The remote branch will not change."_s}},
        {QRegularExpression(u"^Изменятся файлы \\((\\d+)\\)(.*)\\z"_s), {u"Files that will change ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Ожидаются конфликты в файлах \\((\\d+)\\)(.*)\\z"_s), {u"Conflicts expected in files ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Ваши изменения в тех же файлах \\((\\d+)\\)(.*)\\z"_s), {u"Your changes in the same files ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Ваши остальные изменения \\((\\d+)\\) останутся как есть\\.\\z"_s), {u"Your other changes ("_s, 1, u") stay as they are."_s}},
        {QRegularExpression(u"^Последнее получение с сервера: (\\d+) мин назад\\.\\z"_s), {u"Last fetched from the server: "_s, 1, u" min ago."_s}},
        {QRegularExpression(u"^Последнее получение с сервера: (\\d+) ч назад\\.\\z"_s), {u"Last fetched from the server: "_s, 1, u" h ago."_s}},
        {QRegularExpression(u"^Последнее получение с сервера: (\\d+) дн назад\\.\\z"_s), {u"Last fetched from the server: "_s, 1, u" days ago."_s}},
        {QRegularExpression(u"^Создана ветка «(.+)», она следит за «(.+)»\\z"_s), {u"Created branch “"_s, 1, u"”, tracking “"_s, 2, u"”"_s}},
        // The journal of actions: its sentences, and what a return says.
        {QRegularExpression(u"^Коммит «(.*)» в (.+)\\z"_s), {u"Commit “"_s, 1, u"” on "_s, 2}},
        {QRegularExpression(u"^Исправлен последний коммит: «(.*)» в (.+)\\z"_s), {u"Amended the last commit: “"_s, 1, u"” on "_s, 2}},
        {QRegularExpression(u"^Отменён последний коммит в (.+)\\z"_s), {u"Undid the last commit on "_s, 1}},
        {QRegularExpression(u"^Слияние «(.+)» в (.+)\\z"_s), {u"Merged “"_s, 1, u"” into "_s, 2}},
        {QRegularExpression(u"^Получение изменений в (.+)\\z"_s), {u"Pulled into "_s, 1}},
        {QRegularExpression(u"^Отправка (.+) на сервер\\z"_s), {u"Pushed "_s, 1, u" to the server"_s}},
        {QRegularExpression(u"^Откат (.+) к коммиту «(.*)»\\z"_s), {u"Rolled "_s, 1, u" back to “"_s, 2, u"”"_s}},
        {QRegularExpression(u"^Переключение с (.+) на (.+), изменения оставлены на (.+)\\z"_s), {u"Switched from "_s, 1, u" to "_s, 2, u", changes left on "_s, 3}},
        {QRegularExpression(u"^Переключение с (.+) на (.+)\\z"_s), {u"Switched from "_s, 1, u" to "_s, 2}},
        {QRegularExpression(u"^Создана ветка (.+)\\z"_s), {u"Created branch "_s, 1}},
        {QRegularExpression(u"^Удалена ветка (.+)\\z"_s), {u"Deleted branch "_s, 1}},
        {QRegularExpression(u"^Создан тег (.+)\\z"_s), {u"Created tag "_s, 1}},
        {QRegularExpression(u"^Отменены изменения в (.+)\\z"_s), {u"Discarded changes on "_s, 1}},
        {QRegularExpression(u"^Отменены строки в (.+)\\z"_s), {u"Discarded lines on "_s, 1}},
        {QRegularExpression(u"^Возвращены сохранённые изменения в (.+)\\z"_s), {u"Brought back saved changes on "_s, 1}},
        {QRegularExpression(u"^Конфликт в файле (.+) разрешён\\z"_s), {u"Resolved the conflict in "_s, 1}},
        {QRegularExpression(u"^Отменено действие: (.+)\\z"_s), {u"Undid: "_s, 1}},
        {QRegularExpression(u"^Слияние завершено в (.+)\\z"_s), {u"Finished the merge on "_s, 1}},
        {QRegularExpression(u"^Слияние прервано в (.+)\\z"_s), {u"Aborted the merge on "_s, 1}},
        {QRegularExpression(u"^Перебазирование продолжено в (.+)\\z"_s), {u"Continued the rebase on "_s, 1}},
        {QRegularExpression(u"^Перебазирование прервано в (.+)\\z"_s), {u"Aborted the rebase on "_s, 1}},
        {QRegularExpression(u"^Перенос коммита продолжен в (.+)\\z"_s), {u"Continued the commit copy on "_s, 1}},
        {QRegularExpression(u"^Перенос коммита прерван в (.+)\\z"_s), {u"Aborted the commit copy on "_s, 1}},
        {QRegularExpression(u"^Обратный коммит продолжен в (.+)\\z"_s), {u"Continued the revert on "_s, 1}},
        {QRegularExpression(u"^Обратный коммит прерван в (.+)\\z"_s), {u"Aborted the revert on "_s, 1}},
        {QRegularExpression(u"^Коммит «(.*)» перенесён в (.+)\\z"_s), {u"Copied commit “"_s, 1, u"” to "_s, 2}},
        {QRegularExpression(u"^Обратный коммит к «(.*)» в (.+)\\z"_s), {u"Reverted “"_s, 1, u"” on "_s, 2}},
        {QRegularExpression(u"^Возврат к моменту: (.+)\\z"_s), {u"Went back to: "_s, 1}},
        {QRegularExpression(u"^Состояние перед возвратом, в (.+)\\z"_s), {u"The state before going back, on "_s, 1}},
        {QRegularExpression(u"^Вне Tarnwick: (.+)\\z"_s), {u"Outside Tarnwick: "_s, 1}},
        {QRegularExpression(u"^отсоединённый HEAD \\((.+)\\)\\z"_s), {u"detached HEAD ("_s, 1, u")"_s}},
        {QRegularExpression(u"(?s)^Ветка, индекс и файлы станут такими, какими были сразу после этого действия: (.+)\\. То, что есть "
                            "сейчас, Tarnwick сначала сохранит в журнале, и к нему тоже можно будет вернуться\\.\\z"_s),
         {u"The branch, the index and the files will be as they were just after this action: "_s, 1,
          u". Tarnwick first saves what is there now in the journal, and you can go back to that too."_s}},
        {QRegularExpression(u"^Репозиторий возвращён к моменту: (.+)\\z"_s), {u"The repository is back at: "_s, 1}},
        {QRegularExpression(u"^Незакоммиченных изменений в этот момент было слишком много \\((\\d+)\\), и они не сохранены: "
                            "вернуться к нему нельзя\\.\\z"_s),
         {u"There were too many uncommitted changes at this point ("_s, 1, u"), and they were not kept: you cannot go back to it."_s}},
        {QRegularExpression(u"^Изменений сейчас слишком много \\((\\d+)\\), чтобы сохранить их перед возвратом\\. "
                            "Закоммитьте или отмените часть из них и повторите\\.\\z"_s),
         {u"There are too many changes now ("_s, 1, u") to keep them before going back. Commit or discard some of them and try again."_s}},
        {QRegularExpression(u"^Коммиты ветки «(.+)» после этого момента уже отправлены на сервер \\((\\d+)\\)\\. Вернуть их "
                            "можно только принудительной отправкой\\.\\z"_s),
         {u"Commits of branch “"_s, 1, u"” after this point are already on the server ("_s, 2,
          u"). Only a force push can take them back."_s}},
        {QRegularExpression(u"^Коммит «(.*)» перенесён в текущую ветку\\z"_s), {u"Commit “"_s, 1, u"” copied to the current branch"_s}},
        {QRegularExpression(u"^Создан обратный коммит для «(.*)»\\z"_s), {u"Created a revert commit for “"_s, 1, u"”"_s}},
        {QRegularExpression(u"^Мешают ваши незакоммиченные изменения \\((\\d+)\\)(.*)\\z"_s), {u"Your uncommitted changes are in the way ("_s, 1, u")"_s, 2}},
        {QRegularExpression(u"^Чтобы оставить изменения здесь, сначала создайте локальную ветку для «(.+)» или перенесите изменения с собой\\.\\z"_s),
         {u"To leave your changes here, first create a local branch for “"_s, 1, u"” or bring the changes along."_s}},
        // Copying and reversing a commit: the dialog's sentence and its main lines.
        {QRegularExpression(u"^Коммит (\\S+) «(.*)» будет перенесён в ветку «(.+)» новым коммитом\\.\\z"_s),
         {u"Commit "_s, 1, u" “"_s, 2, u"” will be copied to branch “"_s, 3, u"” as a new commit."_s}},
        {QRegularExpression(u"^Коммит (\\S+) «(.*)» будет перенесён новым коммитом поверх текущего\\.\\z"_s),
         {u"Commit "_s, 1, u" “"_s, 2, u"” will be copied as a new commit on top of the current one."_s}},
        {QRegularExpression(u"^На ветке «(.+)» появится новый коммит, отменяющий изменения коммита (\\S+) «(.*)»\\. Сам "
                            "коммит останется в истории\\.\\z"_s),
         {u"A new commit on branch “"_s, 1, u"” will undo the changes of commit "_s, 2, u" “"_s, 3,
          u"”. The commit itself stays in the history."_s}},
        {QRegularExpression(u"^Поверх текущего коммита появится новый коммит, отменяющий изменения коммита (\\S+) «(.*)»\\. "
                            "Сам коммит останется в истории\\.\\z"_s),
         {u"A new commit on top of the current one will undo the changes of commit "_s, 1, u" “"_s, 2,
          u"”. The commit itself stays in the history."_s}},
        {QRegularExpression(u"^«(.*)» \\((\\S+)\\): ветка, в которую вливали\\z"_s), {u"“"_s, 1, u"” ("_s, 2, u"): the branch merged into"_s}},
        {QRegularExpression(u"^«(.*)» \\((\\S+)\\): влитая ветка\\z"_s), {u"“"_s, 1, u"” ("_s, 2, u"): the branch merged in"_s}},
        // Pulling diverged branches: the git layer's messages.
        {QRegularExpression(u"(?s)^(.*\n)?Ваши незакоммиченные изменения отложены для ветки «(.+)»: вернуть их можно "
                            "на ней кнопкой «Вернуть»\\.\\z"_s),
         {1, u"Your uncommitted changes are kept aside for branch “"_s, 2, u"”: bring them back there with Restore."_s}},
        {QRegularExpression(u"(?s)^(.*\n)?Изменения получены, но ваши незакоммиченные изменения не вернулись и "
                            "отложены для ветки «(.+)»: вернуть их можно на ней кнопкой «Вернуть»\\.\\z"_s),
         {1, u"The changes were pulled, but your uncommitted changes did not come back and are kept aside for branch “"_s,
          2, u"”: bring them back there with Restore."_s}},
        {QRegularExpression(u"(?s)^(.*\n)?Изменения получены, но ваши незакоммиченные изменения вернулись с "
                            "конфликтами в файлах: (.+)\\. Выберите версию для каждого из них\\. Их копия отложена для "
                            "ветки «(.+)»\\.\\z"_s),
         {1, u"The changes were pulled, but your uncommitted changes came back with conflicts in: "_s, 2,
          u". Choose a version for each of them. A copy is kept aside for branch “"_s, 3, u"”."_s}},
        {QRegularExpression(u"^Получение отменено: файлы из «(.+)» заменили бы ваши файлы, которых нет в текущем "
                            "коммите\\. Переместите их и повторите: (.+)\\z"_s),
         {u"Pull cancelled: files from “"_s, 1,
          u"” would replace your files that are not in the current commit. Move them and try again: "_s, 2}},
        {QRegularExpression(u"^Удалённая ветка «(.+)» не найдена\\.\\z"_s), {u"Remote branch “"_s, 1, u"” was not found."_s}},
        {QRegularExpression(u"^Локальная ветка «(.+)» уже есть и не следит за «(.+)»\\.\\z"_s),
         {u"Local branch “"_s, 1, u"” already exists and does not track “"_s, 2, u"”."_s}},
        {QRegularExpression(u"^Локальная ветка «(.+)» уже есть и следит за «(.+)», а не за «(.+)»\\.\\z"_s),
         {u"Local branch “"_s, 1, u"” already exists and tracks “"_s, 2, u"”, not “"_s, 3, u"”."_s}},
        // Copying and reversing a commit.
        {QRegularExpression(u"^Новый коммит создан, но ваши незакоммиченные изменения не вернулись и отложены для ветки "
                            "«(.+)»: вернуть их можно на ней кнопкой «Вернуть»\\.\\z"_s),
         {u"The new commit was made, but your uncommitted changes did not come back and are kept aside for branch “"_s, 1,
          u"”: bring them back there with Restore."_s}},
        {QRegularExpression(u"^Новый коммит создан, но ваши незакоммиченные изменения вернулись с конфликтами в файлах: "
                            "(.+)\\. Выберите версию для каждого из них\\. Их копия отложена для ветки «(.+)»\\.\\z"_s),
         {u"The new commit was made, but your uncommitted changes came back with conflicts in: "_s, 1,
          u". Choose a version for each of them. A copy is kept aside for branch “"_s, 2, u"”."_s}},
    };
    // The same list object is returned on every call.
    return rules;
}

// Rules for texts that start with a fixed Russian lead-in and go on with variable text, such as a
// file name or git's own message; that tail is carried over untranslated.
const QList<PrefixRule> &prefixRules()
{
    // Example: "Добавляю a.txt в индекс…" passes both the prefix "Добавляю " and the required
    // ending, so only "a.txt" is kept, giving "Staging a.txt…". In the SSH-remote rule, after the
    // prefix is swapped, the first "» по SSH (" becomes "” over SSH (", and the first occurrence
    // of the closing advice sentence is replaced as well. Two different prefixes map to the same
    // rate-limit English text.
    static const QList<PrefixRule> rules{
        {u"Не удалось загрузить историю: "_s, u"Could not load history: "_s},
        {u"Не удалось обновить состояние репозитория: "_s, u"Could not refresh repository state: "_s},
        {u"Не удалось открыть выбор папки: "_s, u"Could not open folder picker: "_s},
        {u"Папка не найдена: "_s, u"Folder not found: "_s},
        {u"Слишком частый поиск. Повторите через "_s, u"Search rate limit reached. Try again in "_s},
        {u"Сервис ограничил поиск. Повторите через "_s, u"Search rate limit reached. Try again in "_s},
        {u"Не удалось проверить доступ к remote «"_s,
         u"Could not verify access to remote “"_s,
         {{u"» по SSH ("_s, u"” over SSH ("_s},
          {u"). Проверьте интернет, SSH-ключ и права доступа к репозиторию."_s,
           u"). Check your internet connection, SSH key, and repository permissions."_s}}},
        {u"3. Проверьте доступ командой ssh -T git@"_s,
         u"3. Test access with ssh -T git@"_s,
         {{u", затем убедитесь, что remote использует SSH URL."_s, u", then make sure the remote uses an SSH URL."_s}}},
        {u"Удалена: "_s, u"Deleted: "_s},
        {u"Не удалось проверить SSH-доступ к "_s, u"Could not verify SSH access to "_s},
        {u"Добавляю "_s, u"Staging "_s, {}, u" в индекс…"_s, u"…"_s},
        {u"Убираю "_s, u"Unstaging "_s, {}, u" из индекса…"_s, u"…"_s},
        {u"Не удалось открыть diff: "_s, u"Could not open diff: "_s},
        {u"Не удалось открыть создание ветки: "_s, u"Could not open branch creation: "_s},
        {u"Не удалось открыть окно клонирования: "_s, u"Could not open the clone dialog: "_s},
        {u"Создаю тег "_s, u"Creating tag "_s},
        {u"Отправляю тег "_s, u"Pushing tag "_s},
        {u"Сливаю ветку "_s, u"Merging branch "_s},
        {u"Откатываю ветку к "_s, u"Resetting branch to "_s},
        {u"Откат отменён: он перезаписал бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: "_s,
         u"Reset cancelled: it would overwrite your files that are not in the current commit. Move them and try "
         "again: "_s},
        {u"Полностью: "_s, u"In full: "_s},
        {u"Git прерван сигналом "_s, u"Git was stopped by signal "_s},
        {u"Файл настроек не прочитан и сохранён как "_s, u"The settings file could not be read and was kept as "_s, {},
         u". Настройки по умолчанию."_s, u". Using default settings."_s},
        {u"Неверные значения в файле настроек заменены значениями по умолчанию: "_s,
         u"Invalid values in the settings file were replaced with defaults: "_s},
        {u"Часть сведений о репозитории не прочитана: "_s, u"Some repository details could not be read: "_s},
        {u"Метки конфликта остались в: "_s, u"Conflict markers remain in: "_s, {}, u". Сначала разрешите конфликты."_s,
         u". Resolve the conflicts first."_s},
        {u"Отменённые строки: "_s, u"Discarded lines: "_s},
        {u"Не удалось получить diff файла: "_s, u"Could not load the file diff: "_s},
        {u"Не возвращено: файл изменился там, где были эти строки. "_s, u"Not restored: the file changed where these lines were. "_s},
        {u"Не удалось подготовить изменения: "_s, u"Could not prepare the changes: "_s},
        {u"Сначала разрешите конфликты в: "_s, u"Resolve the conflicts first in: "_s},
        {u"Изменения возвращены, но ветка с тех пор изменилась, и в этих файлах конфликты: "_s,
         u"The changes were brought back, but the branch has changed since, and these files have conflicts: "_s, {},
         u". Выберите версию для каждого из них. Сохранённая копия осталась в «Недавно отменённые»."_s,
         u". Choose a version for each of them. The saved copy stays in Recently discarded."_s},
        {u"Не возвращено: эти файлы изменились с тех пор. Сохраните или отмените их изменения и повторите: "_s,
         u"Not restored: these files have changed since. Save or discard their changes and try again: "_s},
        {u"Отмена не выполнена: она перезаписала бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: "_s,
         u"Not undone: it would overwrite your files that are not in the current commit. Move them and try again: "_s},
        {u"У файла с конфликтом выберите версию: «Оставить мою версию» или «Взять их версию»: "_s,
         u"For a file with a conflict, choose a version: Keep mine or Take theirs: "_s},
        {u"Оставлена ваша версия: "_s, u"Kept your version: "_s},
        {u"Взята их версия: "_s, u"Took their version: "_s},
        {u"Не удалось запустить редактор: "_s, u"Could not start the editor: "_s},
        {u"Конфликт решён: "_s, u"Conflict resolved: "_s},
        {u"Не удалось записать файл: "_s, u"Could not write the file: "_s},
        {u"Не удалось прочитать недавно отменённые изменения: "_s, u"Could not read the recently discarded changes: "_s},
        {u"Сначала закоммитьте или отложите свои изменения в этих файлах: "_s,
         u"First commit or put aside your changes in these files: "_s},
        {u"Коммит не применён: он заменил бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: "_s,
         u"Not applied: the commit would replace your files that are not in the current commit. Move them and try "
         "again: "_s},
    };
    // The same list object is returned on every call.
    return rules;
}

// Sentences the status line adds after a message of any kind, git's own words included: where one
// ends the text it is put into English, and what comes before it is localized as a text of its
// own. Group 1 is what separates it from that text.
const QList<WholeTextRule> &closingRules()
{
    // The separator is captured as group 1 and emitted first, so the space or newline before the
    // sentence survives in the output. The copy and reverse rules accept only a line start or
    // newline before the sentence, not a space.
    static const QList<WholeTextRule> rules{
        {QRegularExpression(u"(^|[ \\n])Остался файл блокировки (.+): если git больше не работает, удалите его\\.\\z"_s),
         {1, u"The lock file "_s, 2, u" was left behind; if git is no longer running, delete it."_s}},
        {QRegularExpression(u"(^|[ \\n])Остались файлы блокировки (.+): если git больше не работает, удалите их\\.\\z"_s),
         {1, u"The lock files "_s, 2, u" were left behind; if git is no longer running, delete them."_s}},
        {QRegularExpression(u"(^|[ \\n])Слияние осталось незавершённым\\.\\z"_s), {1, u"The merge was left unfinished."_s}},
        {QRegularExpression(u"(^|[ \\n])Перебазирование осталось незавершённым\\.\\z"_s),
         {1, u"The rebase was left unfinished."_s}},
        {QRegularExpression(u"(^|[ \\n])Перенос коммита остался незавершённым\\.\\z"_s),
         {1, u"The cherry-pick was left unfinished."_s}},
        {QRegularExpression(u"(^|[ \\n])Отмена коммита осталась незавершённой\\.\\z"_s),
         {1, u"The revert was left unfinished."_s}},
        // A copy or a reverse stopped at conflicts, after where the user's changes were put.
        {QRegularExpression(u"(^|\\n)Перенос коммита остановился на конфликтах: выберите версию для каждого файла, затем "
                            "завершите или прервите перенос\\.\\z"_s),
         {1, u"The cherry-pick stopped at conflicts: choose a version for each file, then finish or abort it."_s}},
        {QRegularExpression(u"(^|\\n)Обратный коммит остановился на конфликтах: выберите версию для каждого файла, затем "
                            "завершите или прервите его\\.\\z"_s),
         {1, u"The revert stopped at conflicts: choose a version for each file, then finish or abort it."_s}},
    };
    // The same list object is returned on every call.
    return rules;
}

// Concatenates the pieces in list order. An optional group that did not take part in the match,
// such as `(.*\n)?` when there is no line before it, adds an empty string.
QString built(const WholeTextRule &rule, const QRegularExpressionMatch &match)
{
    QString result;
    for (const auto &piece : rule.pieces) {
        if (const auto *literal = std::get_if<QString>(&piece))
            result += *literal;
        else if (const auto *group = std::get_if<int>(&piece))
            result += match.captured(*group);
        else if (const auto *count = std::get_if<Count>(&piece))
            result += englishCount(match.captured(count->group).toLongLong(), count->one, count->other);
        else if (const auto *phrase = std::get_if<Phrase>(&piece))
            result += l10n::translationTable().value(match.captured(phrase->group), match.captured(phrase->group));
    }
    return result;
}

// Returns the result of the first rule in list order whose pattern matches the whole text, or
// nothing when none does.
std::optional<QString> applyWholeTextRules(const QString &text)
{
    for (const WholeTextRule &rule : wholeTextRules()) {
        if (const QRegularExpressionMatch match = rule.pattern.match(text); match.hasMatch())
            return built(rule, match);
    }
    return std::nullopt;
}

// Returns the whole localized text when some closing rule matches its end, and nothing otherwise.
std::optional<QString> applyClosingRules(const QString &text)
{
    if (!text.endsWith(u'.')) // every closing sentence does; most texts are spared the patterns
        return std::nullopt;
    for (const WholeTextRule &rule : closingRules()) {
        if (const QRegularExpressionMatch match = rule.pattern.match(text); match.hasMatch())
            return AppLanguage::localize(text.left(match.capturedStart()), true) + built(rule, match);
    }
    return std::nullopt;
}

// Tries the prefix rules in list order and returns the first translation whose conditions hold, or
// nothing.
std::optional<QString> applyPrefixRules(const QString &text)
{
    for (const PrefixRule &rule : prefixRules()) {
        if (!text.startsWith(rule.prefix))
            continue;
        if (!rule.requiredEnding.isEmpty()) {
            if (!text.endsWith(rule.requiredEnding) || text.size() < rule.prefix.size() + rule.requiredEnding.size())
                continue;
            const QString middle =
                text.mid(rule.prefix.size(), text.size() - rule.prefix.size() - rule.requiredEnding.size());
            return rule.english + middle + rule.englishEnding;
        }
        // Everything after the prefix is kept as it stands, e.g. paths or git's output.
        QString result = rule.english + text.mid(rule.prefix.size());
        for (const auto &[russian, english] : rule.alsoReplace) {
            // The search runs on the partly translated result, so only the carried-over tail can
            // still contain the Russian piece.
            const qsizetype at = result.indexOf(russian);
            if (at >= 0)
                result.replace(at, russian.size(), english);
        }
        return result;
    }
    return std::nullopt;
}

} // namespace

// Off by default, so `localize` returns its input unless English is switched on or asked for.
bool AppLanguage::useEnglish = false;

// An override, when given, wins over `useEnglish`; `false` forces the Russian text through
// unchanged.
QString AppLanguage::localize(const QString &text, std::optional<bool> englishOverride)
{
    if (!englishOverride.value_or(useEnglish))
        return text;
    // An exact match in the table wins, so a text listed there never reaches the rules.
    if (const auto found = l10n::translationTable().constFind(text); found != l10n::translationTable().cend())
        return *found;
    // Closing rules run before the whole-text rules. Otherwise a broad pattern ending in `(.+)`,
    // such as "Действие отменено: (.+)", would swallow a trailing status sentence into its
    // capture.
    if (auto result = applyClosingRules(text))
        return *result;
    if (auto result = applyWholeTextRules(text))
        return *result;
    if (auto result = applyPrefixRules(text))
        return *result;
    // No source matched, so the Russian text is returned as it is.
    return text;
}

} // namespace tarnwick
