#include "app/TarnwickAppState.h"
#include "app/DialogHost.h"
#include "app/recovery/ActionJournal.h"
#include "app/recovery/JournalController.h"
#include "app/recovery/RecoveryController.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QDirIterator>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The journal of actions against real repositories: what it records, the moves made outside
// Tarnwick, going back and forward again with every byte compared, and the moments it refuses.
class JournalTest : public QObject
{
    Q_OBJECT

    using Harness = ControllerHarness;

    // Everything a return must give back: the branch, the commit, the index and every file's bytes.
    struct Moment {
        QString branch;
        QString head;
        QString index;
        QMap<QString, QByteArray> files;

        bool operator==(const Moment &) const = default;
    };

    static Moment momentOf(const TestRepository &repository)
    {
        Moment moment;
        moment.branch = repository.tryGit({u"symbolic-ref"_s, u"-q"_s, u"--short"_s, u"HEAD"_s}).standardOutput.trimmed();
        moment.head = repository.head();
        moment.index = repository.git({u"ls-files"_s, u"--stage"_s});
        const QDir top(repository.path());
        QDirIterator files(repository.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = top.relativeFilePath(files.next());
            if (path.startsWith(u".git/"_s))
                continue;
            QFile file(files.filePath());
            moment.files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
        return moment;
    }

    static QString describe(const Moment &moment)
    {
        QStringList lines{moment.branch + u' ' + moment.head, moment.index};
        for (auto it = moment.files.cbegin(); it != moment.files.cend(); ++it)
            lines.append(it.key() + u": "_s + QString::fromUtf8(it.value()).trimmed());
        return lines.join(u'\n');
    }

    // The journal as the dialog is given it, opened and closed without a choice.
    static QList<JournalRow> rowsOf(Harness &h, TarnwickAppState &state)
    {
        h.dialogs.journalAnswers = {std::nullopt};
        await(state.journal().showJournal(nullptr));
        return h.dialogs.journalsShown.last();
    }

    static qsizetype rowWith(const QList<JournalRow> &rows, const QString &sentence)
    {
        for (qsizetype at = 0; at < rows.size(); ++at)
            if (rows[at].sentence == sentence)
                return at;
        return -1;
    }

    // Opens the journal, chooses the row saying `sentence` and confirms the return.
    static void returnTo(Harness &h, TarnwickAppState &state, const QString &sentence)
    {
        h.dialogs.journalAnswers = {std::nullopt};
        await(state.journal().showJournal(nullptr));
        const QList<JournalRow> rows = h.dialogs.journalsShown.last();
        const qsizetype row = rowWith(rows, sentence);
        QVERIFY2(row >= 0, qPrintable(sentence));
        QVERIFY2(rows[row].unusable.isEmpty(), qPrintable(rows[row].unusable));
        h.dialogs.journalAnswers = {int(row)};
        h.dialogs.confirmAnswers = {true};
        await(state.journal().showJournal(nullptr));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
    }

    // The rows with their times and marks, for a failure's message.
    static QString listed(const QList<JournalRow> &rows)
    {
        QStringList all;
        for (const JournalRow &row : rows)
            all.append(row.at.toString(Qt::ISODateWithMs) + (row.current ? u" [сейчас] "_s : u" "_s) + row.sentence
                       + (row.unusable.isEmpty() ? QString() : u" — "_s + row.unusable));
        return all.join(u'\n');
    }

    static QStringList sentences(const QList<JournalRow> &rows)
    {
        QStringList all;
        for (const JournalRow &row : rows)
            all.append((row.outside ? u"[вне] "_s : QString()) + row.sentence);
        return all;
    }

private Q_SLOTS:
    // Ten actions, two of them outside Tarnwick; back three steps and forward again, then back to
    // a moment with staged, changed and new files: each time every byte and the index as they were.
    void tenActionsBackAndForward()
    {
        Harness h;
        TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        TarnwickAppState &state = h.open(mine.path());
        QList<Moment> after;
        const auto settle = [&] {
            await(state.refresh());
            after.append(momentOf(mine));
        };

        // 1. A commit.
        mine.write(u"a.txt"_s, "one\n");
        await(state.changes().stageAll());
        state.changes().setCommitMessage(u"Первый"_s);
        await(state.changes().commit());
        settle();
        // 2. A branch made and switched to.
        h.dialogs.branchNameAnswers = {u"feature"_s};
        await(state.branches().showBranchDialog(nullptr));
        settle();
        // Outside Tarnwick, as a user's terminal does it: at the time of day, not the fixture's dates.
        const auto outside = [&](const QStringList &arguments) {
            const CommandOutput ran = runCommand(h.environment, mine.path(), TestSandbox::realGit(), arguments);
            QVERIFY2(ran.exitCode == 0, qPrintable(ran.standardError));
        };
        // 3. Outside: a commit.
        mine.write(u"o.txt"_s, "outside\n");
        outside({u"add"_s, u"o.txt"_s});
        outside({u"commit"_s, u"--quiet"_s, u"-m"_s, u"Снаружи"_s});
        settle();
        // 4. A tag, with work in progress: a staged change, a changed file and a new one.
        mine.write(u"a.txt"_s, "staged\n");
        mine.git({u"add"_s, u"a.txt"_s});
        mine.write(u"a.txt"_s, "staged, then changed\n");
        mine.write(u"new file.txt"_s, "new\n");
        await(state.refresh());
        h.dialogs.tagAnswers = {NewTag{u"v1"_s, QString()}};
        await(state.branches().showCreateTagDialog());
        settle();
        // 5. The work discarded.
        h.dialogs.confirmAnswers = {true};
        await(state.changes().discardChanges(nullptr, state.snapshot()->changes));
        settle();
        QCOMPARE(mine.git({u"status"_s, u"--porcelain"_s}), QString());
        // 6. A commit.
        mine.write(u"b.txt"_s, "b\n");
        await(state.changes().stageAll());
        state.changes().setCommitMessage(u"Второй"_s);
        await(state.changes().commit());
        settle();
        // 7. Outside: that commit taken off the branch.
        outside({u"reset"_s, u"--quiet"_s, u"--hard"_s, u"HEAD~1"_s});
        settle();
        // 8. Back to main.
        await(state.branches().switchBranch(u"main"_s));
        settle();
        // 9. feature merged in.
        h.dialogs.mergeAnswers = {u"feature"_s};
        await(state.branches().showMergeDialog());
        settle();
        // 10. The merge undone.
        await(state.recovery().undo());
        settle();
        QCOMPARE(after.size(), 10);
        QCOMPARE(after[9].head, after[7].head);

        const QList<JournalRow> rows = rowsOf(h, state);
        const QStringList newestTen = sentences(rows).mid(0, 10);
        const QStringList expected{
            u"Отменено действие: Слияние «feature» в main"_s,
            u"Слияние «feature» в main"_s,
            u"Переключение с feature на main"_s,
            u"[вне] Вне Tarnwick: reset: moving to HEAD~1"_s,
            u"Коммит «Второй» в feature"_s,
            u"Отменены изменения в feature"_s,
            u"Создан тег v1"_s,
            u"[вне] Вне Tarnwick: commit: Снаружи"_s,
            u"Создана ветка feature"_s,
            u"Коммит «Первый» в main"_s,
        };
        QVERIFY2(newestTen == expected, qPrintable(listed(rows)));
        QVERIFY(rows.first().current);
        for (const JournalRow &row : rows.mid(1, 9))
            QVERIFY2(row.unusable.isEmpty() && !row.current, qPrintable(row.sentence + u": "_s + row.unusable));

        // Back three steps: to just after the outside reset, on feature.
        returnTo(h, state, u"Вне Tarnwick: reset: moving to HEAD~1"_s);
        QCOMPARE(momentOf(mine), after[6]);
        QCOMPARE(state.snapshot()->branch, u"feature"_s);
        // Forward again, to just after the undo: the return is itself an entry.
        const QList<JournalRow> back = rowsOf(h, state);
        QVERIFY2(back.first().sentence.startsWith(u"Возврат к моменту: Вне Tarnwick"_s), qPrintable(listed(back)));
        QVERIFY(back.first().current);
        returnTo(h, state, expected.first());
        QVERIFY2(momentOf(mine) == after[9], qPrintable(describe(momentOf(mine)) + u"\n---\n"_s + describe(after[9])));

        // To the tag: its staged, changed and new files come back exactly.
        returnTo(h, state, u"Создан тег v1"_s);
        QVERIFY2(momentOf(mine) == after[3], qPrintable(describe(momentOf(mine)) + u"\n---\n"_s + describe(after[3])));
        QCOMPARE(mine.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}), u"a.txt\n"_s);
        // The moment left had no changes, but a kept copy of the tag's: the tag's moment can be
        // returned to again.
        returnTo(h, state, expected.first());
        QVERIFY2(momentOf(mine) == after[9], qPrintable(describe(momentOf(mine)) + u"\n---\n"_s + describe(after[9])));
        returnTo(h, state, u"Создан тег v1"_s);
        QVERIFY2(momentOf(mine) == after[3], qPrintable(describe(momentOf(mine)) + u"\n---\n"_s + describe(after[3])));
    }

    // The journal is the repository's: it survives a restart, and gc (the reflog expired first)
    // takes neither a commit an amend left behind nor the changes of a moment.
    void survivesRestartAndGc()
    {
        Harness h;
        TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n", u"Начало"_s);
        const QString path = repository.path();
        {
            TarnwickAppState &state = h.open(path);
            repository.write(u"a.txt"_s, "first\n");
            await(state.changes().stageAll());
            state.changes().setCommitMessage(u"Первая версия"_s);
            await(state.changes().commit());
            h.dialogs.messageAnswers = {u"Вторая версия"_s};
            repository.write(u"a.txt"_s, "second\n");
            await(state.changes().stageAll());
            await(state.changes().amendLastCommit());
            QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Вторая версия"_s);
        }
        h.state.reset();
        repository.git({u"reflog"_s, u"expire"_s, u"--expire=now"_s, u"--all"_s});
        repository.git({u"gc"_s, u"--quiet"_s, u"--prune=now"_s});

        TarnwickAppState &state = h.open(path);
        const QList<JournalRow> rows = rowsOf(h, state);
        QVERIFY2(rowWith(rows, u"Коммит «Первая версия» в main"_s) >= 0, qPrintable(sentences(rows).join(u'\n')));
        returnTo(h, state, u"Коммит «Первая версия» в main"_s);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Первая версия"_s);
        QFile a(repository.filePath(u"a.txt"_s));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("first\n"));
    }

    // A moment's new symlink and a file made executable come back as they were.
    void linksAndModesComeBack()
    {
        Harness h;
        TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"run.sh"_s, "echo hi\n", u"Начало"_s);
        TarnwickAppState &state = h.open(repository.path());
        QVERIFY(QFile::setPermissions(repository.filePath(u"run.sh"_s),
                                      QFile::permissions(repository.filePath(u"run.sh"_s)) | QFileDevice::ExeOwner));
        QVERIFY(QFile::link(u"run.sh"_s, repository.filePath(u"link"_s)));
        await(state.refresh());
        h.dialogs.tagAnswers = {NewTag{u"v1"_s, QString()}};
        await(state.branches().showCreateTagDialog());
        const QString status = repository.git({u"status"_s, u"--porcelain"_s});
        h.dialogs.confirmAnswers = {true};
        await(state.changes().discardChanges(nullptr, state.snapshot()->changes));
        QCOMPARE(repository.git({u"status"_s, u"--porcelain"_s}), QString());

        returnTo(h, state, u"Создан тег v1"_s);
        QCOMPARE(repository.git({u"status"_s, u"--porcelain"_s}), status);
        QCOMPARE(QFileInfo(repository.filePath(u"link"_s)).symLinkTarget(), repository.filePath(u"run.sh"_s));
        QVERIFY(QFileInfo(repository.filePath(u"run.sh"_s)).isExecutable());
    }

    // Past the limit of changes kept on every action: the moment says its changes were not kept,
    // and a return that could not keep the present first is refused, with nothing changed.
    void tooManyChangesToKeep()
    {
        Harness h;
        TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n", u"Начало"_s);
        TarnwickAppState &state = h.open(repository.path());
        h.dialogs.branchNameAnswers = {u"early"_s};
        await(state.branches().showBranchDialog(nullptr));
        for (qsizetype i = 0; i <= JournalController::keptChangesLimit; ++i)
            repository.write(u"many/"_s + QString::number(i) + u".txt"_s, "x\n");
        await(state.refresh());
        h.dialogs.tagAnswers = {NewTag{u"v1"_s, QString()}};
        await(state.branches().showCreateTagDialog());

        const QList<JournalRow> rows = rowsOf(h, state);
        const qsizetype tagged = rowWith(rows, u"Создан тег v1"_s);
        const qsizetype early = rowWith(rows, u"Создана ветка early"_s);
        QVERIFY2(tagged >= 0 && early >= 0, qPrintable(listed(rows)));
        QVERIFY2(rows[tagged].unusable.contains(u"слишком много (2001)"_s), qPrintable(rows[tagged].unusable));
        QVERIFY2(rows[early].unusable.isEmpty(), qPrintable(rows[early].unusable));

        const QString status = repository.git({u"status"_s, u"--porcelain"_s, u"--untracked-files=all"_s});
        h.dialogs.journalAnswers = {int(early)};
        h.dialogs.confirmAnswers = {true};
        await(state.journal().showJournal(nullptr));
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"слишком много (2001)"_s), qPrintable(state.status()));
        QCOMPARE(repository.git({u"status"_s, u"--porcelain"_s, u"--untracked-files=all"_s}), status);
    }

    // In the middle of a merge with conflicts, the present cannot be kept whole: no return, and
    // nothing changes.
    void refusedDuringConflicts()
    {
        Harness h;
        TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        TarnwickAppState &state = h.open(repository.path());
        h.dialogs.branchNameAnswers = {u"spare"_s};
        await(state.branches().showBranchDialog(nullptr));
        await(state.branches().switchBranch(u"main"_s));
        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        await(state.refresh());
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::Merge);
        const QString status = repository.git({u"status"_s, u"--porcelain"_s});

        h.dialogs.journalAnswers = {std::nullopt};
        await(state.journal().showJournal(nullptr));
        const qsizetype created = rowWith(h.dialogs.journalsShown.last(), u"Создана ветка spare"_s);
        QVERIFY(created >= 0);
        h.dialogs.journalAnswers = {int(created)};
        h.dialogs.confirmAnswers = {true};
        await(state.journal().showJournal(nullptr));
        QVERIFY(state.statusIsError());
        QCOMPARE(repository.git({u"status"_s, u"--porcelain"_s}), status);
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::Merge);
    }

    // Moments that cannot be returned to say why, and a return to one is refused with its reason:
    // commits after it already on the remote; a commit gc took once the store that kept it was gone.
    void unreachableMomentsRefused()
    {
        Harness h;
        TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        TarnwickAppState &state = h.open(mine.path());
        const auto commit = [&](const QByteArray &content, const QString &message) {
            mine.write(u"a.txt"_s, content);
            await(state.changes().stageAll());
            state.changes().setCommitMessage(message);
            await(state.changes().commit());
        };
        commit("one\n", u"Первый"_s);
        commit("two\n", u"Второй"_s);
        await(state.sync().push());
        QCOMPARE(remote.git({u"log"_s, u"-1"_s, u"--format=%s"_s, u"main"_s}).trimmed(), u"Второй"_s);
        commit("three\n", u"Третий"_s);
        const QString third = mine.head();
        h.dialogs.messageAnswers = {u"Третий, исправленный"_s};
        await(state.changes().amendLastCommit());
        // The store that kept the amended commit removed, the reflog expired, gc.
        QVERIFY(QDir(mine.filePath(u".git/tarnwick/saved"_s)).removeRecursively());
        mine.git({u"reflog"_s, u"expire"_s, u"--expire=now"_s, u"--all"_s});
        mine.git({u"gc"_s, u"--quiet"_s, u"--prune=now"_s});
        QVERIFY(mine.tryGit({u"cat-file"_s, u"-e"_s, third}).exitCode != 0);

        const QList<JournalRow> rows = rowsOf(h, state);
        const qsizetype first = rowWith(rows, u"Коммит «Первый» в main"_s);
        const qsizetype amended = rowWith(rows, u"Коммит «Третий» в main"_s);
        QVERIFY2(first >= 0 && amended >= 0 && rowWith(rows, u"Отправка main на сервер"_s) >= 0,
                 qPrintable(sentences(rows).join(u'\n')));
        QVERIFY2(rows[first].unusable.contains(u"уже отправлены на сервер"_s), qPrintable(rows[first].unusable));
        QVERIFY2(rows[amended].unusable.contains(u"сборка мусора"_s), qPrintable(rows[amended].unusable));

        // Chosen anyway: refused with its reason, and nothing moves.
        const Moment before = momentOf(mine);
        h.dialogs.journalAnswers = {int(first)};
        h.dialogs.confirmAnswers = {true};
        await(state.journal().showJournal(nullptr));
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"уже отправлены на сервер"_s), qPrintable(state.status()));
        QCOMPARE(momentOf(mine), before);
    }
};

QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
