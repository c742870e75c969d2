#pragma once

#include "app/DialogHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tarnwick {

struct Theme;

// The dialog layer of the window: real, modal dialogs over it. Made before the window, which
// needs it for its controller, and attached to the window once that exists.
class WidgetDialogHost : public QObject, public DialogHost
{
public:
    WidgetDialogHost() = default;

    // Dialogs open over `window` in the colours `theme` gives when they open.
    void attach(QWidget *window, std::function<const Theme &()> theme);

    bool attached() const override;
    void afterNextDraw(std::function<void()> work) override;
    QCoro::Task<std::optional<QString>> pickFolder(QString confirmText, std::optional<QString> startFolder) override;
    QCoro::Task<> showStartupGuide(std::optional<GitSshCheck> sshCheck) override;
    QCoro::Task<bool> confirmForcePush(QString branch) override;
    QCoro::Task<> showFileDiff(QObject *context, QString title, GitFileDiff diff) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<const Theme &()> m_theme;
    QList<std::function<void()>> m_afterDraw;
};

} // namespace tarnwick
