#pragma once

#include "git/GitService.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tarnwick {

// Every dialog the controller opens goes through this interface: real dialogs in the window,
// scripted answers in tests. Each dialog is a coroutine that completes with the user's answer.
class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // Whether the host belongs to a window that is shown, so dialogs can open over it.
    virtual bool attached() const = 0;
    // Runs `work` once, after the window has next been drawn; dropped if the host goes first.
    virtual void afterNextDraw(std::function<void()> work) = 0;

    // The platform's folder picker. None when cancelled; throws std::exception when it cannot open.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString confirmText, std::optional<QString> startFolder) = 0;
    // The start-up setup guide: for a missing git (no check) or a failed SSH check.
    virtual QCoro::Task<> showStartupGuide(std::optional<GitSshCheck> sshCheck) = 0;
    // Asks whether to replace the remote branch's history with the local one (a push with lease).
    // True only for an explicit yes; a dismissal is a no.
    virtual QCoro::Task<bool> confirmForcePush(QString branch) = 0;
    // Shows one file's diff over `context` (the view that asked) until the user closes it.
    // Throws std::exception when it cannot be opened.
    virtual QCoro::Task<> showFileDiff(QObject *context, QString title, GitFileDiff diff) = 0;
};

} // namespace tarnwick
