/*
 * Checks how AppLanguage::localize renders the interface's Russian text in English, and when it
 * leaves the text alone. The global AppLanguage::useEnglish flag chooses the language unless the
 * second argument of localize overrides it. Plural agreement is checked against russianCount from
 * Plural.h, both for its own Russian output and for the English that the rules derive from it. The
 * last test walks the whole translation table and shows that the Russian interface changes none of
 * its keys.
 */
#include "l10n/AppLanguage.h"
#include "l10n/Plural.h"
#include "l10n/TranslationTable.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

// The English interface: table first, then the pattern rules in order, else the text unchanged.
class AppLanguageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // cleanup runs after each test function, and after each row of a data-driven one. A row that
    // switched useEnglish on and then failed a QCOMPARE therefore still hands the next row a
    // Russian interface.
    void cleanup() { AppLanguage::useEnglish = false; }

    // The exact count ties this test to the table's contents, so adding a pair means raising 515
    // by one. If the count does not rise, the new key collided with one already present.
    void tableHasEveryKeyOnce()
    {
        // The table is built from literal pairs; a repeated key would silently shrink it.
        QCOMPARE(l10n::translationTable().size(), 515);
        // This heading string maps to itself. A key whose value equals the key is still a real
        // entry, and localize answers it from the table before any pattern rule is tried.
        QCOMPARE(l10n::translationTable().value(u"Tarnwick  ·  0.2.1"_s), u"Tarnwick  ·  0.2.1"_s);
    }

    // Each row pairs a count with the Russian text russianCount should build from the three ветка
    // forms, and the English that the rules should produce. The rows cover all three Russian
    // forms: 1 and 21 take the first, 2 and 22 the second, and 0, 5, 11, 25, 111 and 112 the
    // third, because the teens override the last digit.
    void countsAgree_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        QTest::newRow("0") << qint64(0) << u"0 веток"_s << u"0 branches"_s;
        QTest::newRow("1") << qint64(1) << u"1 ветка"_s << u"1 branch"_s;
        QTest::newRow("2") << qint64(2) << u"2 ветки"_s << u"2 branches"_s;
        QTest::newRow("5") << qint64(5) << u"5 веток"_s << u"5 branches"_s;
        QTest::newRow("11") << qint64(11) << u"11 веток"_s << u"11 branches"_s;
        QTest::newRow("21") << qint64(21) << u"21 ветка"_s << u"21 branches"_s;
        QTest::newRow("22") << qint64(22) << u"22 ветки"_s << u"22 branches"_s;
        QTest::newRow("25") << qint64(25) << u"25 веток"_s << u"25 branches"_s;
        QTest::newRow("111") << qint64(111) << u"111 веток"_s << u"111 branches"_s;
        QTest::newRow("112") << qint64(112) << u"112 веток"_s << u"112 branches"_s;
    }
    void countsAgree()
    {
        QFETCH(qint64, n);
        QFETCH(QString, russian);
        QFETCH(QString, english);
        // As the rows expect, 21 takes the first form because its last digit is 1 and its last two
        // are not 11. 111 takes the third form because its last two digits are 11.
        QCOMPARE(russianCount(n, u"ветка"_s, u"ветки"_s, u"веток"_s), russian);
        // What the window shows goes through the rules and comes out agreeing in English too.
        const QString line = russianCount(n, u"ветка"_s, u"ветки"_s, u"веток"_s) + u"  ·  "_s
            + russianCount(n, u"изменение"_s, u"изменения"_s, u"изменений"_s);
        // English agreement depends only on whether n is 1, unlike Russian, where 21 is singular.
        // So the row for 21 must produce "changes", never "change".
        const QString changes = n == 1 ? u"change"_s : u"changes"_s;
        // The rule narrows the two spaces on each side of the middle dot to one. That is why the
        // expected English joins its halves with a single-spaced dot, while the Russian line is
        // built with double spaces.
        QCOMPARE(AppLanguage::localize(line, true), english + u" · "_s + QString::number(n) + u' ' + changes);
        // The file-count phrase carries its own three Russian forms. The English side again turns
        // only on n being 1, whichever Russian form arrived.
        const QString files = russianCount(n, u"файл изменён"_s, u"файла изменено"_s, u"файлов изменено"_s);
        QCOMPARE(AppLanguage::localize(files, true),
                 QString::number(n) + (n == 1 ? u" file changed"_s : u" files changed"_s));
    }

    // Rows named by a number exercise the pattern rule of that number. The named rows check table
    // hits, text that must pass through unchanged, and anchoring, where a rule must match the
    // whole string, only its start, or a sentence after git's own lines.
    void english_data()
    {
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        // The path holds a space and Cyrillic letters, so the staging rules must carry the middle
        // of the sentence over verbatim rather than stop at whitespace or translate it.
        const QString path = u"src/мой файл.txt"_s;

        QTest::newRow("table") << u"Чисто"_s << u"Clean"_s;
        // The trailing space is part of the key, so only this exact string hits the table. With
        // text after the colon, rule 15 answers instead and drops the article, which shows which
        // path produced the result.
        QTest::newRow("table piece with a trailing space") << u"Не удалось открыть выбор папки: "_s
                                                           << u"Could not open the folder picker: "_s;
        // The table is consulted before the rules, so this whole-string entry answers although it
        // opens with the same verb as rule 23's pattern.
        QTest::newRow("table before rule 23") << u"Добавляю изменения…"_s << u"Staging changes…"_s;
        // A single word that equals a table key is translated wholesale, whatever produced it.
        QTest::newRow("a name that is a key") << u"Ветки"_s << u"Branches"_s;
        // Empty input comes back empty in both languages, since neither the table nor any rule
        // matches it.
        QTest::newRow("empty") << u""_s << u""_s;
        // Text found in neither the table nor any rule is returned unchanged, still in Russian,
        // even in English mode.
        QTest::newRow("unknown stays") << u"Обратная связь"_s << u"Обратная связь"_s;
        QTest::newRow("git's own text stays") << u"fatal: not a git repository"_s << u"fatal: not a git repository"_s;

        QTest::newRow("1") << u"В индексе: 2 из 10"_s << u"Staged: 2 of 10"_s;
        // The rule accepts the third Russian form even after 1 and derives the English singular
        // from the number itself, not from the Russian ending.
        QTest::newRow("2, the old form") << u"1 файлов изменено"_s << u"1 file changed"_s;
        QTest::newRow("2") << u"2 файла изменено"_s << u"2 files changed"_s;
        // A trailing newline stops rule 2 from matching, so its pattern must end exactly at the
        // end of the string, and the text comes back as given.
        QTest::newRow("2 not before a final line break") << u"1 файлов изменено\n"_s << u"1 файлов изменено\n"_s;
        // The two spaces around the dot become one on each side in the English.
        QTest::newRow("3") << u"3 веток  ·  5 изменений"_s << u"3 branches · 5 changes"_s;
        QTest::newRow("3, agreeing forms") << u"1 ветка  ·  22 изменения"_s << u"1 branch · 22 changes"_s;
        // Guillemets around names become curly double quotes, and the names inside are copied as
        // they stand.
        QTest::newRow("4") << u"Ветка «feature» будет влита в «main»."_s
                           << u"Branch “feature” will be merged into “main”."_s;
        QTest::newRow("5") << u"Удалить ветку old-work"_s << u"Delete branch old-work"_s;
        QTest::newRow("6") << u"Тег v1.0 создан"_s << u"Tag v1.0 created"_s;
        QTest::newRow("7") << u"Тег v1.0 отправлен в origin"_s << u"Tag v1.0 pushed to origin"_s;
        QTest::newRow("8") << u"Ветка feature слита в main"_s << u"Branch feature merged into main"_s;
        // The blank line inside the text is matched and kept. The English turns the first sentence
        // into a question and has no sentence for the closing question.
        QTest::newRow("9 holds its own line breaks")
            << u"Ветка «main» будет перемещена к коммиту abc1234 — Fix it.\n\nВсе более новые коммиты исчезнут из "
               "истории этой локальной ветки. Удалённая ветка не изменится. Продолжить?"_s
            << u"Move branch “main” to commit abc1234 — Fix it?\n\nAll newer commits will disappear from this local "
               "branch history. The remote branch will not change."_s;
        QTest::newRow("10") << u"Локальная ветка «x» будет удалена. Git не удалит её, если в ней есть неслитые коммиты."_s
                            << u"Local branch “x” will be deleted. Git will refuse if it contains unmerged commits."_s;
        QTest::newRow("11") << u"Тег будет создан на текущем коммите (abc1234)."_s
                            << u"The tag will be created at the current commit (abc1234)."_s;
        QTest::newRow("12") << u"И ещё 7 тегов"_s << u"And 7 more tags"_s;
        // The English always uses the plural "tags", even for 21, where the Russian takes the
        // singular.
        QTest::newRow("12, one") << u"И ещё 21 тег"_s << u"And 21 more tags"_s;
        // A newline inside the captured name stops rule 5 from matching, so this pattern only
        // captures within one line.
        QTest::newRow("multi-line text does not match a single-line pattern")
            << u"Удалить ветку a\nb"_s << u"Удалить ветку a\nb"_s;

        QTest::newRow("13") << u"Не удалось загрузить историю: boom"_s << u"Could not load history: boom"_s;
        QTest::newRow("14") << u"Не удалось обновить состояние репозитория: x"_s
                            << u"Could not refresh repository state: x"_s;
        // Rule 14 matches only at the start of the string. The same sentence on a second line,
        // after other Russian text, is left as it is.
        QTest::newRow("14 only at the start")
            << u"Изменения отправлены\nНе удалось обновить состояние репозитория: x"_s
            << u"Изменения отправлены\nНе удалось обновить состояние репозитория: x"_s;
        // Unlike the table entry ending in a colon and space, this has text after the colon, so
        // rule 15 answers and keeps that text verbatim.
        QTest::newRow("15") << u"Не удалось открыть выбор папки: no portal"_s << u"Could not open folder picker: no portal"_s;
        QTest::newRow("16") << u"Папка не найдена: C:\\x"_s << u"Folder not found: C:\\x"_s;
        // Here the translated sentence comes first, and git's own output on the following line is
        // kept verbatim.
        QTest::newRow("git stopped by a signal, its words after")
            << u"Git прерван сигналом 9 (SIGKILL).\nEnumerating objects: 3, done."_s
            << u"Git was stopped by signal 9 (SIGKILL).\nEnumerating objects: 3, done."_s;
        // The unit after the number stays in Cyrillic in the expected English; the rule rewrites
        // only the sentence around the number.
        QTest::newRow("17") << u"Слишком частый поиск. Повторите через 5 с."_s
                            << u"Search rate limit reached. Try again in 5 с."_s;
        QTest::newRow("18") << u"Сервис ограничил поиск. Повторите через 60 с."_s
                            << u"Search rate limit reached. Try again in 60 с."_s;
        QTest::newRow("19")
            << u"Не удалось проверить доступ к remote «origin» по SSH (github.com). Проверьте интернет, SSH-ключ и права "
               "доступа к репозиторию."_s
            << u"Could not verify access to remote “origin” over SSH (github.com). Check your internet connection, SSH "
               "key, and repository permissions."_s;
        // The leading step number and the command with its host are carried over untouched inside
        // the translated sentence.
        QTest::newRow("20") << u"3. Проверьте доступ командой ssh -T git@github.com, затем убедитесь, что remote "
                               "использует SSH URL."_s
                            << u"3. Test access with ssh -T git@github.com, then make sure the remote uses an SSH URL."_s;
        QTest::newRow("21") << u"Удалена: old"_s << u"Deleted: old"_s;
        QTest::newRow("22") << u"Не удалось проверить SSH-доступ к github.com."_s
                            << u"Could not verify SSH access to github.com."_s;
        // The rule drops the ending about the index and keeps everything between the prefix and
        // that ending as the path.
        QTest::newRow("23") << u"Добавляю "_s + path + u" в индекс…"_s << u"Staging "_s + path + u"…"_s;
        // Without its ending the rule does not match, so the opening verb alone is not enough to
        // trigger it.
        QTest::newRow("23 needs its ending") << u"Добавляю что-то"_s << u"Добавляю что-то"_s;
        QTest::newRow("24") << u"Убираю "_s + path + u" из индекса…"_s << u"Unstaging "_s + path + u"…"_s;
        QTest::newRow("25") << u"Не удалось открыть diff: x"_s << u"Could not open diff: x"_s;
        QTest::newRow("26") << u"Не удалось открыть создание ветки: x"_s << u"Could not open branch creation: x"_s;
        QTest::newRow("27") << u"Не удалось открыть окно клонирования: x"_s << u"Could not open the clone dialog: x"_s;
        QTest::newRow("28") << u"Создаю тег v2…"_s << u"Creating tag v2…"_s;
        QTest::newRow("29") << u"Отправляю тег v2…"_s << u"Pushing tag v2…"_s;
        QTest::newRow("30") << u"Сливаю ветку feature…"_s << u"Merging branch feature…"_s;
        QTest::newRow("31") << u"Откатываю ветку к abc1234…"_s << u"Resetting branch to abc1234…"_s;
        // The file name, with its suffix of digits and hyphens, is captured as is and placed into
        // the English sentence.
        QTest::newRow("settings set aside")
            << u"Файл настроек не прочитан и сохранён как settings.json.unreadable-20261215-101500. Настройки по умолчанию."_s
            << u"The settings file could not be read and was kept as settings.json.unreadable-20261215-101500. Using "
               "default settings."_s;
        QTest::newRow("settings keys") << u"Неверные значения в файле настроек заменены значениями по умолчанию: lastPath"_s
                                       << u"Invalid values in the settings file were replaced with defaults: lastPath"_s;
        QTest::newRow("unfinished merge") << u"Идёт слияние: 2 файла с конфликтами."_s
                                          << u"A merge is in progress: 2 files with conflicts."_s;
        QTest::newRow("unfinished rebase, resolved") << u"Идёт перебазирование: конфликтов не осталось."_s
                                                     << u"A rebase is in progress: no conflicts left."_s;
        QTest::newRow("conflict markers") << u"Метки конфликта остались в: a.txt, b.txt. Сначала разрешите конфликты."_s
                                          << u"Conflict markers remain in: a.txt, b.txt. Resolve the conflicts first."_s;
        QTest::newRow("stopped, with what git left")
            << u"Операция остановлена. Остался файл блокировки .git/index.lock: если git больше не работает, удалите "
               "его. Слияние осталось незавершённым."_s
            << u"Operation stopped. The lock file .git/index.lock was left behind; if git is no longer running, delete "
               "it. The merge was left unfinished."_s;
        QTest::newRow("git's words, then what it left")
            << u"fatal: boom\nОстались файлы блокировки .git/HEAD.lock, .git/index.lock: если git больше не работает, "
               "удалите их."_s
            << u"fatal: boom\nThe lock files .git/HEAD.lock, .git/index.lock were left behind; if git is no longer "
               "running, delete them."_s;
        QTest::newRow("my side named") << u"Моя версия (feature)"_s << u"Mine (feature)"_s;
        // The captured commit text may hold its own parentheses and is carried over whole, up to
        // the final closing one.
        QTest::newRow("their side named") << u"Их версия (a1b2c3d Fix (the) crash)"_s << u"Theirs (a1b2c3d Fix (the) crash)"_s;
        // The Russian word marking a reverted commit inside the brackets is itself translated,
        // while the hash and subject stay.
        QTest::newRow("a reverted commit's side") << u"Их версия (отмена a1b2c3d Fix crash)"_s
                                                  << u"Theirs (reverting a1b2c3d Fix crash)"_s;
        QTest::newRow("editor not started") << u"Не удалось запустить редактор: /usr/bin/gedit"_s
                                            << u"Could not start the editor: /usr/bin/gedit"_s;
        QTest::newRow("no text editor")
            << u"Не нашлось редактора, который открыл бы файл как текст. Открыта папка с ним: откройте его в редакторе сами."_s
            << u"No editor was found to open the file as text. Its folder is open: open the file in your editor yourself."_s;
        QTest::newRow("load problem") << u"Часть сведений о репозитории не прочитана: fatal: bad object"_s
                                      << u"Some repository details could not be read: fatal: bad object"_s;
        // The controls of recovery carry the same words everywhere.
        const QList<std::pair<QString, QString>> names{
            {u"Оставить мою версию"_s, u"Keep mine"_s},           {u"Взять их версию"_s, u"Take theirs"_s},
            {u"Открыть в редакторе"_s, u"Open in editor"_s},     {u"Отметить как решённый"_s, u"Mark as resolved"_s},
            {u"Прервать слияние"_s, u"Abort merge"_s},           {u"Завершить слияние"_s, u"Finish merge"_s},
            {u"Отменить изменения"_s, u"Discard changes"_s},     {u"Недавно отменённые"_s, u"Recently discarded"_s},
            {u"Вернуть"_s, u"Restore"_s},                        {u"Перенести изменения"_s, u"Bring my changes"_s},
            {u"Оставить изменения здесь"_s, u"Leave my changes here"_s},
            {u"Отменить последний коммит"_s, u"Undo last commit"_s},
            {u"Исправить последний коммит"_s, u"Amend last commit"_s}, {u"Отменить действие"_s, u"Undo"_s},
            {u"Добавить фрагмент"_s, u"Stage hunk"_s},       {u"Убрать фрагмент"_s, u"Unstage hunk"_s},
            {u"Отменить фрагмент"_s, u"Discard hunk"_s},     {u"Добавить строки"_s, u"Stage lines"_s},
            {u"Убрать строки"_s, u"Unstage lines"_s},        {u"Отменить строки"_s, u"Discard lines"_s}};
        // Each pair becomes its own row named by the English text, so a control that fails is
        // reported by name.
        for (const auto &[russian, english] : names)
            QTest::newRow(qPrintable(english)) << russian << english;
        QTest::newRow("whole file only") << u"Только целиком: бинарный файл"_s << u"Whole file only: a binary file"_s;
        // The English tip is not word-for-word: the action noun after the colon becomes a single
        // verb.
        QTest::newRow("undo tip") << u"Отменить: отмену изменений"_s << u"Undo: discard"_s;
        QTest::newRow("undone") << u"Действие отменено: переключение ветки"_s << u"Undone: branch switch"_s;
        QTest::newRow("cannot bring") << u"Ваши изменения нельзя перенести: на ветке «side» эти файлы другие. Оставьте изменения здесь или создайте коммит: a.txt"_s
                                      << u"Your changes cannot be brought: these files are different on branch “side”. Leave your changes here or make a commit: a.txt"_s;
        QTest::newRow("amend staged") << u"В коммит войдут и изменения из индекса: 1 файл."_s
                                      << u"The staged changes join the commit too: 1 file."_s;
        // git's CONFLICT line before the newline passes through unchanged, and only the appended
        // Russian sentence is rewritten.
        QTest::newRow("pull stopped, changes aside")
            << u"CONFLICT (content): Merge conflict in a.txt\nВаши незакоммиченные изменения отложены для ветки «main»: "
               "вернуть их можно на ней кнопкой «Вернуть»."_s
            << u"CONFLICT (content): Merge conflict in a.txt\nYour uncommitted changes are kept aside for branch “main”: "
               "bring them back there with Restore."_s;
        QTest::newRow("pulled, changes not back")
            << u"Изменения получены, но ваши незакоммиченные изменения не вернулись и отложены для ветки «main»: вернуть "
               "их можно на ней кнопкой «Вернуть»."_s
            << u"The changes were pulled, but your uncommitted changes did not come back and are kept aside for branch "
               "“main”: bring them back there with Restore."_s;
        // A line of git output comes first again; the Russian sentence after it is translated with
        // its list of files kept.
        QTest::newRow("pulled, changes back with conflicts")
            << u"From /srv/r\nИзменения получены, но ваши незакоммиченные изменения вернулись с конфликтами в файлах: "
               "a.txt, b.txt. Выберите версию для каждого из них. Их копия отложена для ветки «main»."_s
            << u"From /srv/r\nThe changes were pulled, but your uncommitted changes came back with conflicts in: a.txt, "
               "b.txt. Choose a version for each of them. A copy is kept aside for branch “main”."_s;
        QTest::newRow("pull would replace files")
            << u"Получение отменено: файлы из «origin/main» заменили бы ваши файлы, которых нет в текущем коммите. "
               "Переместите их и повторите: build.log"_s
            << u"Pull cancelled: files from “origin/main” would replace your files that are not in the current commit. "
               "Move them and try again: build.log"_s;
        QTest::newRow("no remote branch") << u"Удалённая ветка «origin/x» не найдена."_s
                                          << u"Remote branch “origin/x” was not found."_s;
        QTest::newRow("local branch tracks nothing")
            << u"Локальная ветка «x» уже есть и не следит за «origin/x»."_s
            << u"Local branch “x” already exists and does not track “origin/x”."_s;
        // Remote branch names with several slashes are captured whole inside the quotes.
        QTest::newRow("local branch tracks another")
            << u"Локальная ветка «x» уже есть и следит за «origin/x», а не за «team/one/x»."_s
            << u"Local branch “x” already exists and tracks “origin/x”, not “team/one/x”."_s;
        QTest::newRow("pick: changes in the way")
            << u"Сначала закоммитьте или отложите свои изменения в этих файлах: a.txt, b.txt"_s
            << u"First commit or put aside your changes in these files: a.txt, b.txt"_s;
        QTest::newRow("pick: would replace files")
            << u"Коммит не применён: он заменил бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: "
               "build.log"_s
            << u"Not applied: the commit would replace your files that are not in the current commit. Move them and try "
               "again: build.log"_s;
        QTest::newRow("pick: stopped, changes aside")
            << u"Ваши незакоммиченные изменения отложены для ветки «main»: вернуть их можно на ней кнопкой «Вернуть».\n"
               "Обратный коммит остановился на конфликтах: выберите версию для каждого файла, затем завершите или прервите его."_s
            << u"Your uncommitted changes are kept aside for branch “main”: bring them back there with Restore.\n"
               "The revert stopped at conflicts: choose a version for each file, then finish or abort it."_s;
        QTest::newRow("pick: made, changes not back")
            << u"Новый коммит создан, но ваши незакоммиченные изменения не вернулись и отложены для ветки «main»: вернуть "
               "их можно на ней кнопкой «Вернуть»."_s
            << u"The new commit was made, but your uncommitted changes did not come back and are kept aside for branch "
               "“main”: bring them back there with Restore."_s;
        QTest::newRow("pick: made, changes back with conflicts")
            << u"Новый коммит создан, но ваши незакоммиченные изменения вернулись с конфликтами в файлах: a.txt. Выберите "
               "версию для каждого из них. Их копия отложена для ветки «main»."_s
            << u"The new commit was made, but your uncommitted changes came back with conflicts in: a.txt. Choose a version "
               "for each of them. A copy is kept aside for branch “main”."_s;
        // A commit's subject is the user's and may hold the quotes the sentence is built with.
        QTest::newRow("copy to a branch")
            << u"Коммит 1a2b3c4 «Fix «quotes» here» будет перенесён в ветку «feature/x» новым коммитом."_s
            << u"Commit 1a2b3c4 “Fix «quotes» here” will be copied to branch “feature/x” as a new commit."_s;
        // An empty subject still matches: the quotes may enclose nothing and come out as an empty
        // pair of curly quotes.
        QTest::newRow("copy onto a detached HEAD") << u"Коммит 1a2b3c4 «» будет перенесён новым коммитом поверх текущего."_s
                                                   << u"Commit 1a2b3c4 “” will be copied as a new commit on top of the current one."_s;
        QTest::newRow("reverse on a branch")
            << u"На ветке «main» появится новый коммит, отменяющий изменения коммита 1a2b3c4 «Drop the cache». Сам коммит "
               "останется в истории."_s
            << u"A new commit on branch “main” will undo the changes of commit 1a2b3c4 “Drop the cache”. The commit itself "
               "stays in the history."_s;
        // A Cyrillic commit subject stays in Cyrillic; only the sentence around it is translated.
        QTest::newRow("reverse on a detached HEAD")
            << u"Поверх текущего коммита появится новый коммит, отменяющий изменения коммита 1a2b3c4 «Кэш». Сам коммит "
               "останется в истории."_s
            << u"A new commit on top of the current one will undo the changes of commit 1a2b3c4 “Кэш”. The commit itself "
               "stays in the history."_s;
        // Parentheses inside the quoted branch name are kept and do not disturb the parenthesised
        // hash that follows.
        QTest::newRow("main line merged into") << u"«Docs (draft)» (1a2b3c4): ветка, в которую вливали"_s
                                               << u"“Docs (draft)” (1a2b3c4): the branch merged into"_s;
        QTest::newRow("main line merged in") << u"«Fix» (5d6e7f8): влитая ветка"_s << u"“Fix” (5d6e7f8): the branch merged in"_s;
    }
    void english()
    {
        QFETCH(QString, russian);
        QFETCH(QString, english);
        AppLanguage::useEnglish = true;
        // With no second argument, localize follows useEnglish, which the row has just set.
        QCOMPARE(AppLanguage::localize(russian), english);
        // The override decides over the flag, both ways.
        QCOMPARE(AppLanguage::localize(russian, false), russian);
        // Switching the flag back and calling again shows that localize reads the flag at every
        // call.
        AppLanguage::useEnglish = false;
        QCOMPARE(AppLanguage::localize(russian), russian);
        QCOMPARE(AppLanguage::localize(russian, true), english);
    }

    // Every table key, passed through localize with the Russian interface, must come back
    // identical, so no lookup or rule applies when English is off.
    void russianInterfaceReturnsEveryKeyUnchanged()
    {
        AppLanguage::useEnglish = false;
        for (auto it = l10n::translationTable().cbegin(); it != l10n::translationTable().cend(); ++it)
            QCOMPARE(AppLanguage::localize(it.key()), it.key());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(AppLanguageTest)
#include "tst_applanguage.moc"
