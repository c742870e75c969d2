#pragma once

#include "app/DialogHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tarnwick {

struct Theme;

// The dialog layer of the window: real, modal dialogs over it.
class WidgetDialogHost : public QObject, public DialogHost
{
public:
    // `theme` tells the dialogs the colours in use when they open.
    WidgetDialogHost(QWidget *window, std::function<const Theme &()> theme);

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
