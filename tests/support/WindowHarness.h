#pragma once

#include "AppHarness.h"
#include "app/TarnwickAppState.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"
#include "app/settings/SettingsController.h"
#include "app/sync/SyncController.h"
#include "dialogs/WidgetDialogHost.h"
#include "views/TarnwickApp.h"

#include <QtTest>
#include <memory>

// The whole window with its own dialog layer (real dialogs, offscreen), for tests that click
// through them as a person would.
namespace tarnwick::test {

struct WindowHarness : AppHarness {
    WidgetDialogHost host;
    std::unique_ptr<TarnwickApp> window;

    TarnwickApp &open()
    {
        window = std::make_unique<TarnwickApp>(system, host, environment);
        host.attach(window.get(), [this]() -> const Theme & { return window->theme(); });
        window->resize(TarnwickApp::initialSize);
        window->show();
        // Start-up has found git (and opened the last repository, if any): no run of it is left
        // in flight for the end of the test to cut off.
        const auto started = [this] {
            const TarnwickAppState &state = window->state();
            return (state.git()->gitExecutable || state.statusIsError()) && !state.busy();
        };
        if (!QTest::qWaitFor(started))
            qWarning("the window stayed busy after it opened");
        return *window;
    }

    template<typename T>
    T *waitForDialog()
    {
        T *found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = window->findChild<T *>();
            return found && found->isVisible();
        });
        return found;
    }
};

} // namespace tarnwick::test
