/*
 * Tests branch deletion, merging, branch creation, tags, history and rollback through the
 * controller, on real repositories. ControllerHarness::open gives a state that already shows the
 * repository. Before each call that asks a question, the test queues answers in the scripted
 * dialogs: a bool, a name, a tag or nullopt. It then checks the request the dialog received, the
 * status text and its error flag, the repository itself through git, and the saved settings.
 * Statuses are compared in their Russian source text, with one English form obtained through
 * AppLanguage::localize.
 */
#include "app/TarnwickAppState.h"
#include "app/history/HistoryController.h"
#include "git/CommitLog.h"
#include "l10n/AppLanguage.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Branches, tags, merge, history and rollback through the controller, on real repositories, with
// the scripted dialogs answering.
class BranchFlowsTest : public QObject
{
    Q_OBJECT

    using Harness = ControllerHarness;

    // Looks a hash up among the current graph rows; it dereferences the snapshot, so a repository
    // must be open.
    static bool graphHas(const TarnwickAppState &state, const QString &hash)
    {
        const QList<GitGraphRow> &rows = state.snapshot()->graph;
        return std::any_of(rows.begin(), rows.end(), [&](const GitGraphRow &row) { return row.hash == hash; });
    }

private Q_SLOTS:
    void deletingBranches()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // unmerged holds a commit that main lacks. done is merged with --no-ff, so it counts as
        // merged yet keeps its own commit in the graph.
        repository.git({u"switch"_s, u"-c"_s, u"unmerged"_s});
        const QString unmerged = repository.commit(u"u.txt"_s, "u\n");
        repository.git({u"switch"_s, u"main"_s});
        repository.git({u"switch"_s, u"-c"_s, u"done"_s});
        const QString done = repository.commit(u"d.txt"_s, "d\n", u"Finished work"_s);
        repository.git({u"switch"_s, u"main"_s});
        repository.git({u"merge"_s, u"--no-ff"_s, u"--no-edit"_s, u"done"_s});
        TarnwickAppState &state = h.open(repository.path());
        // Kept to prove that the settings file changes when a deletion succeeds.
        const QByteArray settingsBefore = h.readSettings();

        // Cancelled: nothing happens, nothing is said.
        QSignalSpy changes(&state, &TarnwickAppState::changed);
        // With no answer queued, the dialog declines after asking about the branch.
        await(state.branches().confirmDeleteBranch(nullptr, u"done"_s));
        QCOMPARE(h.dialogs.deleteQuestions, QStringList{u"done"_s});
        QCOMPARE(changes.count(), 0);

        // Git refuses an unmerged branch: its words in red, no event.
        h.dialogs.deleteAnswers = {true};
        await(state.branches().confirmDeleteBranch(nullptr, u"unmerged"_s));
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"not fully merged"_s), qPrintable(state.status()));
        QVERIFY(state.workspace().deletedBranches().isEmpty());
        QVERIFY(!state.busy());
        // The branch still resolves, so git really refused the delete.
        QVERIFY(repository.tryGit({u"rev-parse"_s, u"--verify"_s, u"unmerged"_s}).exitCode == 0);
        Q_UNUSED(unmerged);

        // A merged branch goes; its commit stays in the graph and the event is saved.
        h.dialogs.deleteAnswers = {true};
        await(state.branches().confirmDeleteBranch(nullptr, u"done"_s));
        // Success gives this status, one event with the repository, name and tip hash, and a
        // settings file that now holds that hash.
        QCOMPARE(state.status(), u"Ветка удалена; событие отмечено в графе"_s);
        QVERIFY(!state.statusIsError());
        QCOMPARE(state.workspace().deletedBranches().size(), 1);
        const DeletedBranchEvent event = state.workspace().deletedBranches().first();
        QCOMPARE(event.repository, repository.path());
        QCOMPARE(event.branch, u"done"_s);
        QCOMPARE(event.hash, done);
        QVERIFY(h.readSettings().contains(done.toUtf8()));
        QVERIFY(h.readSettings() != settingsBefore);
        // The event keeps the commit in the graph, though no branch points at it any more.
        QVERIFY(graphHas(state, done));
        QVERIFY(std::none_of(state.snapshot()->branches.begin(), state.snapshot()->branches.end(),
                             [](const GitBranch &b) { return b.name == u"done"_s; }));

        // A branch that does not resolve: git's message, no reload, no event.
        h.dialogs.deleteAnswers = {true};
        const auto snapshotBefore = state.snapshot();
        await(state.branches().confirmDeleteBranch(nullptr, u"missing"_s));
        QVERIFY(state.statusIsError());
        // The same snapshot pointer means no reload ran.
        QCOMPARE(state.snapshot(), snapshotBefore);
        QCOMPARE(state.workspace().deletedBranches().size(), 1);
    }

    void merging()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "base\n");
        TarnwickAppState &state = h.open(repository.path());
        // With only main there is nothing to merge: an error, and no dialog request.
        await(state.branches().showMergeDialog());
        QCOMPARE(state.status(), u"Нет другой локальной ветки для слияния."_s);
        QVERIFY(state.statusIsError());
        QVERIFY(h.dialogs.mergeRequests.isEmpty());

        repository.git({u"switch"_s, u"-c"_s, u"feature"_s});
        repository.commit(u"a.txt"_s, "feature\n");
        repository.git({u"switch"_s, u"-c"_s, u"alt"_s, u"main"_s});
        repository.commit(u"a.txt"_s, "alt\n");
        repository.git({u"switch"_s, u"main"_s});
        // An untracked file makes the work tree unclean, and the merge request reports that.
        repository.write(u"notes.txt"_s, "draft\n");
        await(state.refresh());
        h.dialogs.mergeAnswers = {std::nullopt};
        await(state.branches().showMergeDialog());
        // The candidates leave out the current branch and come sorted by name, though feature was
        // created first.
        QCOMPARE(h.dialogs.mergeRequests.last().candidates, (QStringList{u"alt"_s, u"feature"_s}));
        QCOMPARE(h.dialogs.mergeRequests.last().currentBranch, u"main"_s);
        QVERIFY(!h.dialogs.mergeRequests.last().clean);

        h.dialogs.mergeAnswers = {u"feature"_s};
        await(state.branches().showMergeDialog());
        QCOMPARE(state.status(), u"Ветка feature слита в main"_s);
        // feature's content now sits in main's HEAD, so the merge really happened.
        QCOMPARE(repository.git({u"show"_s, u"HEAD:a.txt"_s}), u"feature\n"_s);

        // A conflict: git's message in red, and the conflicted file on the dashboard.
        h.dialogs.mergeAnswers = {u"alt"_s};
        // alt changed the same line, so merging it after feature conflicts; the file shows as UU.
        await(state.branches().showMergeDialog());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"CONFLICT"_s), qPrintable(state.status()));
        QVERIFY(state.snapshot()->changes.contains(GitChange{u"a.txt"_s, u"UU"_s}));
    }

    void creatingBranches()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(repository.path());
        // The new branch is also checked out, as the snapshot's branch shows.
        h.dialogs.branchNameAnswers = {u"feature/x"_s};
        await(state.branches().showBranchDialog(nullptr));
        QCOMPARE(state.status(), u"Ветка создана"_s);
        QCOMPARE(state.snapshot()->branch, u"feature/x"_s);

        // A dialog that fails to open gives an error with the dialog's own text.
        h.dialogs.branchDialogFails = true;
        await(state.branches().showBranchDialog(nullptr));
        QCOMPARE(state.status(), u"Не удалось открыть создание ветки: no dialog on this display"_s);
        QVERIFY(state.statusIsError());

        // Refused while busy, and without a repository: hints in the normal colour.
        QCoro::Task<Outcome> slow = state.workspace().runAction(
            u"Работаю…"_s,
            [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                co_return GitResult{};
            },
            u"Готово"_s);
        await(state.branches().showBranchDialog(nullptr));
        QCOMPARE(state.status(), u"Дождитесь завершения текущей операции."_s);
        QVERIFY(!state.statusIsError());
        await(std::move(slow));
        // A second state with no repository open, sharing the same scripted dialogs.
        TarnwickAppState empty(h.dialogs, h.system, h.environment);
        await(empty.branches().showBranchDialog(nullptr));
        QCOMPARE(empty.status(), u"Сначала откройте Git-репозиторий."_s);
        QVERIFY(!empty.statusIsError());
        // Only the first two calls reached the branch dialog; the busy case and the no-repository
        // case never did.
        QCOMPARE(h.dialogs.branchDialogs, 2);
    }

    void tags()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(repository.path());

        // Publishing before any tag exists is refused with an error.
        await(state.branches().showPublishTagDialog());
        QCOMPARE(state.status(), u"Сначала создайте тег версии."_s);
        QVERIFY(state.statusIsError());

        h.dialogs.tagAnswers = {NewTag{u"v1.0.0"_s, u"Первая версия"_s}};
        await(state.branches().showCreateTagDialog());
        // The tag dialog is offered the branches. The tag type "tag" shows that the tag is
        // annotated, with its message as the subject.
        QCOMPARE(h.dialogs.tagBranches, QStringList{u"main"_s});
        QCOMPARE(state.status(), u"Тег v1.0.0 создан"_s);
        QCOMPARE(repository.git({u"tag"_s, u"-l"_s, u"--format=%(objecttype) %(contents:subject)"_s}).trimmed(),
                 u"tag Первая версия"_s);

        await(state.branches().showPublishTagDialog());
        QCOMPARE(state.status(), u"В репозитории не настроен remote для публикации тега."_s);

        repository.git({u"remote"_s, u"add"_s, u"upstream"_s, remote.path()});
        await(state.refresh());
        await(state.branches().showPublishTagDialog());
        // With upstream as the only remote, it is offered. Once origin exists, origin is offered
        // instead.
        QCOMPARE(h.dialogs.publishRequests.last().remote, u"upstream"_s);
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, remote.path()});
        await(state.refresh());
        h.dialogs.publishAnswers = {TagPublication{u"v1.0.0"_s, u"origin"_s}};
        await(state.branches().showPublishTagDialog());
        QCOMPARE(h.dialogs.publishRequests.last().remote, u"origin"_s);
        QCOMPARE(h.dialogs.publishRequests.last().tags, QStringList{u"v1.0.0"_s});
        QCOMPARE(state.status(), u"Тег v1.0.0 отправлен в origin"_s);
        // After publishing, the tag exists on the bare remote.
        QVERIFY(remote.tryGit({u"rev-parse"_s, u"--verify"_s, u"refs/tags/v1.0.0"_s}).exitCode == 0);
    }

    void historyAndRollback()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "1\n", u"Первый"_s);
        const QString second = repository.commit(u"a.txt"_s, "2\n", u"Второй"_s);
        TarnwickAppState &state = h.open(repository.path());
        QObject view;
        // The clean work tree lets the history request allow rollback.
        await(state.history().showHistoryDialog(&view, state.snapshot()));
        QCOMPARE(h.dialogs.histories.size(), 1);
        HistoryRequest request = h.dialogs.histories.first();
        QVERIFY(request.canRollback);
        QObject owner;
        auto log = std::make_shared<CommitLog>();
        // loadHistory fills the log newest first.
        QCOMPARE(await(request.loadHistory(&owner, log, {})).exitCode, 0);
        QCOMPARE(log->size(), 2);
        QCOMPARE(log->commit(0).hash, second);
        QCOMPARE(log->commit(1).hash, first);

        // Cancelled: the history stays open, nothing moves.
        request.onRollback(log->commit(1));
        // onRollback asks asynchronously, hence QTRY. The question joins branch, seven-character
        // hash and subject with "|".
        QTRY_COMPARE(h.dialogs.rollbackQuestions.size(), 1);
        QCOMPARE(h.dialogs.rollbackQuestions.first(), u"main|"_s + first.left(7) + u"|Первый"_s);
        QCOMPARE(h.dialogs.dialogsClosed, 0);
        QCOMPARE(repository.head(), second);

        // Confirmed: the history closes first, then the branch moves to the whole hash.
        QString headWhenClosed;
        // Records HEAD when the topmost dialog closes, to prove the dialog closes before the
        // reset.
        h.dialogs.onCloseTopmost = [&] { headWhenClosed = repository.head(); };
        h.dialogs.rollbackAnswers = {true};
        QStringList statuses;
        // Collects every status, so the passing rollback message can be checked after it has been
        // replaced.
        connect(&state, &TarnwickAppState::changed, &view, [&] { statuses << state.status(); });
        request.onRollback(log->commit(1));
        QTRY_COMPARE(state.status(), u"Текущая ветка перемещена к выбранному коммиту"_s);
        QCOMPARE(h.dialogs.dialogsClosed, 1);
        QCOMPARE(headWhenClosed, second);
        // HEAD equals the full hash, while the messages used the short form.
        QCOMPARE(repository.head(), first);
        QVERIFY(statuses.contains(u"Откатываю ветку к "_s + first.left(7) + u"…"_s));

        // With uncommitted changes the dialog offers no rollback.
        repository.write(u"a.txt"_s, "dirty\n");
        await(state.refresh());
        await(state.history().showHistoryDialog(&view, state.snapshot()));
        // A dirty work tree turns rollback off in the request.
        QVERIFY(!h.dialogs.histories.last().canRollback);
    }

    // A file committed once, then untracked and ignored, and written again by the user: the status
    // shows nothing, yet the rollback would replace it.
    void rollbackRefusedOverAnIgnoredFile()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        // .env is committed in first, then dropped from the index, ignored and rewritten. Status
        // shows clean, yet a reset to first would overwrite the file.
        repository.write(u".env"_s, "TOKEN=committed\n");
        repository.git({u"add"_s, u".env"_s});
        const QString first = repository.commit(u"a.txt"_s, "1\n", u"С настройками"_s);
        repository.git({u"rm"_s, u"-q"_s, u"--cached"_s, u".env"_s});
        const QString second = repository.commit(u".gitignore"_s, ".env\n", u"Без настроек"_s);
        repository.write(u".env"_s, "TOKEN=mine\n");
        TarnwickAppState &state = h.open(repository.path());
        QVERIFY(state.snapshot()->clean);
        QObject view;
        await(state.history().showHistoryDialog(&view, state.snapshot()));
        QObject owner;
        auto log = std::make_shared<CommitLog>();
        QCOMPARE(await(h.dialogs.histories.first().loadHistory(&owner, log, {})).exitCode, 0);
        QCOMPARE(log->commit(1).hash, first);

        h.dialogs.rollbackAnswers = {true};
        h.dialogs.histories.first().onRollback(log->commit(1));
        // The rollback runs asynchronously; the test waits until it has ended with an error.
        QTRY_VERIFY(state.statusIsError() && !state.busy());
        QCOMPARE(state.status(), u"Откат отменён: он перезаписал бы ваши файлы, которых нет в текущем коммите. "
                                 "Переместите их и повторите: .env"_s);
        // localize with true gives the English form, file list included.
        QCOMPARE(AppLanguage::localize(state.status(), true),
                 u"Reset cancelled: it would overwrite your files that are not in the current commit. Move them and "
                 "try again: .env"_s);
        QCOMPARE(repository.head(), second);
        QFile env(repository.filePath(u".env"_s));
        QVERIFY(env.open(QIODevice::ReadOnly));
        // Neither HEAD nor the user's file has moved.
        QCOMPARE(env.readAll(), QByteArray("TOKEN=mine\n"));
    }
};

QTEST_GUILESS_MAIN(BranchFlowsTest)
#include "tst_branchflows.moc"
