#include "git/GitService.h"

#include <QFileInfo>

#include "git/ProcessRun.h"
#include "platform/Platform.h"

#include <QHash>
#include <QSet>
#include <utility>

namespace tarnwick {
namespace {

const QString bareGitName = QStringLiteral("git");

// Git's output is UTF-8; a stray invalid byte (an old commit in another encoding) becomes
// U+FFFD rather than failing the operation.
GitResult decodedResult(const detail::ProcessOutcome &outcome)
{
    return GitResult{QString::fromUtf8(outcome.standardOutput), QString::fromUtf8(outcome.standardError),
                     outcome.exitCode};
}

// Git ended by a signal (killed by the user or the system, or crashed) may have written nothing, or
// only the start of its work: say first that it was stopped, then whatever it wrote.
GitResult interruptedResult(const detail::ProcessOutcome &outcome)
{
    GitResult result = decodedResult(outcome);
    QString text;
#ifdef Q_OS_WIN
    text = QStringLiteral("Git завершился аварийно.");
#else
    static const QHash<int, QString> names{
        {1, QStringLiteral("SIGHUP")},   {2, QStringLiteral("SIGINT")},   {3, QStringLiteral("SIGQUIT")},
        {6, QStringLiteral("SIGABRT")},  {9, QStringLiteral("SIGKILL")},  {11, QStringLiteral("SIGSEGV")},
        {13, QStringLiteral("SIGPIPE")}, {15, QStringLiteral("SIGTERM")},
    };
    const int signal = outcome.exitCode - 128;
    text = QStringLiteral("Git прерван сигналом ") + QString::number(signal);
    if (const auto name = names.constFind(signal); name != names.cend())
        text += QStringLiteral(" (") + *name + u')';
    text += u'.';
#endif
    if (const QString written = result.standardError.trimmed(); !written.isEmpty())
        text += u'\n' + written;
    result.standardError = text;
    return result;
}

// `--version` output is read in the system's own encoding.
GitResult versionResult(const detail::ProcessOutcome &outcome)
{
    return GitResult{QString::fromLocal8Bit(outcome.standardOutput), QString::fromLocal8Bit(outcome.standardError),
                     outcome.exitCode};
}

// Whether a run with these arguments writes the work tree or the index: the subcommand, found
// after git's own options, is one that does (or may, by its options). Such a run is never ended
// halfway.
bool writesFiles(const QStringList &arguments)
{
    static const QSet<QString> writers{
        QStringLiteral("add"),      QStringLiteral("am"),           QStringLiteral("apply"),
        QStringLiteral("checkout"), QStringLiteral("checkout-index"), QStringLiteral("cherry-pick"),
        QStringLiteral("clean"),    QStringLiteral("commit"),       QStringLiteral("merge"),
        QStringLiteral("mv"),       QStringLiteral("pull"),         QStringLiteral("read-tree"),
        QStringLiteral("rebase"),   QStringLiteral("reset"),        QStringLiteral("restore"),
        QStringLiteral("revert"),   QStringLiteral("rm"),           QStringLiteral("sparse-checkout"),
        QStringLiteral("stash"),    QStringLiteral("submodule"),    QStringLiteral("switch"),
        QStringLiteral("update-index"), QStringLiteral("write-tree"),
    };
    // The options before the subcommand that take the next argument as their value.
    static const QSet<QString> withValue{QStringLiteral("-C"), QStringLiteral("-c"), QStringLiteral("--git-dir"),
                                         QStringLiteral("--work-tree"), QStringLiteral("--namespace")};
    qsizetype at = 0;
    while (at < arguments.size() && arguments.at(at).startsWith(u'-'))
        at += withValue.contains(arguments.at(at)) ? 2 : 1;
    if (at >= arguments.size() || !writers.contains(arguments.at(at)))
        return false;
    // The stash's lists only read.
    const QString next = arguments.value(at + 1);
    return arguments.at(at) != u"stash" || (next != u"list" && next != u"show");
}

QCoro::Task<detail::ProcessOutcome> runVersion(QString executable, QProcessEnvironment environment)
{
    detail::ProcessRequest request;
    request.program = std::move(executable);
    request.arguments = QStringList{QStringLiteral("--version")};
    request.environment = std::move(environment);
    co_return co_await detail::runProcess(std::move(request));
}

} // namespace

ProcessStartError::ProcessStartError(QString executable, QStringList arguments, QString message)
    : std::runtime_error(message.toStdString())
    , m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
    , m_message(std::move(message))
{
}

GitService::GitService(QProcessEnvironment environment)
    : m_environment(std::move(environment))
{
}

QProcessEnvironment GitService::gitEnvironment() const
{
    return m_environment;
}

QStringList GitService::gitCandidates() const
{
    return gitCandidates(m_environment.value(QStringLiteral("PATH")), platform::listSeparator(),
                         platform::pathSeparator());
}

QStringList GitService::gitCandidates(const QString &pathVariable, QChar listSeparator, QChar pathSeparator)
{
    QStringList candidates;
    for (const QString &entry : pathVariable.split(listSeparator, Qt::SkipEmptyParts)) {
        // No extension: the system's process start adds ".exe" where it needs one.
        const QString candidate = entry + pathSeparator + bareGitName;
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    }
    return candidates;
}

QCoro::Task<GitResult> GitService::checkGitInstallation()
{
    using Kind = detail::ProcessOutcome::Kind;

    if (gitExecutable) {
        const detail::ProcessOutcome outcome = co_await runVersion(*gitExecutable, m_environment);
        if (outcome.kind == Kind::Finished && outcome.exitCode == 0)
            co_return versionResult(outcome);
        gitExecutable.reset();
    }

    std::optional<QString> lastError;
    int lastCode = 127;
    bool skipped = false; // a folder of PATH was looked in: git is missing, not merely unnamed
    for (const QString &candidate : gitCandidates()) {
        // A folder of PATH without git in it costs a started process each; a look at the file
        // system costs nothing (PATH often holds a dozen folders, and start-up waits for this).
        // Without an extension, as the system's process start takes it ("git.exe" on Windows).
        const QFileInfo file(candidate);
        const bool present = file.exists() || QFileInfo::exists(candidate + QStringLiteral(".exe"))
            || QFileInfo::exists(candidate + QStringLiteral(".cmd")) || QFileInfo::exists(candidate + QStringLiteral(".bat"));
        if (file.isAbsolute() && !present) {
            skipped = true;
            continue;
        }
        const detail::ProcessOutcome outcome = co_await runVersion(candidate, m_environment);
        switch (outcome.kind) {
        case Kind::Finished:
            if (outcome.exitCode == 0) {
                gitExecutable = candidate;
                co_return versionResult(outcome);
            }
            lastError = versionResult(outcome).standardError.trimmed();
            lastCode = outcome.exitCode;
            break;
        case Kind::FailedToStart:
        case Kind::TimedOut:
        case Kind::Silent:
        case Kind::Cancelled:
            lastError = outcome.errorMessage;
            break;
        case Kind::FileSystemError:
            lastError = outcome.errorMessage;
            lastCode = 1;
            break;
        }
    }

    if (lastError && !lastError->isEmpty())
        co_return GitResult{QString(), *lastError, lastCode};
    if (skipped)
        co_return GitResult{QString(), QStringLiteral("Git was not found in any folder of PATH."), 127};

    // Nothing on PATH said anything: let the system search for the bare name itself.
    const detail::ProcessOutcome outcome = co_await runVersion(bareGitName, m_environment);
    switch (outcome.kind) {
    case Kind::Finished:
        // Remembered like a path, so that later runs do not search again.
        if (outcome.exitCode == 0)
            gitExecutable = bareGitName;
        co_return versionResult(outcome);
    case Kind::FileSystemError:
        co_return GitResult{QString(), outcome.errorMessage, 1};
    case Kind::FailedToStart:
    case Kind::TimedOut:
    case Kind::Silent:
    case Kind::Cancelled:
        break;
    }
    co_return GitResult{QString(), outcome.errorMessage, 127};
}

QCoro::Task<QString> GitService::resolvedGit()
{
    // QCoro 0.8 moves from an lvalue given to co_return: hand it a copy, never the member itself.
    if (gitExecutable)
        co_return QString(*gitExecutable);
    const GitResult discovery = co_await checkGitInstallation();
    if (gitExecutable)
        co_return QString(*gitExecutable);
    const QString message = discovery.message();
    throw ProcessStartError(bareGitName, {}, message.isEmpty() ? QStringLiteral("Git was not found.") : message);
}

detail::ProcessRequest GitService::request(QString workingFolder, QStringList arguments) const
{
    detail::ProcessRequest request;
    request.arguments = std::move(arguments);
    request.workingFolder = std::move(workingFolder);
    request.environment = m_environment;
    if (m_stopper.hasOwner) {
        request.owner = m_stopper.owner;
        request.hasOwner = true;
        // The run completes once the ended tree is gone, so that what follows (a reload) sees the
        // repository as git left it.
        request.awaitEndAfterKill = true;
    }
    request.silenceLimit = m_stopper.silenceLimit;
    request.writes = writesFiles(request.arguments);
    // Git and ssh ask for a user name, password or pass phrase through the askpass program. Git
    // asks GIT_ASKPASS, then core.askPass, then SSH_ASKPASS: offered as SSH_ASKPASS only, it comes
    // last, so the user's own askpass (in either variable or in git's configuration) stays in charge.
    if (m_askpassProgram && !request.environment.contains(QStringLiteral("SSH_ASKPASS"))) {
        QProcessEnvironment &environment = request.environment;
        environment.insert(QString::fromLatin1(askpassVariable), m_askpassLanguage);
        environment.insert(QStringLiteral("SSH_ASKPASS"), *m_askpassProgram);
        environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    }
    return request;
}

QCoro::Task<GitResult> GitService::run(QString workingFolder, QStringList arguments)
{
    co_return co_await execute(request(std::move(workingFolder), std::move(arguments)));
}

QCoro::Task<GitResult> GitService::execute(detail::ProcessRequest request, QString timeoutMessage)
{
    std::optional<QString> executable;
    QString startError;
    try {
        executable = co_await resolvedGit();
    } catch (const ProcessStartError &error) {
        startError = error.message();
    }
    if (!executable)
        co_return GitResult{QString(), startError, 127};

    request.program = *executable;
    const detail::ProcessOutcome outcome = co_await detail::runProcess(std::move(request));
    switch (outcome.kind) {
    case detail::ProcessOutcome::Kind::Finished:
        co_return outcome.crashed ? interruptedResult(outcome) : decodedResult(outcome);
    case detail::ProcessOutcome::Kind::FileSystemError:
        co_return GitResult{QString(), outcome.errorMessage, 1};
    case detail::ProcessOutcome::Kind::TimedOut:
        co_return GitResult{QString(), timeoutMessage, 124};
    case detail::ProcessOutcome::Kind::Silent:
        co_return GitResult{QString(), silenceMessage(), 124};
    case detail::ProcessOutcome::Kind::Cancelled:
        co_return GitResult{QString(), QStringLiteral("Операция отменена."), cancelledExitCode};
    case detail::ProcessOutcome::Kind::FailedToStart:
        break;
    }
    co_return GitResult{QString(), outcome.errorMessage, 127};
}

std::shared_ptr<GitService> GitService::stoppable(QObject *owner, std::optional<std::chrono::milliseconds> silenceLimit) const
{
    auto bound = std::make_shared<GitService>(*this);
    bound->m_stopper = Stopper{QPointer<QObject>(owner), owner != nullptr, silenceLimit};
    return bound;
}

QString GitService::silenceMessage()
{
    return QStringLiteral("Git долго ничего не сообщал, и операция остановлена. Возможно, сервер недоступен или git "
                          "ждёт ответа (пароля, подтверждения), который некому дать.");
}

QChar GitService::defaultSeparator()
{
    return platform::pathSeparator();
}

detail::ProcessRequest GitService::inRepository(QString folder, QStringList arguments, RunOptions options) const
{
    // Before the subcommand, so that every path of the run is taken literally.
    if (options.literalPaths)
        arguments.prepend(QStringLiteral("--literal-pathspecs"));
    arguments.prepend(folder);
    arguments.prepend(QStringLiteral("-C"));
    detail::ProcessRequest run = request(std::move(folder), std::move(arguments));
    for (const auto &[name, value] : std::as_const(options.variables))
        run.environment.insert(name, value);
    if (options.withoutEditor) {
        // Git's own variables win over its configuration: set both to an editor that keeps the text.
        run.environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("true"));
        run.environment.insert(QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("true"));
    }
    run.onStandardOutput = std::move(options.onOutput);
    return run;
}

QCoro::Task<GitResult> GitService::git(QString repositoryFolder, QStringList arguments)
{
    co_return co_await execute(inRepository(std::move(repositoryFolder), std::move(arguments)));
}

QStringList GitService::readOnly(QStringList arguments)
{
    arguments.prepend(QStringLiteral("--no-optional-locks"));
    return arguments;
}

QCoro::Task<GitResult> GitService::gitWithPaths(QString repositoryFolder, QStringList arguments,
                                                std::function<void(const QByteArray &)> onOutput)
{
    RunOptions options;
    options.literalPaths = true;
    options.onOutput = std::move(onOutput);
    co_return co_await execute(inRepository(std::move(repositoryFolder), std::move(arguments), std::move(options)));
}

QCoro::Task<GitResult> GitService::gitWithVariables(QString folder, QStringList arguments,
                                                    QList<std::pair<QString, QString>> variables, bool literalPaths,
                                                    std::function<void(const QByteArray &)> onOutput)
{
    RunOptions options;
    options.variables = std::move(variables);
    options.literalPaths = literalPaths;
    options.onOutput = std::move(onOutput);
    co_return co_await execute(inRepository(std::move(folder), std::move(arguments), std::move(options)));
}

QCoro::Task<GitResult> GitService::gitWithoutEditor(QString folder, QStringList arguments)
{
    RunOptions options;
    options.withoutEditor = true;
    co_return co_await execute(inRepository(std::move(folder), std::move(arguments), std::move(options)));
}

} // namespace tarnwick
