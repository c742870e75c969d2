#pragma once

#include "git/GitRecords.h"
#include "git/GitResult.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>
#include <stdexcept>

namespace tarnwick {

// Git could not be started at all: discovery found no working executable.
class ProcessStartError : public std::runtime_error
{
public:
    ProcessStartError(QString executable, QStringList arguments, QString message);
    QString executable() const { return m_executable; }
    QStringList arguments() const { return m_arguments; }
    QString message() const { return m_message; }

private:
    QString m_executable;
    QStringList m_arguments;
    QString m_message;
};

// The only code that starts git. Remembers nothing but the path of the executable, so one
// service serves any number of repositories.
class GitService
{
public:
    // Every git child gets `environment` whole; by default the program's own environment.
    explicit GitService(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    // The executable that last answered `--version` with exit code 0.
    std::optional<QString> gitExecutable;

    // Finds git (the remembered executable, then PATH, then the bare name) and returns the
    // result of its `--version` run.
    QCoro::Task<GitResult> checkGitInstallation();
    // The executable to run; discovers it when none is remembered. Throws ProcessStartError.
    QCoro::Task<QString> resolvedGit();
    QProcessEnvironment gitEnvironment() const;
    QStringList gitCandidates() const;
    static QStringList gitCandidates(const QString &pathVariable, QChar listSeparator, QChar pathSeparator);

    // One git run with exactly these arguments. Failures are results, never exceptions.
    QCoro::Task<GitResult> run(QString workingFolder, QStringList arguments);
    // A run with "-C" and the repository folder before the arguments.
    QCoro::Task<GitResult> git(QString repositoryFolder, QStringList arguments);

    // The whole picture of the repository at `folder`. Throws GitError with a user-facing text.
    QCoro::Task<RepositorySnapshot> load(QString folder, QStringList extraGraphRevisions = {});

private:
    QProcessEnvironment m_environment;
    // The last discovery found no executable on PATH, but the system's own search for the bare
    // name "git" answered; runs then use the bare name.
    bool m_bareNameAnswers = false;
};

} // namespace tarnwick
