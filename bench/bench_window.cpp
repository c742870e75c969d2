// Times everyday buttons in the real window on a repository with many changed files: "Обновить"
// (refresh) and "Добавить всё" / "Снять всё", beside the snapshot load alone, which is their floor.
// Run it under a screen reader's conditions too (accessibility on, a listener registered): the
// window must not pay for the list's rows one by one.
#include "Median.h"

#include "Await.h"
#include "ScriptedHost.h"
#include "TestRepository.h"
#include "app/TarnwickAppState.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"
#include "app/settings/SettingsController.h"
#include "app/sync/SyncController.h"
#include "views/TarnwickApp.h"
#include "widgets/Icons.h"

#include <QApplication>
#include <QTest>
#include <QFile>
#include <cstdio>

using namespace tarnwick;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    icons::ensureFont();
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int rounds = 5;

    test::TestSandbox sandbox;
    const test::TestRepository repository = test::TestRepository::create(sandbox, QStringLiteral("many"));
    for (int i = 0; i < files; ++i)
        repository.write(QStringLiteral("src/file%1.txt").arg(i), "one\n");
    repository.git({QStringLiteral("add"), QStringLiteral("-A")});
    repository.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("base")});
    for (int i = 0; i < files; ++i)
        repository.write(QStringLiteral("src/file%1.txt").arg(i), "two\n");

    test::ScriptedDialogHost dialogs;
    test::ScriptedSystemEnvironment system;
    QProcessEnvironment environment = sandbox.environment();
    TarnwickApp window(system, dialogs, environment);
    window.show();
    TarnwickAppState &state = window.state();
    test::await(state.openRepository(repository.path()));
    QTest::qWait(200);

    const auto settle = [] { QCoreApplication::processEvents(); };
    const double load = bench::medianMilliseconds(rounds, [&] { test::await(state.git()->load(repository.path())); });
    const double refresh = bench::medianMilliseconds(rounds, [&] {
        test::await(state.refresh());
        settle();
    });
    const double stageUnstage = bench::medianMilliseconds(rounds, [&] {
        test::await(state.changes().stageAll());
        settle();
        test::await(state.changes().unstageAll());
        settle();
    });
    // The floor of the two buttons: their git commands and a load after each.
    const double stageFloor = bench::medianMilliseconds(rounds, [&] {
        test::await(state.git()->stageAll(repository.path()));
        test::await(state.git()->load(repository.path()));
        test::await(state.git()->unstageAll(repository.path()));
        test::await(state.git()->load(repository.path()));
    });
    std::printf("window with %d changed files: load alone %.1f ms; refresh %.1f ms; stage all + unstage all %.1f ms "
                "(their git commands and loads alone %.1f ms)\n",
                files, load, refresh, stageUnstage, stageFloor);
    std::printf("ROW|\"Обновить\" in the window, %d changed files|%.1f|%.1f|the snapshot load alone|ms\n", files, refresh, load);
    std::printf("ROW|\"Добавить всё\" + \"Снять всё\", %d changed files|%.1f|%.1f|their git commands and loads alone|ms\n",
                files, stageUnstage, stageFloor);
    return 0;
}
