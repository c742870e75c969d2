#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

// Real repositories in temporary folders for tests, with a hermetic environment: HOME inside the
// sandbox, the system configuration off, the default branch "main", fixed names and dates.
// Helpers throw FixtureError when git refuses, which QtTest reports as a failure.
namespace tarnwick::test {

class FixtureError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct CommandOutput {
    QString standardOutput;
    QString standardError;
    int exitCode = 0;
};

class TestSandbox
{
public:
    TestSandbox();

    QString path() const;
    // A path inside the sandbox; nothing is created.
    QString pathFor(const QString &relative) const;
    // The environment git runs get: the program's own, made hermetic.
    QProcessEnvironment environment() const;
    // A folder inside the sandbox, created with its parents.
    QString makeFolder(const QString &relative) const;
    // An executable shell script, for stand-ins of git or ssh.
    QString writeScript(const QString &relative, const QString &body) const;

    // The real git, found once on the test program's own PATH.
    static QString realGit();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

class TestRepository
{
public:
    // A new repository (or bare repository) at `relative` inside the sandbox.
    static TestRepository create(const TestSandbox &sandbox, const QString &relative);
    static TestRepository createBare(const TestSandbox &sandbox, const QString &relative);
    static TestRepository clone(const TestSandbox &sandbox, const QString &source, const QString &relative);
    // A clone of the bare `remote` whose first commit (a.txt) is pushed to main.
    static TestRepository clonePushed(const TestSandbox &sandbox, const TestRepository &remote, const QString &relative);
    // A repository whose branches main (checked out) and side changed the same line of a.txt
    // since their common commit: merging, rebasing or picking one onto the other conflicts.
    static TestRepository diverged(const TestSandbox &sandbox, const QString &relative);

    QString path() const { return m_path; }
    QString filePath(const QString &relative) const;

    // Runs git in the repository; throws unless it exits with 0.
    QString git(const QStringList &arguments) const;
    // Runs git in the repository and returns whatever happened.
    CommandOutput tryGit(const QStringList &arguments) const;

    void write(const QString &relative, const QByteArray &content) const;
    // Writes the file, stages it and commits it; returns the full hash of the new commit.
    QString commit(const QString &relative, const QByteArray &content, const QString &message = QString()) const;
    QString head() const;
    // Installs the hook `name` (a shell script) in the repository's own hooks folder; returns its path.
    QString writeHook(const QString &name, const QString &body) const;

private:
    TestRepository(const TestSandbox &sandbox, QString path);
    const TestSandbox *m_sandbox;
    QString m_path;
};

// Runs a program synchronously in the sandbox's environment.
CommandOutput runCommand(const QProcessEnvironment &environment, const QString &workingFolder,
                         const QString &program, const QStringList &arguments);

// Whether a process still runs (a zombie has already ended). Linux only: reads /proc.
bool processAlive(qint64 pid);
// The process id a stand-in wrote to `file`; 0 when there is none yet.
qint64 pidIn(const QString &file);

} // namespace tarnwick::test
