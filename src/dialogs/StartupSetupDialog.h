#pragma once

#include "git/GitService.h"

#include <QDialog>
#include <optional>

class QVBoxLayout;

namespace tarnwick {

struct Theme;

// Explains how to get going when a start-up check failed: git missing (no check), or the SSH
// check of the reopened repository's remote. It only informs; its one button closes it.
class StartupSetupDialog : public QDialog
{
    Q_OBJECT

public:
    StartupSetupDialog(std::optional<GitSshCheck> sshCheck, const Theme &theme, QWidget *parent = nullptr);

    bool gitMissing() const { return !m_sshCheck; }

    static QString windowsDownloadAddress();
    static QString keyGenerationCommand();

private:
    // The icon and the title.
    void addHeading(QVBoxLayout *layout, const QString &title, const Theme &theme);
    // Where to get git on each system.
    void addInstallSteps(QVBoxLayout *rows);
    // What failed, and how to set up a key.
    void addSshSteps(QVBoxLayout *rows);

    std::optional<GitSshCheck> m_sshCheck;
};

} // namespace tarnwick
