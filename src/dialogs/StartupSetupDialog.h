#pragma once

#include "git/GitService.h"

#include <QDialog>
#include <optional>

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
    std::optional<GitSshCheck> m_sshCheck;
};

} // namespace tarnwick
