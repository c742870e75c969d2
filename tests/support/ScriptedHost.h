#pragma once

#include "app/DialogHost.h"
#include "app/SystemEnvironment.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <stdexcept>

// Stand-ins for the window's dialog layer and the system, with answers that tests script.
namespace tarnwick::test {

class ScriptedDialogHost : public QObject, public DialogHost
{
public:
    struct FolderRequest {
        QString confirmText;
        std::optional<QString> startFolder;
    };

    bool isAttached = true;
    // Answers of the folder picker, in order; none is a cancel, and so is running out of answers.
    QList<std::optional<QString>> folderAnswers;
    bool folderPickerFails = false;

    // Answers of the force push confirmation, in order; running out counts as a dismissal.
    QList<bool> forcePushAnswers;
    bool diffViewFails = false;

    QList<FolderRequest> folderRequests;
    QList<std::optional<GitSshCheck>> startupGuides;
    QStringList forcePushQuestions; // the branch each confirmation named
    struct DiffShown {
        QObject *context;
        QString title;
        GitFileDiff diff;
    };
    QList<DiffShown> diffsShown;

    bool attached() const override { return isAttached; }
    void afterNextDraw(std::function<void()> work) override { QTimer::singleShot(0, this, std::move(work)); }

    QCoro::Task<std::optional<QString>> pickFolder(QString confirmText, std::optional<QString> startFolder) override
    {
        folderRequests.append({confirmText, startFolder});
        if (folderPickerFails)
            throw std::runtime_error("no folder picker on this display");
        co_return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
    }

    QCoro::Task<> showStartupGuide(std::optional<GitSshCheck> sshCheck) override
    {
        startupGuides.append(sshCheck);
        co_return;
    }

    QCoro::Task<bool> confirmForcePush(QString branch) override
    {
        forcePushQuestions.append(branch);
        co_return forcePushAnswers.isEmpty() ? false : forcePushAnswers.takeFirst();
    }

    QCoro::Task<> showFileDiff(QObject *context, QString title, GitFileDiff diff) override
    {
        if (diffViewFails)
            throw std::runtime_error("the diff view cannot open");
        diffsShown.append({context, title, diff});
        co_return;
    }
};

class ScriptedSystemEnvironment : public SystemEnvironment
{
public:
    bool isDark = false;
    QString language = QStringLiteral("ru");

    bool dark() const override { return isDark; }
    QString languageCode() const override { return language; }

    void setDark(bool dark)
    {
        isDark = dark;
        Q_EMIT brightnessChanged();
    }
    void setLanguage(const QString &code)
    {
        language = code;
        Q_EMIT localeChanged();
    }
};

} // namespace tarnwick::test
