#include "app/TarnwickAppState.h"
#include "app/history/HistoryController.h"
#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/ProjectSearchDialog.h"
#include "dialogs/WidgetDialogHost.h"
#include "search/HostingSearchService.h"
#include "views/TarnwickApp.h"

#include "AppHarness.h"
#include "HttpResponder.h"

#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The window closed while a long operation runs, as a person closes it: no state change or dialog
// follows, git's runs that belong to the window end with their children, and nothing is written
// at shutdown. Under the sanitizers this also shows that no waiting coroutine outlives what it
// uses or is left unfinished.
class ClosingTest : public QObject
{
    Q_OBJECT

    struct Harness : AppHarness {
        WidgetDialogHost host;
        std::unique_ptr<TarnwickApp> window;
        QString pids = sandbox.makeFolder(u"pids"_s);

        Harness() { environment.insert(u"PIDS"_s, pids); }

        // Opened on `folder`, with the real dialog layer or the scripted one.
        TarnwickApp &open(const QString &folder, bool realDialogs)
        {
            window = std::make_unique<TarnwickApp>(system, realDialogs ? static_cast<DialogHost &>(host) : dialogs,
                                                   environment);
            if (realDialogs)
                host.attach(window.get(), [this]() -> const Theme & { return window->theme(); });
            window->show();
            window->state().requestOpen(folder);
            const bool opened = QTest::qWaitFor([this] {
                return window->state().snapshot() && !window->state().busy();
            });
            if (!opened)
                qWarning("the repository did not open: %s", qPrintable(window->state().status()));
            return *window;
        }

        void close()
        {
            window->close();
            window.reset();
        }

        qint64 pid(const char *name) const { return pidIn(pids + u'/' + QLatin1String(name)); }
    };

private Q_SLOTS:
    // The push is git's own to finish: it is not cut off half-way, and nothing follows it here.
    void duringPush()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const QString local = mine.commit(u"b.txt"_s, "b\n");
        remote.writeHook(u"pre-receive"_s, u"echo $$ > \"$PIDS/hook\"\nsleep 1"_s);
        TarnwickApp &window = h.open(mine.path(), false);
        const QByteArray settings = h.readSettings();

        window.state().sync().push();
        QTRY_VERIFY(h.pid("hook") > 0);
        h.close();
        QTRY_COMPARE(remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), local);
        QVERIFY(QTest::qWaitFor([] { return tarnwick::detail::activeRuns() == 0; }));
        QVERIFY(h.dialogs.forcePushQuestions.isEmpty());
        QCOMPARE(h.readSettings(), settings);
    }

    // A clone in the middle: git and its transport end, and the half-made folder goes.
    void duringClone()
    {
        Harness h;
        h.sandbox.writeScript(u"stub/git-remote-slow"_s,
                              u"echo $$ > \"$PIDS/helper\"\nsleep 600 &\necho $! > \"$PIDS/sleeper\"\nwait"_s);
        h.prependPath(h.sandbox.pathFor(u"stub"_s));
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        const QString parent = h.sandbox.makeFolder(u"projects"_s);
        TarnwickApp &window = h.open(repository.path(), false);
        const QByteArray settings = h.readSettings();

        h.dialogs.cloneAnswers = {CloneTarget{u"slow::made"_s, parent}};
        window.state().cloning().showCloneDialog(&window);
        QTRY_VERIFY(h.pid("sleeper") > 0);
        QVERIFY(QFileInfo::exists(parent + u"/made/.git"_s));
        const qint64 helper = h.pid("helper");
        const qint64 sleeper = h.pid("sleeper");
        h.close();
        QTRY_VERIFY(!processAlive(helper) && !processAlive(sleeper));
        QTRY_VERIFY(!QFileInfo::exists(parent + u"/made"_s));
        QCOMPARE(h.readSettings(), settings);
    }

    // The history dialog goes with the window; its git log ends with it.
    void duringHistoryLoad()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // Only the history's own log (its first option is the date format) waits.
        h.sandbox.writeScript(u"slow/git"_s, uR"(if [ "$5" = log ] && [ "$6" = --date=iso-strict ]; then
  echo $$ > "$PIDS/log"
  sleep 600 &
  echo $! > "$PIDS/sleeper"
  wait
fi
exec '%1' "$@")"_s.arg(TestSandbox::realGit()));
        h.prependPath(h.sandbox.pathFor(u"slow"_s));
        TarnwickApp &window = h.open(repository.path(), true);

        window.state().history().showHistoryDialog(&window, window.state().snapshot());
        QTRY_VERIFY(h.pid("sleeper") > 0);
        QVERIFY(window.findChild<CommitHistoryDialog *>());
        const qint64 log = h.pid("log");
        const qint64 sleeper = h.pid("sleeper");
        h.close();
        QTRY_VERIFY(!processAlive(log) && !processAlive(sleeper));
    }

    // A search waiting for a server that does not answer: the request is abandoned, nothing is
    // cached or written.
    void duringSearch()
    {
        Harness h;
        HttpResponder server;
        server.answer = [](const QByteArray &) { return HttpAnswer{200, {}, {}, true}; };
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickApp &window = h.open(repository.path(), true);
        window.state().cloning().hostingSearch().setEndpoints(
            HostingEndpoints{QUrl(server.root() + u"/gh"_s), QUrl(server.root() + u"/gl"_s)});

        window.state().cloning().showProjectSearchDialog(&window);
        ProjectSearchDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<ProjectSearchDialog *>()) && dialog->isVisible());
        auto *query = dialog->findChild<QLineEdit *>(u"searchQuery"_s);
        QTest::keyClicks(query, u"kit"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QTRY_VERIFY(!server.targets.isEmpty());
        const QString cache = window.state().cloning().hostingSearch().cacheFile();
        h.close();
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(cache));
    }
};

QTEST_MAIN(ClosingTest)
#include "tst_closing.moc"
