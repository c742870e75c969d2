#pragma once

#include "Await.h"
#include "ScriptedHost.h"
#include "app/TarnwickAppState.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"
#include "app/settings/SettingsController.h"
#include "app/sync/SyncController.h"
#include "app/CommitGraphKeeper.h"
#include "app/OperationNames.h"
#include "TestRepository.h"

#include "git/ProcessRun.h"

#include <QDir>
#include <QTest>
#include <QFile>
#include <memory>

// What every controller and window test starts from: a sandbox with its hermetic environment,
// the scripted dialogs and system, and helpers for the settings file and stand-ins on PATH.
namespace tarnwick::test {

struct AppHarness {
    // Background work (the commit-graph write) outlives the controller by a moment: let every git
    // run complete before the sandbox goes, so that nothing is left running or unfinished.
    ~AppHarness()
    {
        if (!tarnwick::detail::settleRuns(std::chrono::seconds(20)))
            qWarning("git runs were still going when the test ended");
    }

    TestSandbox sandbox;
    ScriptedDialogHost dialogs;
    ScriptedSystemEnvironment system;
    QProcessEnvironment environment = sandbox.environment();

    QString settingsPath() const { return sandbox.pathFor(QStringLiteral("home/.tarnwick/settings.json")); }

    void writeSettings(const QByteArray &json) const
    {
        sandbox.makeFolder(QStringLiteral("home/.tarnwick"));
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            throw FixtureError("cannot write the settings file");
    }

    QByteArray readSettings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Puts a folder of stand-ins (scripts named after the programs they replace) first on PATH.
    void prependPath(const QString &folder)
    {
        environment.insert(QStringLiteral("PATH"), folder + u':' + environment.value(QStringLiteral("PATH")));
    }

    // Git that takes a moment before each run, so that busy states can be seen and interrupted.
    void slowGit(const QString &delay = QStringLiteral("0.4"))
    {
        sandbox.writeScript(QStringLiteral("slow/git"),
                            QStringLiteral("sleep %1\nexec '%2' \"$@\"").arg(delay, TestSandbox::realGit()));
        // First on PATH, not alone on it: the script's own `sleep` must still be found.
        prependPath(sandbox.pathFor(QStringLiteral("slow")));
    }
};

// The controller alone, opened on a repository: what the flow tests start from.
struct ControllerHarness : AppHarness {
    std::unique_ptr<TarnwickAppState> state;

    TarnwickAppState &open(const QString &path)
    {
        state = std::make_unique<TarnwickAppState>(dialogs, system, environment);
        await(state->openRepository(path));
        return *state;
    }
};

} // namespace tarnwick::test
