/*
 * Tests GitService's network operations against real git, with bare repositories in a sandbox
 * serving as remotes. Team gives each test a remote, a clone seeded with one pushed commit, and a
 * second clone acting as a colleague. Tests drive push, force push with lease, pull, fetch, clone
 * and the ssh check through the service, then read refs back with plain git. Scripts written into
 * the sandbox answer credential prompts, act as ssh, as a transport that never answers, or as a
 * git reporting another version, and record what they were asked. SignInServer refuses every HTTP
 * request and keeps the credentials git sends.
 */
#include "git/GitService.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Push, force push, pull, fetch, clone and the SSH check, with bare repositories as remotes and a
// second clone playing a colleague.
class RemotesTest : public QObject
{
    Q_OBJECT

    struct Team {
        TestSandbox sandbox;
        TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        // Members initialize in declaration order. The bare remote exists before seeded() clones
        // it, and colleague is cloned only after mine has pushed main, so both clones start from
        // the same base commit.
        TestRepository mine = seeded();
        TestRepository colleague = TestRepository::clone(sandbox, remote.path(), u"colleague"_s);

        // Clones the empty remote, commits a.txt and pushes main, which gives the remote its first
        // branch. It is called from a member initializer, so it may only use sandbox and remote,
        // declared above it.
        TestRepository seeded()
        {
            TestRepository repository = TestRepository::clone(sandbox, remote.path(), u"mine"_s);
            repository.commit(u"a.txt"_s, "base\n");
            repository.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});
            return repository;
        }
    };

    // Reads main's tip inside the bare remote; this is how tests check that a refused push or
    // force push left the remote as it was.
    static QString remoteMain(const TestRepository &remote)
    {
        return remote.git({u"rev-parse"_s, u"main"_s}).trimmed();
    }

    // A loopback HTTP server that asks every request to sign in and remembers what it was sent.
    class SignInServer
    {
    public:
        // Values of every Authorization header received, in arrival order.
        QStringList authorizations;

        // Listens on a loopback port chosen by the system and serves each pending connection as it
        // arrives. A failed listen fails the test.
        SignInServer()
        {
            QVERIFY(m_server.listen(QHostAddress::LocalHost));
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                while (QTcpSocket *socket = m_server.nextPendingConnection())
                    serve(socket);
            });
        }
        // Remote URL on the port this server was given, so git sends its requests here.
        QString address() const { return u"http://127.0.0.1:%1/team/app.git"_s.arg(m_server.serverPort()); }

    private:
        // Collects a request until the blank line that ends the headers, then records any
        // Authorization header, matched case-insensitively. It answers 401 with a Basic challenge
        // and closes the connection, so git asks for credentials and still fails.
        void serve(QTcpSocket *socket)
        {
            // A shared_ptr keeps the buffer alive as long as the readyRead connection's lambda
            // holds a copy.
            auto request = std::make_shared<QByteArray>();
            // The socket deletes itself once it is disconnected.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                for (const QByteArray &line : request->split('\n'))
                    if (line.toLower().startsWith("authorization:"))
                        authorizations.append(QString::fromLatin1(line.mid(14).trimmed()));
                request->clear();
                socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"team\"\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
        QTcpServer m_server;
    };

private Q_SLOTS:
    void signInIsAskedThroughAskpass()
    {
        TestSandbox sandbox;
        SignInServer server;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, server.address()});
        // The stand-in answers as the dialog would and notes each question and its language.
        const QString questions = sandbox.pathFor(u"questions.txt"_s);
        const QString askpass = sandbox.writeScript(
            u"bin/askpass"_s,
            u"printf '%s|%s\\n' \"$TARNWICK_ASKPASS\" \"$1\" >> '%1'\n"
            "case \"$1\" in Username*) echo alice ;; *) echo 's3cret' ;; esac"_s.arg(questions));
        GitService service(sandbox.environment());

        // Without an askpass program git fails at once instead of waiting for a terminal.
        const GitResult unasked = await(service.fetch(repository.path()));
        QVERIFY(unasked.exitCode != 0);
        // No questions file, because no askpass program was set yet.
        QVERIFY(!QFile::exists(questions));

        // From here git asks through the script, which writes the language variable and the prompt
        // and then answers a name and a password. The server should receive them as one Basic
        // header.
        service.setAskpassProgram(askpass);
        service.setAskpassLanguage(u"en"_s);
        const GitResult answered = await(service.fetch(repository.path()));
        QVERIFY(answered.exitCode != 0); // this server never lets anyone in
        QFile asked(questions);
        QVERIFY(asked.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(asked.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Exactly two questions: first the user name, then the password, with the name now inside
        // the URL.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(u"en|Username for 'http://127.0.0.1:"_s), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u"en|Password for 'http://alice@127.0.0.1:"_s), qPrintable(lines[1]));
        QVERIFY(server.authorizations.contains(QString::fromLatin1("Basic " + QByteArray("alice:s3cret").toBase64())));

        // Cancelled in the dialog: the operation fails with what the askpass program said.
        sandbox.writeScript(u"bin/askpass"_s, u"echo 'Sign-in cancelled.' >&2; exit 1"_s);
        const GitResult cancelled = await(service.fetch(repository.path()));
        QVERIFY(cancelled.exitCode != 0);
        QVERIFY2(cancelled.message().contains(u"Sign-in cancelled."_s), qPrintable(cancelled.message()));
    }

    // The user's own askpass stays in charge: git's core.askPass, or an SSH_ASKPASS already set,
    // is asked instead of Tarnwick's.
    void usersOwnAskpassWins()
    {
        TestSandbox sandbox;
        SignInServer server;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, server.address()});
        const QString asked = sandbox.pathFor(u"asked.txt"_s);
        const QString ours = sandbox.writeScript(u"bin/ours"_s, u"echo ours >> '%1'; echo x"_s.arg(asked));
        const QString theirs = sandbox.writeScript(u"bin/theirs"_s, u"echo theirs >> '%1'; echo y"_s.arg(asked));
        // Returns who was asked since the last call and deletes the file, so each step starts from
        // nothing.
        const auto whoWasAsked = [&] {
            QFile file(asked);
            const QStringList who = file.open(QIODevice::ReadOnly)
                ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                : QStringList();
            file.remove();
            return who;
        };

        repository.git({u"config"_s, u"core.askPass"_s, theirs});
        GitService configured(sandbox.environment());
        configured.setAskpassProgram(ours);
        await(configured.fetch(repository.path()));
        // Two entries, one for the user name and one for the password, because the server refuses
        // every request.
        QCOMPARE(whoWasAsked(), (QStringList{u"theirs"_s, u"theirs"_s}));

        repository.git({u"config"_s, u"--unset"_s, u"core.askPass"_s});
        QProcessEnvironment environment = sandbox.environment();
        environment.insert(u"SSH_ASKPASS"_s, theirs);
        GitService inherited(environment);
        inherited.setAskpassProgram(ours);
        await(inherited.fetch(repository.path()));
        QCOMPARE(whoWasAsked(), (QStringList{u"theirs"_s, u"theirs"_s}));

        // With neither core.askPass nor SSH_ASKPASS set, the program given to the service answers
        // both questions.
        GitService plain(sandbox.environment());
        plain.setAskpassProgram(ours);
        await(plain.fetch(repository.path()));
        QCOMPARE(whoWasAsked(), (QStringList{u"ours"_s, u"ours"_s}));
    }


    // The exact refusal, in the service's words, for a force push over commits the branch never
    // had: empty output and exit code 1.
    static GitResult pullFirst()
    {
        return {u""_s, u"В удалённой ветке есть коммиты, которых у вас не было. Сначала получите их кнопкой Pull."_s, 1};
    }

    // The colleague's commit is on the remote and was never on our branch: no force push replaces
    // it, whether our remote-tracking branch has seen it or not.
    void colleaguesCommitIsNeverReplaced_data()
    {
        QTest::addColumn<bool>("committed"); // ours on the old tip: diverged; none: merely behind
        // fetched: whether our remote-tracking branch already knows the colleague's commit before
        // the push.
        QTest::addColumn<bool>("fetched");
        QTest::newRow("diverged, fetched") << true << true;
        QTest::newRow("diverged, not fetched") << true << false;
        QTest::newRow("behind, fetched") << false << true;
        QTest::newRow("behind, not fetched") << false << false;
    }
    void colleaguesCommitIsNeverReplaced()
    {
        QFETCH(bool, committed);
        QFETCH(bool, fetched);
        Team team;
        GitService service(team.sandbox.environment());
        const QString theirs = team.colleague.commit(u"theirs.txt"_s, "theirs\n");
        team.colleague.git({u"push"_s, u"--quiet"_s});
        if (committed)
            team.mine.commit(u"mine.txt"_s, "mine\n");
        if (fetched)
            team.mine.git({u"fetch"_s, u"--quiet"_s});

        // A plain push fails because the remote has a commit we lack. Both force-push calls then
        // return the same pull-first refusal in all four rows, and the remote keeps the
        // colleague's commit.
        QVERIFY(await(service.push(team.mine.path())).exitCode != 0);
        QCOMPARE(await(service.checkForcePush(team.mine.path())), pullFirst());
        // Even told the remote's exact commit, the force push will not drop one the branch never had.
        QCOMPARE(await(service.forcePushWithLease(team.mine.path(), theirs)), pullFirst());
        QCOMPARE(remoteMain(team.remote), theirs);
    }

    void rollbackIsPublishedOverTheCheckedCommitOnly()
    {
        Team team;
        GitService service(team.sandbox.environment());
        const QString base = team.mine.head();
        const QString dropped = team.mine.commit(u"b.txt"_s, "wrong\n");
        team.mine.git({u"push"_s, u"--quiet"_s});
        team.mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, base});

        // When our branch only rolled back from the remote's tip, checkForcePush returns that tip
        // in standardOutput; that value becomes the lease.
        QCOMPARE(await(service.checkForcePush(team.mine.path())), (GitResult{dropped, u""_s, 0}));
        // The lease on dropped holds, so the remote goes back to base.
        QCOMPARE(await(service.forcePushWithLease(team.mine.path(), dropped)).exitCode, 0);
        QCOMPARE(remoteMain(team.remote), base);

        // Rolled back again; meanwhile a colleague builds on the dropped commit, and our fetch
        // brings it into the remote-tracking branch: the lease still holds to the checked commit.
        const QString droppedAgain = team.mine.commit(u"b.txt"_s, "wrong again\n");
        team.mine.git({u"push"_s, u"--quiet"_s});
        team.mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, base});
        // The check names droppedAgain. The colleague then builds on it, and our fetch moves
        // origin/main forward, yet the lease is still given droppedAgain.
        QCOMPARE(await(service.checkForcePush(team.mine.path())).standardOutput, droppedAgain);
        team.colleague.git({u"pull"_s, u"--quiet"_s});
        const QString theirs = team.colleague.commit(u"c.txt"_s, "theirs\n");
        team.colleague.git({u"push"_s, u"--quiet"_s});
        team.mine.git({u"fetch"_s, u"--quiet"_s});
        const GitResult stale = await(service.forcePushWithLease(team.mine.path(), droppedAgain));
        QVERIFY(stale.exitCode != 0);
        // Git rejects with its stale-info wording because the remote tip is no longer the checked
        // commit. Afterwards the check itself asks for a pull.
        QVERIFY2(stale.message().contains(u"stale info"_s), qPrintable(stale.message()));
        QCOMPARE(remoteMain(team.remote), theirs);
        QCOMPARE(await(service.checkForcePush(team.mine.path())), pullFirst());

        // A branch without upstream whose remote branch it dropped: published, and the upstream set.
        team.mine.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"topic"_s});
        const QString topicBase = team.mine.commit(u"t.txt"_s, "1\n");
        team.mine.commit(u"t.txt"_s, "2\n");
        team.mine.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"topic"_s});
        team.mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, topicBase});
        // topic has no upstream, but origin/topic exists from the earlier push. The check
        // succeeds, and the force push with its answer also sets origin/topic as upstream.
        const GitResult topic = await(service.checkForcePush(team.mine.path()));
        QCOMPARE(topic.exitCode, 0);
        QCOMPARE(await(service.forcePushWithLease(team.mine.path(), topic.standardOutput)).exitCode, 0);
        QCOMPARE(team.remote.git({u"rev-parse"_s, u"topic"_s}).trimmed(), topicBase);
        QCOMPARE(team.mine.git({u"rev-parse"_s, u"--abbrev-ref"_s, u"topic@{upstream}"_s}).trimmed(), u"origin/topic"_s);
    }

    void forcePushNeedsGit230()
    {
        Team team;
        const QString base = team.mine.head();
        const QString dropped = team.mine.commit(u"b.txt"_s, "wrong\n");
        team.mine.git({u"push"_s, u"--quiet"_s});
        team.mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, base});
        // Writes a git wrapper that prints the given version for --version and runs the real git
        // for anything else.
        const auto gitSaying = [&](const QString &version) {
            return team.sandbox.writeScript(u"old/git"_s, u"[ \"$1\" = --version ] && { echo '%1'; exit 0; }\nexec '%2' \"$@\""_s
                                                             .arg(version, TestSandbox::realGit()));
        };

        GitService old(team.sandbox.environment());
        old.gitExecutable = gitSaying(u"git version 2.29.2"_s);
        // The refusal asks for Git 2.30 or newer. Version 2.29.2 gets it from both calls, and the
        // remote keeps dropped.
        const GitResult refused{u""_s, u"Для безопасной принудительной отправки нужен Git 2.30 или новее. Обновите Git."_s, 1};
        QCOMPARE(await(old.checkForcePush(team.mine.path())), refused);
        QCOMPARE(await(old.forcePushWithLease(team.mine.path(), dropped)), refused);
        QCOMPARE(remoteMain(team.remote), dropped);

        GitService recent(team.sandbox.environment());
        // A version with a trailing platform suffix still counts as 2.30.
        recent.gitExecutable = gitSaying(u"git version 2.30.0.windows.1"_s);
        QCOMPARE(await(recent.checkForcePush(team.mine.path())).exitCode, 0);
    }

    void firstPushSetsUpstream()
    {
        Team team;
        GitService service(team.sandbox.environment());
        team.mine.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"topic"_s});
        const QString work = team.mine.commit(u"t.txt"_s, "t\n");

        // topic has no upstream yet; the push publishes it to origin and sets origin/topic as its
        // upstream.
        QCOMPARE(await(service.push(team.mine.path())).exitCode, 0);
        QCOMPARE(team.remote.git({u"rev-parse"_s, u"topic"_s}).trimmed(), work);
        QCOMPARE(team.mine.git({u"rev-parse"_s, u"--abbrev-ref"_s, u"topic@{upstream}"_s}).trimmed(), u"origin/topic"_s);

        // With an upstream, a plain push.
        const QString more = team.mine.commit(u"t.txt"_s, "t2\n");
        QCOMPARE(await(service.push(team.mine.path())).exitCode, 0);
        QCOMPARE(team.remote.git({u"rev-parse"_s, u"topic"_s}).trimmed(), more);
    }

    void upstreamDiscovery()
    {
        TestSandbox sandbox;
        const TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        GitService service(sandbox.environment());

        // Two remotes, neither called origin, nothing configured: refused, in push's and in the lease's words.
        repository.git({u"remote"_s, u"add"_s, u"first"_s, remote.path()});
        repository.git({u"remote"_s, u"add"_s, u"second"_s, remote.path()});
        QCOMPARE(await(service.push(repository.path())),
                 (GitResult{u""_s,
                            u"У этой ветки нет upstream. Добавьте удалённый репозиторий origin или настройте upstream вручную."_s,
                            1}));
        const GitResult noRemote{u""_s, u"Для безопасной принудительной отправки настройте upstream или remote origin."_s, 1};
        QCOMPARE(await(service.checkForcePush(repository.path())), noRemote);
        QCOMPARE(await(service.forcePushWithLease(repository.path(), QString())), noRemote);

        // The only remote is used whatever its name.
        repository.git({u"remote"_s, u"remove"_s, u"first"_s});
        repository.git({u"remote"_s, u"rename"_s, u"second"_s, u"upstream"_s});
        QCOMPARE(await(service.push(repository.path())).exitCode, 0);
        // The push records the remote it used in branch.main.remote.
        QCOMPARE(repository.git({u"config"_s, u"branch.main.remote"_s}).trimmed(), u"upstream"_s);

        // A configured remote that no longer exists is used as named, and git's failure comes back.
        repository.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"lost"_s});
        repository.git({u"config"_s, u"branch.lost.remote"_s, u"gone"_s});
        const GitResult lost = await(service.push(repository.path()));
        QVERIFY(lost.exitCode != 0);
        QVERIFY2(lost.message().contains(u"gone"_s), qPrintable(lost.message()));

        // With HEAD detached, the push is refused with the switch-to-a-local-branch sentence.
        repository.git({u"checkout"_s, u"--quiet"_s, u"--detach"_s});
        QCOMPARE(await(service.push(repository.path())),
                 (GitResult{u""_s, u"Нельзя отправить изменения: сначала переключитесь на локальную ветку."_s, 1}));
    }

    void pullOnlyFastForwardsAndFetchPrunes()
    {
        Team team;
        GitService service(team.sandbox.environment());
        // A second remote branch, created so that a later fetch has something to prune.
        team.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main:doomed"_s});
        const QString theirs = team.colleague.commit(u"theirs.txt"_s, "theirs\n");
        team.colleague.git({u"push"_s, u"--quiet"_s});

        QCOMPARE(await(service.fetch(team.mine.path())).exitCode, 0);
        QVERIFY(team.mine.tryGit({u"rev-parse"_s, u"origin/doomed"_s}).exitCode == 0);
        // Pull fast-forwards main to the colleague's commit.
        QCOMPARE(await(service.pull(team.mine.path())).exitCode, 0);
        QCOMPARE(team.mine.head(), theirs);

        team.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"--delete"_s, u"doomed"_s});
        // After the branch is deleted on the remote, the service's fetch removes origin/doomed, so
        // rev-parse no longer finds it.
        QCOMPARE(await(service.fetch(team.mine.path())).exitCode, 0);
        QVERIFY(team.mine.tryGit({u"rev-parse"_s, u"origin/doomed"_s}).exitCode != 0);

        // Diverged: the pull refuses and leaves our branch where it was.
        team.colleague.commit(u"theirs.txt"_s, "again\n");
        team.colleague.git({u"push"_s, u"--quiet"_s});
        const QString mine = team.mine.commit(u"mine.txt"_s, "mine\n");
        const GitResult pull = await(service.pull(team.mine.path()));
        QVERIFY(pull.exitCode != 0);
        QVERIFY(!pull.message().isEmpty());
        QCOMPARE(team.mine.head(), mine);
    }

    // A pull with nowhere to take the branch from refuses in words, and leaves the branch as it was;
    // above all when the upstream is gone from the remote, where a fast-forward to what was fetched
    // would say "Already up to date".
    void pullWithoutAnUpstreamRefuses()
    {
        Team team;
        GitService service(team.sandbox.environment());
        // The branch gone is created on the remote and tracked by ours, then deleted there while
        // our remote-tracking ref still points at it.
        team.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main:gone"_s});
        team.mine.git({u"fetch"_s, u"--quiet"_s});
        team.mine.git({u"switch"_s, u"--quiet"_s, u"--track"_s, u"origin/gone"_s});
        team.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"--delete"_s, u"gone"_s});
        const QString head = team.mine.head();
        QCOMPARE(await(service.pull(team.mine.path())),
                 GitResult::refusal(u"Ветки upstream больше нет в удалённом репозитории. Настройте upstream вручную."_s));
        QCOMPARE(team.mine.head(), head);

        // lonely starts from the current tip without any tracking configuration, which gives the
        // second refusal.
        team.mine.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"lonely"_s});
        QCOMPARE(await(service.pull(team.mine.path())),
                 GitResult::refusal(
                     u"У этой ветки нет upstream, и получать изменения неоткуда. Настройте upstream вручную."_s));

        // Detached HEAD gives a third refusal, and the branch tip is still untouched.
        team.mine.git({u"switch"_s, u"--quiet"_s, u"--detach"_s});
        QCOMPARE(await(service.pull(team.mine.path())),
                 GitResult::refusal(u"Нельзя получить изменения: сначала переключитесь на локальную ветку."_s));
        QCOMPARE(team.mine.head(), head);
    }

    void cloneTargets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("target");
        // Trace: the trailing slash is dropped, then the lowercase .git suffix, leaving app; the
        // parent's trailing backslash is not doubled.
        QTest::newRow("trailing slash and .git") << u"https://host/team/app.git/"_s << u"D:\\src\\"_s << QChar(u'\\')
                                                 << u"D:\\src\\app"_s;
        QTest::newRow("scp-like") << u"git@host:team/app.git"_s << u"D:\\src"_s << QChar(u'\\') << u"D:\\src\\app"_s;
        QTest::newRow("scp-like without folder") << u"git@host:app.git"_s << u"D:\\src"_s << QChar(u'\\')
                                                 << u"D:\\src\\app"_s;
        // Nothing usable is left in the address, so the folder name falls back to repository.
        QTest::newRow("only slashes") << u"///"_s << u"D:\\src"_s << QChar(u'\\') << u"D:\\src\\repository"_s;
        // The capital .GIT is kept, so only the lowercase suffix is stripped.
        QTest::newRow(".GIT kept") << u"https://host/APP.GIT"_s << u"D:\\src"_s << QChar(u'\\') << u"D:\\src\\APP.GIT"_s;
        // Surrounding spaces are trimmed while the inner space stays, and the parent's doubled
        // slash joins as one separator.
        QTest::newRow("spaces trimmed, posix parent")
            << u"  https://host/team/My App  "_s << u"/home/ann/src//"_s << QChar(u'/') << u"/home/ann/src/My App"_s;
    }
    void cloneTargets()
    {
        QFETCH(QString, address);
        QFETCH(QString, parent);
        QFETCH(QChar, separator);
        QTEST(GitService::cloneTargetPath(address, parent, separator), "target");
    }

    void cloneRealRemote()
    {
        Team team;
        GitService service(team.sandbox.environment());
        const QString parent = team.sandbox.makeFolder(u"projects"_s);

        // The clone lands in a folder named after the remote without .git, under the parent.
        QCOMPARE(await(service.clone(team.remote.path(), parent)).exitCode, 0);
        QVERIFY(QFile::exists(parent + u"/remote/a.txt"_s));

        // Git refuses an existing non-empty target and nothing in it is touched.
        const GitResult again = await(service.clone(team.remote.path(), parent));
        QVERIFY(again.exitCode != 0);
        QVERIFY(again.message().contains(u"already exists"_s));
        QVERIFY(QFile::exists(parent + u"/remote/a.txt"_s));

        // An address that looks like an option stays an address.
        const GitResult hyphen = await(service.clone(u"--upload-pack=touch hacked"_s, parent));
        QVERIFY(hyphen.exitCode != 0);
        QVERIFY(!QFile::exists(parent + u"/hacked"_s));
        QVERIFY(!QFile::exists(team.sandbox.pathFor(u"hacked"_s)));
    }

    void progressReports_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("newest"); // per chunk: "phase percent", empty for none
        QTest::addColumn<QString>("messages");
        // Trace: the first chunk cuts a line mid-word, so only 4% is complete. The second chunk
        // finishes that line at 45%. The third ends receiving with done and reports Resolving
        // deltas at 50%. Only the Cloning line remains as a message.
        QTest::newRow("carriage returns, cut mid-line")
            << QByteArrayList{"Cloning into 'x'...\nReceiving objects:   4% (4/100)\rReceiving obj", "ects:  45% (45/100), 1.2 MiB | 3 MiB/s\r",
                              "Receiving objects: 100% (100/100), done.\nResolving deltas:  50% (1/2)\r"}
            << QStringList{u"Receiving objects 4"_s, u"Receiving objects 45"_s, u"Resolving deltas 50"_s}
            << u"Cloning into 'x'..."_s;
        // -1 is the percent when a phase line has only a count. The remote prefix and trailing
        // spaces are not part of the phase name.
        QTest::newRow("phases without a percentage")
            << QByteArrayList{"remote: Enumerating objects: 5, done.        \n", "remote: Counting objects:  20% (1/5)\r",
                              "Writing objects: 3\r", "Counting objects: 1234, done.\n"}
            << QStringList{u"Enumerating objects -1"_s, u"Counting objects 20"_s, u"Writing objects -1"_s,
                           u"Counting objects -1"_s}
            << u""_s;
        // Delta compression and Total lines, local or remote, are dropped from the messages; the
        // push summary after them stays.
        QTest::newRow("summaries said only with progress are not messages")
            << QByteArrayList{"Delta compression using up to 2 threads\nTotal 3 (delta 0), reused 0 (delta 0), pack-reused 0\n",
                              "remote: Total 5 (delta 0), reused 0 (delta 0), pack-reused 0        \nTo /srv/r.git\n"
                              "   1b95362..8806e8f  main -> main\n"}
            << QStringList{u""_s, u""_s} << u"To /srv/r.git\n   1b95362..8806e8f  main -> main"_s;
        // A hook line that merely begins with "Total:" is kept, unlike git's own Total summary.
        QTest::newRow("a hook's remote words stay")
            << QByteArrayList{"remote: Create a pull request for 'x' by visiting:\nremote: Total: see above\n"}
            << QStringList{u""_s} << u"remote: Create a pull request for 'x' by visiting:\nremote: Total: see above"_s;
        // Phase names in git's local language are read too; a fatal line is not progress and is
        // kept as a message.
        QTest::newRow("git's own language, errors kept")
            << QByteArrayList{"Получение объектов:  7% (7/100)\r", "fatal: the remote end hung up\n"}
            << QStringList{u"Получение объектов 7"_s, u""_s} << u"fatal: the remote end hung up"_s;
        // Neither line counts as progress: 400% exceeds 100, and the error line is not a phase.
        // Both stay as messages.
        QTest::newRow("not a percentage") << QByteArrayList{"Receiving objects: 400% (4/1)\rerror: 12% (x)\n"}
                                          << QStringList{u""_s} << u"Receiving objects: 400% (4/1)\nerror: 12% (x)"_s;
    }
    void progressReports()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, newest);
        GitProgressReader reader;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            // feed returns the newest progress parsed up to that chunk, if any, printed as phase
            // and percent to match the row.
            const std::optional<GitProgress> progress = reader.feed(chunks[i]);
            QCOMPARE(progress ? u"%1 %2"_s.arg(progress->phase).arg(progress->percent) : QString(), newest[i]);
        }
        // Every row ends on a line break, so finish has no report left over.
        QVERIFY(!reader.finish());
        QTEST(reader.messages(), "messages");
    }

    // A local clone over git's own protocol of a history big enough to report progress.
    void cloneReportsProgress()
    {
        TestSandbox sandbox;
        const QString source = sandbox.makeFolder(u"big.git"_s);
        // A bare source repository, filled below through git fast-import.
        runCommand(sandbox.environment(), source, TestSandbox::realGit(), {u"init"_s, u"--bare"_s, u"--quiet"_s});
        QByteArray stream;
        // 3000 commits, each rewriting one of 50 files (f0 to f49), give the clone enough objects
        // to report progress. Committer times rise by one second per commit.
        for (int i = 1; i <= 3000; ++i) {
            const QByteArray content = "line " + QByteArray::number(i) + "\n";
            stream += "commit refs/heads/main\ncommitter A <a@b> " + QByteArray::number(1700000000 + i) + " +0000\ndata 2\nc\n";
            stream += "M 644 inline f" + QByteArray::number(i % 50) + ".txt\ndata " + QByteArray::number(content.size())
                + "\n" + content + "\n";
        }
        QFile file(sandbox.pathFor(u"stream"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stream) == stream.size());
        file.close();
        // sh runs fast-import with the real git passed as $0 and the stream read from the sandbox
        // folder above the source.
        const CommandOutput imported = runCommand(sandbox.environment(), source, u"sh"_s,
                                                  {u"-c"_s, u"\"$0\" fast-import --quiet < ../stream"_s, TestSandbox::realGit()});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.standardError));

        GitService service(sandbox.environment());
        const QString parent = sandbox.makeFolder(u"projects"_s);
        QList<GitProgress> reports;
        QObject owner;
        // The clone lands in projects/big, with .git dropped from the name. owner ties the run's
        // lifetime to a QObject; the next test cancels a clone by destroying its owner.
        const GitResult result = await(service.cloneWithProgress(u"file://"_s + source, parent,
                                                     [&](const GitProgress &progress) { reports.append(progress); }, &owner));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(QFile::exists(parent + u"/big/f1.txt"_s));
        // Reports came while git ran, not only at its end.
        const auto midway = std::find_if(reports.begin(), reports.end(), [](const GitProgress &progress) {
            return progress.percent >= 0 && progress.percent < 100;
        });
        QVERIFY2(midway != reports.end(), qPrintable(u"%1 reports"_s.arg(reports.size())));
        // The message has git's words without a single progress report.
        QVERIFY(!result.standardError.contains(u'%'));
    }

    // A transport that never answers: git waits for it until the clone is cancelled.
    void cancelledCloneLeavesNothing()
    {
        TestSandbox sandbox;
        // git-remote-slow on PATH handles slow:: addresses. It records its own pid, starts a
        // ten-minute sleep, records that pid too and waits.
        sandbox.writeScript(u"stub/git-remote-slow"_s, u"echo $$ > \"$PIDS/helper\"\nsleep 600 &\necho $! > \"$PIDS/sleeper\"\nwait"_s);
        QProcessEnvironment environment = sandbox.environment();
        environment.insert(u"PIDS"_s, sandbox.makeFolder(u"pids"_s));
        environment.insert(u"PATH"_s, sandbox.pathFor(u"stub"_s) + u':' + environment.value(u"PATH"_s));
        GitService service(environment);
        const QString parent = sandbox.makeFolder(u"projects"_s);
        // projects/kept exists and is empty, so the second address targets a folder that must
        // survive the cancel.
        const QString existing = sandbox.makeFolder(u"projects/kept"_s);

        // slow::made targets a new folder, slow::kept the existing one.
        for (const QString &address : {u"slow::made"_s, u"slow::kept"_s}) {
            QFile::remove(sandbox.pathFor(u"pids/helper"_s));
            QFile::remove(sandbox.pathFor(u"pids/sleeper"_s));
            auto owner = std::make_unique<QObject>();
            auto clone = service.cloneWithProgress(address, parent, {}, owner.get());
            // Waits until the helper has started its sleep; by then git has made the target's
            // .git.
            QTRY_VERIFY(QFile::exists(sandbox.pathFor(u"pids/sleeper"_s)));
            const QString target = GitService::cloneTargetPath(address, parent);
            QVERIFY(QFileInfo::exists(target + u"/.git"_s));
            // Destroying the owner cancels the clone, and the result carries cancelledExitCode.
            owner.reset();
            const GitResult result = await(std::move(clone));
            QCOMPARE(result.exitCode, GitService::cancelledExitCode);
            // Both the helper and its sleeping child must be gone, so the cancel reaches beyond
            // git's own process.
            for (const char *name : {"pids/helper", "pids/sleeper"}) {
                QFile pid(sandbox.pathFor(QString::fromLatin1(name)));
                QVERIFY(pid.open(QIODevice::ReadOnly));
                QTRY_VERIFY(!processAlive(pid.readAll().trimmed().toLongLong()));
            }
            // A folder that existed before is left in place and emptied; a folder the clone made
            // is removed.
            if (target == existing) {
                QVERIFY(QFileInfo(existing).isDir());
                QVERIFY(QDir(existing).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
            } else {
                QVERIFY(!QFileInfo::exists(target));
            }
        }
    }

    void sshHosts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: none
        QTest::newRow("scp-like") << u"git@github.com:team/app.git"_s << u"github.com"_s;
        QTest::newRow("scp-like without user") << u"example.org:repo"_s << u"example.org"_s;
        QTest::newRow("ssh with user and port") << u"ssh://git@gitlab.example:2222/team/app.git"_s
                                                << u"gitlab.example"_s;
        QTest::newRow("git+ssh, any case") << u"GIT+SSH://host.example/x"_s << u"host.example"_s;
        // Other schemes and plain paths have no ssh host, and neither does an ssh address with an
        // empty host.
        QTest::newRow("https") << u"https://github.com/team/app.git"_s << u""_s;
        QTest::newRow("git protocol") << u"git://host/app"_s << u""_s;
        QTest::newRow("file") << u"file:///srv/app.git"_s << u""_s;
        QTest::newRow("local path") << u"/srv/git/app.git"_s << u""_s;
        QTest::newRow("ssh without host") << u"ssh:///path"_s << u""_s;
    }
    void sshHosts()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        // sshHost returns an optional; value_or turns "none" into the empty string the rows use.
        QCOMPARE(GitService::sshHost(address).value_or(QString()), host);
    }

    void sshCheckUsesTheFirstSshRemote()
    {
        Team team;
        // An ssh stand-in that answers as ssh does: it runs the remote command here.
        team.sandbox.writeScript(u"bin/ssh"_s,
                                 u"echo \"$@\" > \"$(dirname \"$0\")/ssh-arguments\"\n"
                                 "for last; do :; done\n"
                                 "exec sh -c \"$last\""_s);
        QProcessEnvironment environment = team.sandbox.environment();
        // bin goes first on PATH, so the ssh that git and the check start is this script.
        environment.insert(u"PATH"_s, team.sandbox.pathFor(u"bin"_s) + u":"_s + environment.value(u"PATH"_s));
        GitService service(environment);

        // origin gets an https address, so the check has to skip it and use ssh-remote instead.
        team.mine.git({u"remote"_s, u"set-url"_s, u"origin"_s, u"https://example.invalid/app.git"_s});
        team.mine.git({u"remote"_s, u"add"_s, u"ssh-remote"_s, u"ssh://tess@git.example"_s + team.remote.path()});

        const std::optional<GitSshCheck> check = await(service.checkSshRemote(team.mine.path()));
        QVERIFY(check);
        QCOMPARE(check->remote, u"ssh-remote"_s);
        QCOMPARE(check->host, u"git.example"_s);
        QCOMPARE(check->result.exitCode, 0);
        // The script ran the remote command locally, which listed the bare remote's refs.
        QVERIFY(check->result.standardOutput.contains(u"refs/heads/main"_s));
        QFile arguments(team.sandbox.pathFor(u"bin/ssh-arguments"_s));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The check passes batch mode, an eight-second connect timeout and a single connection
        // attempt, so ssh does not stop to prompt.
        QVERIFY(arguments.readAll().startsWith("-o BatchMode=yes -o ConnectTimeout=8 -o ConnectionAttempts=1"));

        // ssh now fails as it would for a rejected key; the check still returns a result, with
        // ssh's words in the message.
        team.sandbox.writeScript(u"bin/ssh"_s, u"echo 'git@git.example: Permission denied (publickey).' >&2; exit 255"_s);
        const std::optional<GitSshCheck> denied = await(service.checkSshRemote(team.mine.path()));
        QVERIFY(denied);
        QVERIFY(denied->result.exitCode != 0);
        QVERIFY(denied->result.message().contains(u"Permission denied (publickey)."_s));

        team.mine.git({u"remote"_s, u"remove"_s, u"ssh-remote"_s});
        // With no ssh remote left, the check returns nothing.
        QVERIFY(!await(service.checkSshRemote(team.mine.path())));
    }

    void sshCheckTimeOutLeavesNothingRunning()
    {
        Team team;
        // It prints something first, then its own child holds the pipes open while it waits.
        team.sandbox.writeScript(u"bin/ssh"_s,
                                 u"dir=$(dirname \"$0\")\n"
                                 "echo $$ > \"$dir/ssh.pid\"\n"
                                 "echo 'partial output' >&2\n"
                                 "sleep 60 &\n"
                                 "echo $! > \"$dir/sleep.pid\"\n"
                                 "wait"_s);
        QProcessEnvironment environment = team.sandbox.environment();
        environment.insert(u"PATH"_s, team.sandbox.pathFor(u"bin"_s) + u":"_s + environment.value(u"PATH"_s));
        GitService service(environment);
        // The 700 ms limit ends the check long before the script's sixty-second sleep.
        service.setSshCheckTimeout(std::chrono::milliseconds(700));
        team.mine.git({u"remote"_s, u"set-url"_s, u"origin"_s, u"git@git.example:team/app.git"_s});

        QElapsedTimer elapsed;
        elapsed.start();
        const std::optional<GitSshCheck> check = await(service.checkSshRemote(team.mine.path()));
        // Ten seconds bounds the whole wait, so the check cannot have waited for the sleep.
        QVERIFY(elapsed.elapsed() < 10000);
        QVERIFY(check);
        // Exit code 124 with the service's time-limit sentence as the only error text; the partial
        // output the script printed is not kept.
        QCOMPARE(check->result, (GitResult{u""_s, u"Проверка SSH превысила лимит времени в 12 секунд."_s, 124}));

        // The script and its background sleep, which held the pipes open, must both be gone within
        // three seconds.
        for (const QString &name : {u"ssh.pid"_s, u"sleep.pid"_s}) {
            QFile file(team.sandbox.pathFor(u"bin/"_s + name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const qint64 pid = file.readAll().trimmed().toLongLong();
            QVERIFY(pid > 0);
            QTRY_VERIFY2_WITH_TIMEOUT(!processAlive(pid), qPrintable(name + u" still runs"_s), 3000);
        }
    }
};

// Generates main(), which runs the test class under QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(RemotesTest)
#include "tst_remotes.moc"
