#include "AppHarness.h"

#include <QProcess>
#include <QtTest>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Real starts of the program and of its askpass helper, as a desktop and git start them.
class LaunchTest : public QObject
{
    Q_OBJECT

    static QProcessEnvironment offscreen(const AppHarness &h)
    {
        QProcessEnvironment environment = h.environment;
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // The running Tarnwick names each folder handed to it.
        environment.insert(u"QT_LOGGING_RULES"_s, u"tarnwick.instance.info=true"_s);
        return environment;
    }

    static QString askpassHelper()
    {
        return QFileInfo(QStringLiteral(TARNWICK_EXECUTABLE)).absolutePath() + u"/tarnwick-askpass"_s;
    }

private Q_SLOTS:
    // Eight starts at once, each with a folder: one window runs and every other start hands its
    // folder to it and ends.
    void eightStartsAtOnceEndInOneWindow()
    {
        AppHarness h;
        const QProcessEnvironment environment = offscreen(h);
        std::vector<std::unique_ptr<QProcess>> starts;
        QStringList folders;
        for (int i = 0; i < 8; ++i) {
            folders << h.sandbox.makeFolder(u"folder%1"_s.arg(i));
            auto start = std::make_unique<QProcess>();
            start->setProcessEnvironment(environment);
            starts.push_back(std::move(start));
        }
        for (int i = 0; i < 8; ++i)
            starts[i]->start(QStringLiteral(TARNWICK_EXECUTABLE), {folders[i]});

        QProcess *running = nullptr;
        QDeadlineTimer deadline(std::chrono::seconds(60));
        int ended = 0;
        while (ended < 7 && !deadline.hasExpired()) {
            ended = 0;
            for (const auto &start : starts)
                ended += start->state() == QProcess::NotRunning ? 1 : 0;
            QTest::qWait(100);
        }
        QCOMPARE(ended, 7);
        QTest::qWait(300); // a second window would still be starting
        QStringList handedOver;
        for (int i = 0; i < 8; ++i) {
            if (starts[i]->state() != QProcess::NotRunning) {
                QVERIFY2(!running, "two Tarnwick windows are running");
                running = starts[i].get();
                continue;
            }
            QCOMPARE(starts[i]->exitStatus(), QProcess::NormalExit);
            QCOMPARE(starts[i]->exitCode(), 0);
            handedOver << folders[i];
        }
        QVERIFY(running);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QString log = QString::fromUtf8(running->readAllStandardError());
                for (const QString &line : log.split(u'\n')) {
                    if (const qsizetype at = line.indexOf(u"handed over: "_s); at >= 0)
                        handedOver.removeAll(line.mid(at + 13).trimmed());
                }
                return handedOver.isEmpty();
            }(),
            20000);
        running->terminate();
        QVERIFY(running->waitForFinished(20000));
    }

    // A lock left by a Tarnwick that crashed (its process is gone), with its socket file: the next
    // start takes over and listens.
    void leftoversOfACrashAreTakenOver()
    {
        AppHarness h;
        const QString folder = h.sandbox.makeFolder(u"home/.tarnwick"_s);
        QFile lock(folder + u"/instance.lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999\nTarnwick\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        QFile socket(folder + u"/instance"_s);
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        QProcess first;
        first.setProcessEnvironment(offscreen(h));
        first.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        // The first start has taken the lock over: it names itself in it.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile taken(folder + u"/instance.lock"_s);
                return taken.open(QIODevice::ReadOnly)
                    && taken.readLine().trimmed() == QByteArray::number(first.processId());
            }(),
            30000);
        QProcess second;
        second.setProcessEnvironment(offscreen(h));
        second.start(QStringLiteral(TARNWICK_EXECUTABLE), {h.sandbox.path()});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    // No application folder can be made (HOME is a file): Tarnwick runs alone, and no socket is
    // made anywhere else (the name once fell back to "/instance").
    void withoutAnApplicationFolder()
    {
        AppHarness h;
        const QString home = h.sandbox.pathFor(u"home-file"_s);
        QFile file(home);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcessEnvironment environment = offscreen(h);
        environment.insert(u"HOME"_s, home);
        const bool rootSocketBefore = QFileInfo::exists(u"/instance"_s);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(!program.waitForFinished(2000));
        QCOMPARE(QFileInfo::exists(u"/instance"_s), rootSocketBefore);
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
    }

    // The program is never mistaken for the askpass helper: a variable inherited from a git run
    // (a hook that starts Tarnwick) opens the folder as usual. The helper answers only a question.
    void askpassOnlyInTheHelper()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        QProcessEnvironment environment = offscreen(h);
        environment.insert(u"TARNWICK_ASKPASS"_s, u"ru"_s);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNWICK_EXECUTABLE), {repository.path()});
        QTRY_VERIFY_WITH_TIMEOUT(h.readSettings().contains(repository.path().toUtf8()), 20000);
        program.terminate();
        QVERIFY(program.waitForFinished(20000));

        QVERIFY(QFileInfo(askpassHelper()).isExecutable());
        const QList<std::pair<QStringList, bool>> refused{
            {{repository.path()}, true}, {{u"--help"_s}, true}, {{}, true}, {{u"Password: "_s}, false}};
        for (const auto &[arguments, withVariable] : refused) {
            QProcess helper;
            helper.setProcessEnvironment(withVariable ? environment : offscreen(h));
            helper.start(askpassHelper(), arguments);
            QVERIFY(helper.waitForFinished(20000));
            QCOMPARE(helper.exitCode(), 2);
            QCOMPARE(helper.readAllStandardOutput(), QByteArray());
        }
        // A question, asked as git asks it: the dialog waits for the user.
        QProcess question;
        question.setProcessEnvironment(environment);
        question.start(askpassHelper(), {u"Password for 'https://ann@example.org': "_s});
        QVERIFY(question.waitForStarted());
        QVERIFY(!question.waitForFinished(1500));
        question.kill();
        question.waitForFinished();
    }
};

QTEST_MAIN(LaunchTest)
#include "tst_launch.moc"
