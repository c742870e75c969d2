/*
 * Integration tests run GitService against real repositories in a sandbox. A bare repository
 * serves as the remote, one clone is the user's and a second clone is a colleague who pushes. Each
 * slot builds its own Team, drives the service asynchronously through await, and checks both what
 * the service returns and the repositories' state, read back with direct git commands. The slots
 * cover the progress reports of push, pull and fetch, pulls that set uncommitted changes aside and
 * bring them back, refusals, the stored pull preference, move previews, and switching to a remote
 * branch.
 */
#include "git/GitService.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Declaring the metatypes lets PullWay and Unfinished be QtTest columns that QFETCH can read.
Q_DECLARE_METATYPE(tarnwick::PullWay)
Q_DECLARE_METATYPE(tarnwick::RepositorySnapshot::Unfinished)

// Pulling a branch that diverged from its upstream, the preview of a move, the switch to a remote
// branch and the progress of a transfer, with a bare repository as the remote and a second clone
// playing a colleague.
class SyncGitTest : public QObject
{
    Q_OBJECT

    struct Team {
        // Members are initialized in declaration order, and the order is needed here. The sandbox
        // comes first. The remote must exist before seeded() clones it. The colleague is cloned
        // only after seeded() has pushed, so it starts with "Base" and "Add b".
        TestSandbox sandbox;
        TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        TestRepository mine = seeded();
        TestRepository colleague = TestRepository::clone(sandbox, remote.path(), u"colleague"_s);
        // The service runs git with the sandbox's environment.
        GitService service{sandbox.environment()};

        // Two commits pushed to main give the remote a history and a first commit that the
        // rollback preview can target.
        TestRepository seeded()
        {
            TestRepository repository = TestRepository::clone(sandbox, remote.path(), u"mine"_s);
            repository.commit(u"a.txt"_s, "one\ntwo\nthree\n", u"Base"_s);
            repository.commit(u"b.txt"_s, "b\n", u"Add b"_s);
            repository.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});
            return repository;
        }
        // The colleague's commit, pushed; the user's clone fetches it.
        void theyPush(const QString &path, const QByteArray &content, const QString &subject)
        {
            // Pulling first keeps the colleague's push a fast-forward even after the user's clone
            // has pushed, as it does in the awkward-changes slot.
            colleague.git({u"pull"_s, u"--quiet"_s, u"--ff-only"_s});
            colleague.commit(path, content, subject);
            colleague.git({u"push"_s, u"--quiet"_s});
            // Only a fetch happens, so origin/main moves while the user's branch and work tree
            // stay where they were.
            mine.git({u"fetch"_s, u"--quiet"_s});
        }
    };

    static QByteArray read(const TestRepository &repository, const QString &relative)
    {
        QFile file(repository.filePath(relative));
        // "<missing>" can never equal expected file content, so a deleted file fails the
        // comparison instead of comparing as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QString subject(const TestRepository &repository, const QString &revision)
    {
        // Returns the subject of a single commit, trimmed of git's newline.
        return repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s, revision}).trimmed();
    }

private Q_SLOTS:
    // A push and a pull's fetch report git's phases as they come, through a stoppable copy given
    // a sink (as the window makes one), and the result keeps only git's own messages.
    void transfersReportProgress()
    {
        Team team;
        // One local commit, so the push has objects to send.
        team.mine.commit(u"c.txt"_s, "c\n", u"Add c"_s);
        QObject owner;
        QList<GitProgress> reports;
        // The copy is made after the sink is set on it, matching how the window sets one up. The
        // reports are appended as they arrive.
        const auto git = team.service.stoppable(&owner);
        git->setProgressSink([&reports](const GitProgress &progress) { reports.append(progress); });

        const GitResult pushed = await(git->push(team.mine.path()));
        QCOMPARE(pushed.exitCode, 0);
        QStringList phases;
        for (const GitProgress &progress : std::as_const(reports)) {
            // A percent of -1 means the phase has no percentage, so the valid range is -1 to 100.
            QVERIFY2(progress.percent >= -1 && progress.percent <= 100, qPrintable(progress.phase));
            QVERIFY(!progress.phase.isEmpty());
            // Each report is reduced to its phase plus "-" or "%", so the checks below depend only
            // on whether a percentage was given.
            phases.append(u"%1 %2"_s.arg(progress.phase).arg(progress.percent < 0 ? u"-"_s : u"%"_s));
        }
        // Enumerating is expected without a percentage and Writing with one.
        QVERIFY2(phases.contains(u"Enumerating objects -"_s), qPrintable(phases.join(u", "_s)));
        QVERIFY2(phases.contains(u"Writing objects %"_s), qPrintable(phases.join(u", "_s)));
        QVERIFY2(pushed.message().contains(u"main -> main"_s), qPrintable(pushed.message()));
        // The result message keeps git's ref line but none of the progress lines.
        QVERIFY2(!pushed.message().contains(u"objects"_s) && !pushed.message().contains(u"Total"_s)
                     && !pushed.message().contains(u"Delta compression"_s),
                 qPrintable(pushed.message()));

        // The fetch half of a pull, and a fetch, through a copy that kept the service's sink: the
        // remote's phases, and the transfer goes through.
        team.service.setProgressSink([&reports](const GitProgress &progress) { reports.append(progress); });
        // Counting objects with a percentage is the remote's phase of a fetch.
        const auto counted = [&reports] {
            return std::any_of(reports.cbegin(), reports.cend(), [](const GitProgress &progress) {
                return progress.phase == u"Counting objects" && progress.percent >= 0;
            });
        };
        // The loop runs once through pull and once through fetch. The two contents differ so that
        // the second commit to d.txt is a real change.
        for (const bool pull : {true, false}) {
            reports.clear();
            team.colleague.git({u"pull"_s, u"--quiet"_s, u"--ff-only"_s});
            const QString theirs = team.colleague.commit(u"d.txt"_s, pull ? "d\n" : "dd\n");
            team.colleague.git({u"push"_s, u"--quiet"_s});
            const auto copy = team.service.stoppable(&owner);
            const GitResult done = await(pull ? copy->pull(team.mine.path()) : copy->fetch(team.mine.path()));
            QCOMPARE(done.exitCode, 0);
            // A pull moves HEAD to the colleague's commit, while a fetch moves only origin/main.
            QCOMPARE(team.mine.git({u"rev-parse"_s, pull ? u"HEAD"_s : u"origin/main"_s}).trimmed(), theirs);
            QVERIFY2(counted(), qPrintable(u"%1 reports"_s.arg(reports.size())));
            // No percentage leaks into the final message.
            QVERIFY2(!done.message().contains(u'%'), qPrintable(done.message()));
        }
    }

    void divergedPullCarriesTheChanges_data()
    {
        QTest::addColumn<PullWay>("way");
        // A local branch named like the upstream makes the short name "origin/main" ambiguous.
        QTest::addColumn<bool>("shadowed"); // a local branch named like the upstream
        QTest::newRow("merge") << PullWay::Merge << false;
        QTest::newRow("rebase") << PullWay::Rebase << false;
        QTest::newRow("merge, upstream's name shadowed") << PullWay::Merge << true;
        QTest::newRow("rebase, upstream's name shadowed") << PullWay::Rebase << true;
    }
    // The user's uncommitted changes touch the file the pull changes (git alone would refuse):
    // they are set aside, and back once the branches are joined.
    void divergedPullCarriesTheChanges()
    {
        QFETCH(PullWay, way);
        QFETCH(bool, shadowed);
        Team team;
        team.theyPush(u"a.txt"_s, "ONE\ntwo\nthree\n", u"Theirs"_s);
        if (shadowed)
            team.mine.git({u"branch"_s, u"origin/main"_s, u"HEAD~1"_s});
        // The local commit makes the branch diverge. Next come a staged edit to line three of the
        // file whose line one they changed, and an untracked file.
        const QString mine = team.mine.commit(u"m.txt"_s, "m\n", u"Mine"_s);
        team.mine.write(u"a.txt"_s, "one\ntwo\nTHREE\n");
        team.mine.git({u"add"_s, u"a.txt"_s});
        team.mine.write(u"new.txt"_s, "new\n");

        const QString aside = GitService::leftRef(u"main"_s);
        const GitResult pulled = await(team.service.pullWith(team.mine.path(), way, aside));
        QVERIFY2(pulled.exitCode == 0, qPrintable(pulled.message()));
        // Their change to line one and the user's change to line three are both present.
        QCOMPARE(read(team.mine, u"a.txt"_s), QByteArray("ONE\ntwo\nTHREE\n"));
        QCOMPARE(read(team.mine, u"new.txt"_s), QByteArray("new\n"));
        // After a clean return the store holds nothing under the left prefix.
        QVERIFY(await(team.service.savedWork(team.mine.path(), GitService::leftPrefix())).isEmpty());
        const QString upstream = team.mine.git({u"rev-parse"_s, u"refs/remotes/origin/main"_s}).trimmed();
        if (way == PullWay::Merge) {
            // When the short name is shadowed, the merge subject is expected to name the ref as
            // "remotes/origin/main".
            QCOMPARE(subject(team.mine, u"HEAD"_s), shadowed ? u"Merge remote-tracking branch 'remotes/origin/main'"_s
                                                             : u"Merge remote-tracking branch 'origin/main'"_s);
            // The first parent is the user's commit and the second is the upstream.
            QCOMPARE(team.mine.git({u"rev-parse"_s, u"HEAD^1"_s, u"HEAD^2"_s}).split(u'\n', Qt::SkipEmptyParts),
                     (QStringList{mine, upstream}));
            // The reflog entry is expected to read as a pull, and as "pull --rebase" in the rebase
            // case.
            QVERIFY(team.mine.git({u"reflog"_s, u"-1"_s, u"--format=%gs"_s}).startsWith(u"pull: "_s));
        } else {
            QCOMPARE(subject(team.mine, u"HEAD"_s), u"Mine"_s);
            QCOMPARE(team.mine.git({u"rev-parse"_s, u"HEAD^"_s}).trimmed(), upstream);
            QVERIFY(team.mine.git({u"reflog"_s, u"-1"_s, u"--format=%gs"_s}).startsWith(u"pull --rebase"_s));
        }
    }

    // Changes of every awkward kind set aside and brought back around a pull, twice in a row:
    // a retargeted link, an executable bit, CRLF bytes, a file through a filter, a staged rename.
    // Bytes, modes and what is staged come back exactly as they were.
    void awkwardChangesComeBackExactly_data()
    {
        QTest::addColumn<PullWay>("way");
        QTest::newRow("merge") << PullWay::Merge;
        QTest::newRow("rebase") << PullWay::Rebase;
    }
    void awkwardChangesComeBackExactly()
    {
        QFETCH(PullWay, way);
        Team team;
        // The "keep" filter runs cat both ways, so *.f files go through clean and smudge without
        // changing bytes.
        team.mine.git({u"config"_s, u"filter.keep.clean"_s, u"cat"_s});
        team.mine.git({u"config"_s, u"filter.keep.smudge"_s, u"cat"_s});
        team.mine.write(u".gitattributes"_s, "*.f filter=keep\n");
        team.mine.write(u"crlf.txt"_s, "one\r\ntwo\r\n");
        team.mine.write(u"data.f"_s, "data\n");
        team.mine.write(u"script.sh"_s, "echo hi\n");
        team.mine.write(u"old.txt"_s, "moving\n");
        // The link target is relative, "a.txt", and is retargeted to "b.txt" further down.
        QVERIFY(QFile::link(u"a.txt"_s, team.mine.filePath(u"link"_s)));
        team.mine.git({u"add"_s, u"."_s});
        team.mine.git({u"commit"_s, u"--quiet"_s, u"-m"_s, u"Awkward files"_s});
        team.mine.git({u"push"_s, u"--quiet"_s});

        // The local commit makes the pull a true merge or rebase. The changes after it are left
        // uncommitted.
        team.mine.commit(u"m.txt"_s, "m\n", u"Mine"_s);
        QFile::remove(team.mine.filePath(u"link"_s));
        QVERIFY(QFile::link(u"b.txt"_s, team.mine.filePath(u"link"_s)));
        team.mine.write(u"crlf.txt"_s, "one\r\nTWO\r\n");
        team.mine.write(u"data.f"_s, "changed data\n");
        QFile::setPermissions(team.mine.filePath(u"script.sh"_s),
                              QFile::permissions(team.mine.filePath(u"script.sh"_s)) | QFileDevice::ExeOwner);
        // git mv stages the rename, which has to come back staged.
        team.mine.git({u"mv"_s, u"old.txt"_s, u"renamed.txt"_s});
        // The state is the porcelain v2 status, the staged renames, the raw unstaged diff with
        // modes, the bytes of two files, the link target and the executable bit.
        const auto state = [&] {
            return QStringList{team.mine.git({u"status"_s, u"--porcelain=v2"_s, u"--untracked-files=all"_s}),
                               team.mine.git({u"diff"_s, u"--cached"_s, u"-M"_s, u"--name-status"_s, u"HEAD"_s}),
                               team.mine.git({u"diff"_s, u"--raw"_s}), QString::fromUtf8(read(team.mine, u"crlf.txt"_s)),
                               QString::fromUtf8(read(team.mine, u"data.f"_s)),
                               QFileInfo(team.mine.filePath(u"link"_s)).symLinkTarget(),
                               QString::number(QFileInfo(team.mine.filePath(u"script.sh"_s)).isExecutable())};
        };

        // Two rounds with different contents each make a real commit, and the second round starts
        // from what the first round restored.
        for (const QByteArray &theirs : {QByteArray("ONE\ntwo\nthree\n"), QByteArray("ONE\nTWO\nthree\n")}) {
            team.theyPush(u"a.txt"_s, theirs, u"Theirs"_s);
            QStringList before = state();
            const GitResult pulled = await(team.service.pullWith(team.mine.path(), way, GitService::leftRef(u"main"_s)));
            QVERIFY2(pulled.exitCode == 0, qPrintable(pulled.message()));
            QCOMPARE(read(team.mine, u"a.txt"_s), theirs);
            // The status's object names of HEAD move with the pull; the rest is the user's.
            QStringList after = state();
            // A porcelain v2 line is "1 XY sub mH mI mW hH hI path". The pattern keeps the first
            // six tokens and removes hH, HEAD's object name, which the pull changes.
            const auto withoutHeads = [](QString status) {
                static const QRegularExpression heads(u"^(\\d [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+) [0-9a-f]{40}"_s,
                                                      QRegularExpression::MultilineOption);
                return status.replace(heads, u"\\1"_s);
            };
            before[0] = withoutHeads(before[0]);
            after[0] = withoutHeads(after[0]);
            QCOMPARE(after, before);
            // Nothing is left in the store after either round.
            QVERIFY(await(team.service.savedWork(team.mine.path(), GitService::leftPrefix())).isEmpty());
        }
    }

    void conflictingPullKeepsTheChangesAside_data()
    {
        QTest::addColumn<PullWay>("way");
        QTest::addColumn<RepositorySnapshot::Unfinished>("unfinished");
        QTest::newRow("merge") << PullWay::Merge << RepositorySnapshot::Unfinished::Merge;
        QTest::newRow("rebase") << PullWay::Rebase << RepositorySnapshot::Unfinished::Rebase;
    }
    // The commits themselves conflict: git stops, the changes set aside stay in the store (where the
    // branch offers them back), and come back once the pull is aborted.
    void conflictingPullKeepsTheChangesAside()
    {
        QFETCH(PullWay, way);
        QFETCH(RepositorySnapshot::Unfinished, unfinished);
        Team team;
        // Both sides change line one, so the commits themselves conflict.
        team.theyPush(u"a.txt"_s, "THEIRS\ntwo\nthree\n", u"Theirs"_s);
        team.mine.commit(u"a.txt"_s, "MINE\ntwo\nthree\n", u"Mine"_s);
        team.mine.write(u"b.txt"_s, "b changed\n");
        team.mine.write(u"new.txt"_s, "new\n");

        const QString aside = GitService::leftRef(u"main"_s);
        const GitResult pulled = await(team.service.pullWith(team.mine.path(), way, aside));
        QVERIFY(pulled.exitCode != 0);
        // "CONFLICT" comes from git, and the service appends its own Russian note telling where
        // the set-aside changes can be restored.
        QVERIFY2(pulled.message().contains(u"CONFLICT"_s), qPrintable(pulled.message()));
        QVERIFY2(pulled.message().endsWith(u"Ваши незакоммиченные изменения отложены для ветки «main»: вернуть их "
                                            "можно на ней кнопкой «Вернуть»."_s),
                 qPrintable(pulled.message()));
        const QList<SavedWork> kept = await(team.service.savedWork(team.mine.path(), GitService::leftPrefix()));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().ref, aside);
        // The file list is sorted before comparison so its order does not matter.
        QStringList files = kept.first().files;
        files.sort();
        QCOMPARE(files, (QStringList{u"b.txt"_s, u"new.txt"_s}));

        // The snapshot reports the merge or rebase in progress, with origin/main as theirs and
        // main as mine.
        const RepositorySnapshot snapshot = await(team.service.load(team.mine.path()));
        QCOMPARE(snapshot.unfinished, unfinished);
        QCOMPARE(snapshot.sides.theirs, u"origin/main"_s);
        QCOMPARE(snapshot.sides.mine, u"main"_s);

        // Aborting must come before restoring, so the changes set aside come back onto the tree as
        // it was before the pull.
        QCOMPARE(await(team.service.abortUnfinished(team.mine.path(), unfinished)).exitCode, 0);
        QCOMPARE(await(team.service.restoreSaved(team.mine.path(), aside)).exitCode, 0);
        QCOMPARE(read(team.mine, u"b.txt"_s), QByteArray("b changed\n"));
        QCOMPARE(read(team.mine, u"new.txt"_s), QByteArray("new\n"));
    }

    // The pull goes through, but the changes set aside touch the same line: they come back with
    // conflicts, and a copy stays in the store.
    void changesThatConflictOnTheWayBackStayStored()
    {
        Team team;
        // Their commit and the user's uncommitted edit both change line two. The pull itself
        // merges cleanly because the local commit touches only m.txt.
        team.theyPush(u"a.txt"_s, "one\nTWO\nthree\n", u"Theirs"_s);
        team.mine.commit(u"m.txt"_s, "m\n", u"Mine"_s);
        team.mine.write(u"a.txt"_s, "one\nmy two\nthree\n");

        const QString aside = GitService::leftRef(u"main"_s);
        const GitResult pulled = await(team.service.pullWith(team.mine.path(), PullWay::Merge, aside));
        // Exit code 1 marks a pull that went through but restored with conflicts.
        QCOMPARE(pulled.exitCode, 1);
        QVERIFY2(pulled.message().endsWith(u"Изменения получены, но ваши незакоммиченные изменения вернулись с "
                                            "конфликтами в файлах: a.txt. Выберите версию для каждого из них. Их копия "
                                            "отложена для ветки «main»."_s),
                 qPrintable(pulled.message()));
        QCOMPARE(subject(team.mine, u"HEAD"_s), u"Merge remote-tracking branch 'origin/main'"_s);
        QVERIFY(read(team.mine, u"a.txt"_s).contains("my two"));
        const QList<SavedWork> kept = await(team.service.savedWork(team.mine.path(), GitService::leftPrefix()));
        QCOMPARE(kept.size(), 1);
        // The copy is read from the store's own git directory, found from the repository's .git,
        // and shows the user's version of a.txt.
        QCOMPARE(team.mine.git({u"--git-dir"_s, GitService::storeFolderOf(team.mine.path() + u"/.git"_s), u"show"_s,
                                kept.first().commit + u":a.txt"_s}),
                 u"one\nmy two\nthree\n"_s);
    }

    // A remote whose fetch refspec does not map the upstream: the pull joins what it fetched.
    void pullWithoutARemoteTrackingBranch()
    {
        Team team;
        team.colleague.commit(u"c.txt"_s, "c\n", u"Theirs"_s);
        // The colleague's commit reaches both main and a new branch "other" on the remote.
        team.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s, u"main:other"_s});
        const QString theirs = team.colleague.head();
        // The fetch refspec now maps only "other", and origin/main is deleted, so no
        // remote-tracking branch exists for the upstream.
        team.mine.git({u"config"_s, u"remote.origin.fetch"_s, u"+refs/heads/other:refs/remotes/origin/other"_s});
        team.mine.git({u"update-ref"_s, u"-d"_s, u"refs/remotes/origin/main"_s});
        team.mine.commit(u"m.txt"_s, "m\n", u"Mine"_s);
        const GitResult pulled = await(team.service.pullWith(team.mine.path(), PullWay::Merge, QString()));
        QVERIFY2(pulled.exitCode == 0, qPrintable(pulled.message()));
        // The merge's second parent is the colleague's commit, taken from what was fetched.
        QCOMPARE(team.mine.git({u"rev-parse"_s, u"HEAD^2"_s}).trimmed(), theirs);
        // Without a tracking ref, the subject takes the "Merge branch 'main' of" form.
        QVERIFY(subject(team.mine, u"HEAD"_s).startsWith(u"Merge branch 'main' of "_s));
    }

    // Refusals before anything is fetched or touched, in pull's own words; and ignored files a
    // pull would write over.
    void pullWithRefuses()
    {
        Team team;
        // The colleague starts tracking ignored.log.
        team.theyPush(u"ignored.log"_s, "theirs\n", u"Track a log"_s);
        team.mine.commit(u"m.txt"_s, "m\n");
        // The user's clone ignores *.log locally and has its own ignored.log, which the incoming
        // tracked file would overwrite.
        team.mine.write(u".git/info/exclude"_s, "*.log\n");
        team.mine.write(u"ignored.log"_s, "mine\n");
        const QString head = team.mine.head();
        const GitResult refused = await(team.service.pullWith(team.mine.path(), PullWay::Merge, QString()));
        // The refusal names the remote branch and ends with the file. The file and HEAD stay as
        // they were.
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.message().startsWith(u"Получение отменено: файлы из «origin/main» заменили бы ваши файлы"_s),
                 qPrintable(refused.message()));
        QVERIFY(refused.message().endsWith(u"ignored.log"_s));
        QCOMPARE(read(team.mine, u"ignored.log"_s), QByteArray("mine\n"));
        QCOMPARE(team.mine.head(), head);

        // A new branch has no upstream, so the pull is refused with a message and no fetch.
        team.mine.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"lonely"_s});
        QCOMPARE(await(team.service.pullWith(team.mine.path(), PullWay::Rebase, QString())),
                 GitResult::refusal(
                     u"У этой ветки нет upstream, и получать изменения неоткуда. Настройте upstream вручную."_s));
        // On a detached HEAD the pull is refused even though a ref for setting changes aside is
        // given.
        team.mine.git({u"switch"_s, u"--quiet"_s, u"--detach"_s});
        QCOMPARE(await(team.service.pullWith(team.mine.path(), PullWay::Rebase, GitService::leftRef(u"main"_s))),
                 GitResult::refusal(u"Нельзя получить изменения: сначала переключитесь на локальную ветку."_s));
    }

    void preferredWay_data()
    {
        QTest::addColumn<QStringList>("settings"); // key=value, for `git config`
        // An expected value of -1 means no preference; otherwise the column holds the PullWay as
        // an int.
        QTest::addColumn<int>("expected");         // -1 none, else the PullWay
        QTest::newRow("unset") << QStringList{} << -1;
        QTest::newRow("pull.rebase true") << QStringList{u"pull.rebase=true"_s} << int(PullWay::Rebase);
        QTest::newRow("pull.rebase false") << QStringList{u"pull.rebase=false"_s} << int(PullWay::Merge);
        // "interactive" and "merges" both count as rebase.
        QTest::newRow("interactive") << QStringList{u"pull.rebase=interactive"_s} << int(PullWay::Rebase);
        QTest::newRow("merges") << QStringList{u"pull.rebase=merges"_s} << int(PullWay::Rebase);
        QTest::newRow("the branch's own wins")
            << QStringList{u"pull.rebase=true"_s, u"branch.main.rebase=false"_s} << int(PullWay::Merge);
        // Only the current branch's setting is read, so another branch's setting leaves no
        // preference.
        QTest::newRow("another branch's does not count")
            << QStringList{u"branch.other.rebase=true"_s} << -1;
        // A value git does not take gives no preference rather than a guess.
        QTest::newRow("not a value git takes") << QStringList{u"pull.rebase=sometimes"_s} << -1;
    }
    void preferredWay()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, expected);
        Team team;
        for (const QString &setting : std::as_const(settings))
            team.mine.git({u"config"_s, setting.section(u'=', 0, 0), setting.section(u'=', 1)});
        const std::optional<PullWay> way = await(team.service.preferredPullWay(team.mine.path()));
        QCOMPARE(way ? int(*way) : -1, expected);
    }

    void rememberedWay()
    {
        Team team;
        // Remembering Rebase writes pull.rebase=true into the local config, and preferredPullWay
        // reads it back.
        QCOMPARE(await(team.service.rememberPullWay(team.mine.path(), PullWay::Rebase)).exitCode, 0);
        QCOMPARE(team.mine.git({u"config"_s, u"--local"_s, u"pull.rebase"_s}).trimmed(), u"true"_s);
        QCOMPARE(await(team.service.preferredPullWay(team.mine.path())), std::optional(PullWay::Rebase));
        // Remembering Merge afterwards replaces it, so the latest choice wins.
        QCOMPARE(await(team.service.rememberPullWay(team.mine.path(), PullWay::Merge)).exitCode, 0);
        QCOMPARE(await(team.service.preferredPullWay(team.mine.path())), std::optional(PullWay::Merge));
    }

    // What a move would do, computed on small real repositories.
    void preview()
    {
        // Each case names its setup, the move kind, the target and the preview it expects.
        struct Case {
            const char *name;
            std::function<void(Team &)> setUp;
            MoveKind kind;
            QString target; // "@first": the hash of the first commit
            MovePreview expected;
        };
        // Expected previews start as available, and each case sets only the fields it changes from
        // the defaults.
        const auto expect = [](auto change) {
            MovePreview preview;
            preview.available = true;
            change(preview);
            return preview;
        };
        const QList<Case> cases{
            {"pull, behind only",
             [](Team &team) {
                 team.theyPush(u"b.txt"_s, "b1\n", u"Theirs 1"_s);
                 team.theyPush(u"c.txt"_s, "c\n", u"Theirs 2"_s);
                 // b.txt is changed locally and by an arriving commit, so it is listed in the way.
                 // The expected counts are one file in the way and one change carried.
                 team.mine.write(u"b.txt"_s, "my b\n");
                 team.mine.write(u"n.txt"_s, "new\n");
             },
             MoveKind::Pull, QString(), expect([](MovePreview &p) {
                 p.target = u"origin/main"_s;
                 p.arriving = 2;
                 // Subjects are listed newest first.
                 p.arrivingSubjects = {u"Theirs 2"_s, u"Theirs 1"_s};
                 p.files = {u"b.txt"_s, u"c.txt"_s};
                 p.fileCount = 2;
                 p.changesInTheWay = {u"b.txt"_s};
                 p.changesCarried = 1;
                 p.conflicts = MovePreview::Conflicts::None;
             })},
            {"pull, diverged and clean",
             [](Team &team) {
                 team.theyPush(u"c.txt"_s, "c\n", u"Theirs"_s);
                 team.mine.commit(u"m.txt"_s, "m\n", u"Mine"_s);
             },
             MoveKind::Pull, QString(), expect([](MovePreview &p) {
                 p.target = u"origin/main"_s;
                 p.arriving = 1;
                 p.arrivingSubjects = {u"Theirs"_s};
                 p.leaving = 1;
                 p.leavingSubjects = {u"Mine"_s};
                 p.files = {u"c.txt"_s};
                 p.fileCount = 1;
                 p.conflicts = MovePreview::Conflicts::None;
             })},
            {"pull, diverged with a conflict",
             [](Team &team) {
                 team.theyPush(u"a.txt"_s, "THEIRS\n", u"Theirs"_s);
                 team.mine.commit(u"a.txt"_s, "MINE\n", u"Mine"_s);
                 team.mine.commit(u"m.txt"_s, "m\n", u"Mine 2"_s);
                 // A dirty a.txt on top of a conflicting commit is both in the way and a file
                 // expected to conflict.
                 team.mine.write(u"a.txt"_s, "dirty\n");
             },
             MoveKind::Pull, QString(), expect([](MovePreview &p) {
                 p.target = u"origin/main"_s;
                 p.arriving = 1;
                 p.arrivingSubjects = {u"Theirs"_s};
                 p.leaving = 2;
                 p.leavingSubjects = {u"Mine 2"_s, u"Mine"_s};
                 p.files = {u"a.txt"_s};
                 p.fileCount = 1;
                 p.changesInTheWay = {u"a.txt"_s};
                 p.conflicts = MovePreview::Conflicts::Expected;
                 p.conflictFiles = {u"a.txt"_s};
             })},
            {"push, one of two commits already pushed to another branch",
             [](Team &team) {
                 team.mine.commit(u"m.txt"_s, "m\n", u"Mine 1"_s);
                 // "Mine 1" already exists on the remote under another branch, so one of the two
                 // leaving commits is on the remote.
                 team.mine.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"HEAD:refs/heads/backup"_s});
                 team.mine.commit(u"m.txt"_s, "m2\n", u"Mine 2"_s);
             },
             MoveKind::Push, QString(), expect([](MovePreview &p) {
                 p.target = u"origin/main"_s;
                 p.leaving = 2;
                 p.leavingSubjects = {u"Mine 2"_s, u"Mine 1"_s};
                 p.leavingOnRemote = 1;
             })},
            {"merge with a conflict",
             [](Team &team) {
                 team.mine.git({u"branch"_s, u"side"_s});
                 team.mine.commit(u"a.txt"_s, "main\n", u"On main"_s);
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"side"_s});
                 team.mine.commit(u"a.txt"_s, "side\n", u"On side"_s);
                 team.mine.commit(u"s.txt"_s, "s\n", u"More on side"_s);
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"main"_s});
             },
             MoveKind::Merge, u"side"_s, expect([](MovePreview &p) {
                 p.target = u"side"_s;
                 p.arriving = 2;
                 p.arrivingSubjects = {u"More on side"_s, u"On side"_s};
                 p.files = {u"a.txt"_s, u"s.txt"_s};
                 p.fileCount = 2;
                 p.conflicts = MovePreview::Conflicts::Expected;
                 p.conflictFiles = {u"a.txt"_s};
             })},
            {"merge, clean",
             [](Team &team) {
                 team.mine.git({u"branch"_s, u"side"_s});
                 team.mine.commit(u"a.txt"_s, "main\n", u"On main"_s);
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"side"_s});
                 team.mine.commit(u"s.txt"_s, "s\n", u"On side"_s);
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"main"_s});
                 // An untracked file that the merge does not touch is carried.
                 team.mine.write(u"u.txt"_s, "u\n");
             },
             MoveKind::Merge, u"side"_s, expect([](MovePreview &p) {
                 p.target = u"side"_s;
                 p.arriving = 1;
                 p.arrivingSubjects = {u"On side"_s};
                 p.files = {u"s.txt"_s};
                 p.fileCount = 1;
                 p.changesCarried = 1;
                 p.conflicts = MovePreview::Conflicts::None;
             })},
            {"switch away from a detached HEAD with two commits",
             [](Team &team) {
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"--detach"_s});
                 team.mine.commit(u"d.txt"_s, "d1\n", u"Detached 1"_s);
                 team.mine.commit(u"d.txt"_s, "d2\n", u"Detached 2"_s);
             },
             MoveKind::Switch, u"main"_s, expect([](MovePreview &p) {
                 p.target = u"main"_s;
                 p.leaving = 2;
                 p.leavingSubjects = {u"Detached 2"_s, u"Detached 1"_s};
                 // Commits made on a detached HEAD belong to no branch, so both are counted as
                 // unheld.
                 p.leavingUnheld = 2;
                 p.files = {u"d.txt"_s};
                 p.fileCount = 1;
             })},
            {"switch away from a detached HEAD that was pushed",
             [](Team &team) {
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"--detach"_s});
                 team.mine.commit(u"d.txt"_s, "d1\n", u"Detached 1"_s);
                 team.mine.commit(u"d.txt"_s, "d2\n", u"Detached 2"_s);
                 // After the push to "kept", the same two commits are on the remote and none are
                 // counted as unheld.
                 team.mine.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"HEAD:refs/heads/kept"_s});
             },
             MoveKind::Switch, u"main"_s, expect([](MovePreview &p) {
                 p.target = u"main"_s;
                 p.leaving = 2;
                 p.leavingSubjects = {u"Detached 2"_s, u"Detached 1"_s};
                 p.leavingOnRemote = 2;
                 p.files = {u"d.txt"_s};
                 p.fileCount = 1;
             })},
            {"switch to a branch with its own commits",
             [](Team &team) {
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"feature"_s});
                 team.mine.commit(u"f.txt"_s, "f\n", u"Feature"_s);
                 team.mine.git({u"switch"_s, u"--quiet"_s, u"main"_s});
                 team.mine.commit(u"m.txt"_s, "m\n", u"Main only"_s);
                 // An untracked f.txt where feature has a file is a change in the way.
                 team.mine.write(u"f.txt"_s, "mine\n");
             },
             MoveKind::Switch, u"feature"_s, expect([](MovePreview &p) {
                 p.target = u"feature"_s;
                 p.arriving = 1;
                 p.arrivingSubjects = {u"Feature"_s};
                 p.leaving = 1;
                 p.leavingSubjects = {u"Main only"_s};
                 p.files = {u"f.txt"_s, u"m.txt"_s};
                 p.fileCount = 2;
                 p.changesInTheWay = {u"f.txt"_s};
             })},
            {"rollback drops commits only the branch holds",
             [](Team &team) {
                 team.mine.commit(u"m.txt"_s, "m1\n", u"Mine 1"_s);
                 team.mine.commit(u"m.txt"_s, "m2\n", u"Mine 2"_s);
             },
             MoveKind::Rollback, u"@first"_s, expect([](MovePreview &p) {
                 // Rolling back to the first commit leaves three commits. "Add b" was pushed, so
                 // it is on the remote, and the two local ones are unheld.
                 p.leaving = 3;
                 p.leavingSubjects = {u"Mine 2"_s, u"Mine 1"_s, u"Add b"_s};
                 p.leavingOnRemote = 1;
                 p.leavingUnheld = 2;
                 p.files = {u"b.txt"_s, u"m.txt"_s};
                 p.fileCount = 2;
             })},
            {"no upstream", [](Team &team) { team.mine.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"lonely"_s}); },
             MoveKind::Pull, QString(), MovePreview{}},
            {"a branch that does not exist", [](Team &) {}, MoveKind::Switch, u"nope"_s,
             [] { MovePreview p; p.target = u"nope"_s; return p; }()},
        };
        for (const Case &test : cases) {
            Team team;
            test.setUp(team);
            // The root commit's hash resolves "@first", and its seven-character form is the
            // expected rollback target.
            const QString first = team.mine.git({u"rev-list"_s, u"--max-parents=0"_s, u"HEAD"_s}).trimmed();
            const QString target = test.target == u"@first" ? first : test.target;
            MovePreview expected = test.expected;
            if (test.kind == MoveKind::Rollback)
                expected.target = first.left(7);
            MovePreview found = await(team.service.previewMove(team.mine.path(), test.kind, target));
            // When the remote-tracking branches were fetched is told by the clock.
            if (test.kind == MoveKind::Pull || test.kind == MoveKind::Push) {
                // fetchedAt must be present exactly when FETCH_HEAD exists. It is then cleared
                // because its value depends on the clock.
                const QString fetchHead = team.mine.git({u"rev-parse"_s, u"--git-path"_s, u"FETCH_HEAD"_s}).trimmed();
                QVERIFY2(found.fetchedAt.has_value() == QFile::exists(team.mine.filePath(fetchHead)), test.name);
                found.fetchedAt.reset();
            }
            if (found != expected) {
                // Every field is printed on a mismatch so the differing one can be seen, then the
                // case fails by name.
                qWarning("%s: target %s available %d arriving %d %s leaving %d %s onRemote %d unheld %d files %d %s "
                         "inTheWay %s carried %d conflicts %d %s",
                         test.name, qPrintable(found.target), found.available, found.arriving,
                         qPrintable(found.arrivingSubjects.join(u'|')), found.leaving,
                         qPrintable(found.leavingSubjects.join(u'|')), found.leavingOnRemote, found.leavingUnheld,
                         found.fileCount, qPrintable(found.files.join(u'|')), qPrintable(found.changesInTheWay.join(u'|')),
                         found.changesCarried, int(found.conflicts), qPrintable(found.conflictFiles.join(u'|')));
                QFAIL(test.name);
            }
        }
    }

    // The preview only reads: the index and the work tree are as they were, and git's index lock
    // is never taken.
    void previewTouchesNothing()
    {
        Team team;
        team.theyPush(u"a.txt"_s, "THEIRS\n", u"Theirs"_s);
        team.mine.commit(u"a.txt"_s, "MINE\n", u"Mine"_s);
        team.mine.write(u"b.txt"_s, "dirty\n");
        // Status and the staged index are captured so they can be compared after the preview.
        const QString status = team.mine.git({u"status"_s, u"--porcelain=v1"_s});
        const QString index = team.mine.git({u"ls-files"_s, u"--stage"_s});
        const MovePreview preview = await(team.service.previewMove(team.mine.path(), MoveKind::Pull));
        QCOMPARE(preview.conflicts, MovePreview::Conflicts::Expected);
        QCOMPARE(team.mine.git({u"status"_s, u"--porcelain=v1"_s}), status);
        QCOMPARE(team.mine.git({u"ls-files"_s, u"--stage"_s}), index);
        // No MERGE_HEAD means no merge was started, even though conflicts were predicted.
        QVERIFY(team.mine.tryGit({u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"MERGE_HEAD"_s}).exitCode != 0);
        QVERIFY(!preview.fetchedAt || preview.fetchedAt->isValid());
    }

    // A linked worktree that never fetched itself still tells when the shared remote-tracking
    // branches were fetched, from the main worktree's FETCH_HEAD.
    void fetchedAtInALinkedWorktree()
    {
        Team team;
        team.theyPush(u"c.txt"_s, "c\n", u"Theirs"_s);
        const QString linked = team.sandbox.pathFor(u"linked"_s);
        // The linked worktree's branch starts from origin/main, and the preview reports
        // origin/main as its target.
        team.mine.git({u"worktree"_s, u"add"_s, u"--quiet"_s, u"-b"_s, u"other"_s, linked, u"origin/main"_s});
        const MovePreview preview = await(team.service.previewMove(linked, MoveKind::Pull));
        QVERIFY(preview.available);
        QCOMPARE(preview.target, u"origin/main"_s);
        // The time comes from the main worktree's FETCH_HEAD modification time.
        QCOMPARE(preview.fetchedAt, QFileInfo(team.mine.filePath(u".git/FETCH_HEAD"_s)).lastModified());
    }

    void previewWithoutCommits()
    {
        TestSandbox sandbox;
        const TestRepository empty = TestRepository::create(sandbox, u"empty"_s);
        // A repository with no commits gives no available preview for either kind.
        GitService service(sandbox.environment());
        for (const MoveKind kind : {MoveKind::Pull, MoveKind::Rollback})
            QVERIFY(!await(service.previewMove(empty.path(), kind, u"main"_s)).available);
    }

    // The local branch of a remote branch is made tracking it, or switched to when it tracks it
    // already; one that tracks anything else is never taken for it.
    void switchToRemoteBranch()
    {
        Team team;
        team.colleague.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"feature"_s});
        team.colleague.commit(u"f.txt"_s, "f\n", u"Feature"_s);
        // One commit is pushed under three names: feature, lonely and adds.
        team.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"feature"_s, u"feature:lonely"_s, u"feature:adds"_s});
        // A second remote with a slash in its name, pointing at the same bare repository, gives
        // team/one/feature after fetching all remotes.
        team.mine.git({u"remote"_s, u"add"_s, u"team/one"_s, team.remote.path()});
        team.mine.git({u"fetch"_s, u"--quiet"_s, u"--all"_s});
        team.mine.write(u"a.txt"_s, "carried\n");

        const GitResult made = await(team.service.switchToRemoteBranch(team.mine.path(), u"origin/feature"_s));
        QCOMPARE(made.exitCode, 0);
        // The first call creates the branch, and the output is the branch name followed by "made".
        // The uncommitted edit to a.txt is carried along.
        QCOMPARE(made.standardOutput, u"feature\nmade"_s);
        QCOMPARE(team.mine.git({u"rev-parse"_s, u"--abbrev-ref"_s, u"HEAD@{upstream}"_s}).trimmed(), u"origin/feature"_s);
        QCOMPARE(read(team.mine, u"a.txt"_s), QByteArray("carried\n"));

        team.mine.git({u"switch"_s, u"--quiet"_s, u"main"_s});
        const GitResult again = await(team.service.switchToRemoteBranch(team.mine.path(), u"origin/feature"_s));
        QCOMPARE(again.exitCode, 0);
        // Once the tracking branch exists, the output is just its name.
        QCOMPARE(again.standardOutput, u"feature"_s);
        QCOMPARE(team.mine.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"feature"_s);

        team.mine.git({u"switch"_s, u"--quiet"_s, u"main"_s});
        // A remote whose name holds a slash: the branch is "feature" of "team/one".
        QCOMPARE(await(team.service.switchToRemoteBranch(team.mine.path(), u"team/one/feature"_s)),
                 GitResult::refusal(u"Локальная ветка «feature» уже есть и следит за «origin/feature», а не за "
                                    "«team/one/feature»."_s));
        team.mine.git({u"branch"_s, u"lonely"_s});
        // An existing lonely without an upstream is refused rather than set to track the remote
        // branch.
        QCOMPARE(await(team.service.switchToRemoteBranch(team.mine.path(), u"origin/lonely"_s)),
                 GitResult::refusal(u"Локальная ветка «lonely» уже есть и не следит за «origin/lonely»."_s));
        QCOMPARE(await(team.service.switchToRemoteBranch(team.mine.path(), u"origin/nope"_s)),
                 GitResult::refusal(u"Удалённая ветка «origin/nope» не найдена."_s));
        // An unknown remote is refused the same way as an unknown branch.
        QCOMPARE(await(team.service.switchToRemoteBranch(team.mine.path(), u"elsewhere/feature"_s)),
                 GitResult::refusal(u"Удалённая ветка «elsewhere/feature» не найдена."_s));

        // A new file of the user's where the branch has one: refused, and no branch is left made.
        team.mine.write(u"f.txt"_s, "mine\n");
        const GitResult blocked = await(team.service.switchToRemoteBranch(team.mine.path(), u"origin/adds"_s));
        // The untracked f.txt would be overwritten, so the switch fails. The file keeps its
        // content, no adds branch is created and main stays current.
        QCOMPARE(blocked.exitCode, 1);
        QCOMPARE(read(team.mine, u"f.txt"_s), QByteArray("mine\n"));
        QVERIFY(team.mine.tryGit({u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"refs/heads/adds"_s}).exitCode != 0);
        QCOMPARE(team.mine.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);
    }
};

// As in the parser suite, the slots run under a QCoreApplication, and the moc include is needed
// for the Q_OBJECT class in this .cpp file.
QTEST_GUILESS_MAIN(SyncGitTest)
#include "tst_syncgit.moc"
