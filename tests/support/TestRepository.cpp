/*
 * Builds git repositories in a private temporary folder and runs the real git in them for tests.
 * TestSandbox owns the folder, writes a home-folder git configuration once, and hands out an
 * environment stripped of the machine's git variables. Every TestRepository keeps a pointer to its
 * sandbox and runs each git command through tryGit, which stamps a fresh fixed author and
 * committer date and then calls runCommand, so the sandbox must outlive its repositories.
 * Factories build common starting histories from create, clone and commit; the last two functions
 * inspect processes that test scripts start.
 */
#include "TestRepository.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>
#include <QStandardPaths>
#include <atomic>

namespace tarnwick::test {
namespace {

// Every commit gets its own fixed instant, one minute after the one before.
std::atomic<int> commitClock{0};

// Each call takes the next tick of the shared counter and returns an instant that many minutes
// after a fixed base, in ISO form with a +03:00 offset (3 * 3600 = 10800 seconds); the third call,
// with the counter at 2, yields the base plus 120 seconds.
QString nextCommitDate()
{
    // A fixed offset zone instead of the local one keeps the produced text the same on every
    // machine.
    const QDateTime base(QDate(2024, 5, 1), QTime(12, 0), QTimeZone(3 * 3600));
    return base.addSecs(60 * commitClock++).toString(Qt::ISODate);
}

} // namespace

// Blocks until the program ends and returns both streams decoded as UTF-8; a crash is reported as
// exit code -1, so callers that test for 0 treat it as a failure.
CommandOutput runCommand(const QProcessEnvironment &environment, const QString &workingFolder,
                         const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    // With no input attached, a program that tries to prompt reads end of file instead of waiting
    // on the test's own console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Two minutes; waitForFinished also returns false when the process never started, so a program
    // that cannot run ends up in this same error.
    if (!process.waitForFinished(120000))
        throw FixtureError("did not finish: " + (program + u' ' + arguments.join(u' ')).toStdString());
    return {QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()),
            process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

// The sandbox's home folder gets a .gitconfig, so every git run under environment() commits with
// the same identity, starts repositories on main, keeps line endings as written and stays quiet
// when a commit is checked out directly.
TestSandbox::TestSandbox()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        throw FixtureError("cannot create a temporary folder");
    const QString home = makeFolder(QStringLiteral("home"));
    QFile config(home + QStringLiteral("/.gitconfig"));
    if (!config.open(QIODevice::WriteOnly))
        throw FixtureError("cannot write .gitconfig");
    config.write("[user]\n\tname = Tess Tester\n\temail = tess@example.invalid\n"
                 "[init]\n\tdefaultBranch = main\n"
                 "[core]\n\tautocrlf = false\n"
                 "[advice]\n\tdetachedHead = false\n");
}

QString TestSandbox::path() const
{
    // The canonical form resolves symlinks in the temporary folder's location, so one folder
    // always has one spelling when tests compare paths.
    return QDir(m_dir->path()).canonicalPath();
}

QString TestSandbox::pathFor(const QString &relative) const
{
    return path() + u'/' + relative;
}

QProcessEnvironment TestSandbox::environment() const
{
    // Starts from the test program's own environment so PATH and the like still work, then removes
    // every variable beginning with GIT_, which could point git at another repository, index or
    // configuration.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QStringLiteral("GIT_")))
            environment.remove(name);
    }
    const QString home = pathFor(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // With the system file off and HOME and XDG_CONFIG_HOME inside the sandbox, git reads its user
    // settings from the .gitconfig written by the constructor and none from the machine.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // Repositories in the sandbox must never find one of the machine's above them.
    environment.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), QFileInfo(path()).path());
    // A fixed locale keeps git's messages untranslated, so tests can compare their text.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return environment;
}

QString TestSandbox::makeFolder(const QString &relative) const
{
    const QString folder = pathFor(relative);
    // mkpath also succeeds when the folder already exists, so asking twice for the same folder is
    // not an error.
    if (!QDir().mkpath(folder))
        throw FixtureError("cannot create " + folder.toStdString());
    return folder;
}

namespace {

// Creates missing parent folders, writes a /bin/sh script ending in a newline and gives it mode
// 0750 (owner read, write, execute; group read, execute); the path comes back unchanged so callers
// can use it directly.
QString writeShellScript(const QString &file, const QString &body)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile script(file);
    if (!script.open(QIODevice::WriteOnly))
        throw FixtureError("cannot write " + file.toStdString());
    script.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                          | QFile::ExeGroup);
    return file;
}

} // namespace

QString TestSandbox::writeScript(const QString &relative, const QString &body) const
{
    return writeShellScript(pathFor(relative), body);
}

QString TestSandbox::realGit()
{
    // The lookup runs once per test program and its result is kept, even an empty one, so a
    // missing git makes every later call throw as well.
    static const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        throw FixtureError("git is not on PATH");
    return git;
}

// Only a pointer to the sandbox is kept: the sandbox must outlive every repository made from it,
// since each git run asks it for the environment.
TestRepository::TestRepository(const TestSandbox &sandbox, QString path)
    : m_sandbox(&sandbox)
    , m_path(std::move(path))
{
}

TestRepository TestRepository::create(const TestSandbox &sandbox, const QString &relative)
{
    // The folder is created first, then git init runs inside it; the sandbox configuration makes
    // its first branch main.
    TestRepository repository(sandbox, sandbox.makeFolder(relative));
    repository.git({QStringLiteral("init"), QStringLiteral("--quiet")});
    return repository;
}

TestRepository TestRepository::createBare(const TestSandbox &sandbox, const QString &relative)
{
    TestRepository repository(sandbox, sandbox.makeFolder(relative));
    repository.git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare")});
    return repository;
}

TestRepository TestRepository::clone(const TestSandbox &sandbox, const QString &source, const QString &relative)
{
    // Runs in the sandbox root rather than the target, since the target does not exist until git
    // creates it; going through runCommand directly, the clone takes no tick of the commit clock.
    const QString target = sandbox.pathFor(relative);
    const CommandOutput output = runCommand(sandbox.environment(), sandbox.path(), TestSandbox::realGit(),
                                            {QStringLiteral("clone"), QStringLiteral("--quiet"), source, target});
    if (output.exitCode != 0)
        throw FixtureError("git clone failed: " + output.standardError.toStdString());
    return TestRepository(sandbox, target);
}

TestRepository TestRepository::clonePushed(const TestSandbox &sandbox, const TestRepository &remote,
                                           const QString &relative)
{
    // Cloning an empty bare remote leaves a repository on main with no commits; the commit of
    // a.txt gives main something to push, and the push makes the remote's main equal to it.
    TestRepository repository = clone(sandbox, remote.path(), relative);
    repository.commit(QStringLiteral("a.txt"), "a\n");
    repository.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("main")});
    return repository;
}

TestRepository TestRepository::diverged(const TestSandbox &sandbox, const QString &relative)
{
    // Resulting history: a base commit writing "base", a side branch from it writing "side", and
    // main writing "main" on top of base, so each branch replaced the same single line.
    TestRepository repository = create(sandbox, relative);
    repository.commit(QStringLiteral("a.txt"), "base\n");
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
    repository.commit(QStringLiteral("a.txt"), "side\n");
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repository.commit(QStringLiteral("a.txt"), "main\n");
    return repository;
}

QString TestRepository::writeHook(const QString &name, const QString &body) const
{
    // git resolves where hooks live for this repository, bare ones included, and may answer with a
    // path relative to the repository; absoluteFilePath turns that into a full path and leaves an
    // absolute answer as it is.
    const QString relative = git({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("hooks/") + name})
                                 .trimmed();
    return writeShellScript(QDir(m_path).absoluteFilePath(relative), body);
}

QString TestRepository::filePath(const QString &relative) const
{
    return m_path + u'/' + relative;
}

CommandOutput TestRepository::tryGit(const QStringList &arguments) const
{
    QProcessEnvironment environment = m_sandbox->environment();
    // Every git run advances the clock, not only commits: one commit() spends three ticks (add,
    // commit, rev-parse), and its commit carries the date of the second. Author and committer get
    // the same instant.
    const QString date = nextCommitDate();
    environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), date);
    environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), date);
    return runCommand(environment, m_path, TestSandbox::realGit(), arguments);
}

QString TestRepository::git(const QStringList &arguments) const
{
    const CommandOutput output = tryGit(arguments);
    // The error names the arguments and carries git's standard error, so a failing fixture step
    // shows why in the test report.
    if (output.exitCode != 0)
        throw FixtureError("git " + arguments.join(u' ').toStdString() + " failed: " + output.standardError.toStdString());
    return output.standardOutput;
}

void TestRepository::write(const QString &relative, const QByteArray &content) const
{
    const QString file = filePath(relative);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // A short write counts as a failure just as a failed open does; the file is flushed and closed
    // when out goes out of scope.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        throw FixtureError("cannot write " + file.toStdString());
}

QString TestRepository::commit(const QString &relative, const QByteArray &content, const QString &message) const
{
    write(relative, content);
    // The "--" keeps a path that begins with a dash from being read as an option. Without a
    // message the commit is titled "Change " plus the path, for example "Change a.txt".
    git({QStringLiteral("add"), QStringLiteral("--"), relative});
    git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
         message.isEmpty() ? QStringLiteral("Change ") + relative : message});
    return head();
}

QString TestRepository::head() const
{
    // trimmed drops the newline git prints after the hash.
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
}

// /proc/<pid>/stat holds the pid, the command name in parentheses and then the state letter; the
// name may itself contain ")", so the last one is taken, and the state sits two bytes past it,
// after a space. A missing file or a pid of 0 or below means no such process; state Z means it has
// ended but was not reaped.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype close = fields.lastIndexOf(')');
    return close >= 0 && fields.mid(close + 2, 1) != "Z";
}

qint64 pidIn(const QString &file)
{
    QFile source(file);
    // A missing file gives 0, and so does content that is not a number, since toLongLong returns 0
    // on failure; surrounding whitespace and the trailing newline are removed first.
    return source.open(QIODevice::ReadOnly) ? source.readAll().trimmed().toLongLong() : 0;
}

} // namespace tarnwick::test
