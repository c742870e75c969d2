#pragma once

#include "app/DialogHost.h"

#include <QDialog>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tarnwick {

struct Theme;

// The address of a remote repository and the existing folder to clone it into. It does not clone:
// accepted, it holds both, trimmed.
class CloneRepositoryDialog : public QDialog
{
    Q_OBJECT

public:
    // Opens the platform's folder picker over the given dialog: none when cancelled; throws
    // std::exception when it cannot open.
    using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *over)>;

    CloneRepositoryDialog(std::optional<QString> initialUrl, FolderPicker pickFolder, const Theme &theme,
                          QWidget *parent = nullptr);

    // Both fields, once accepted.
    const CloneTarget &target() const { return m_target; }
    // Checks both fields at once, shows what is missing, and closes when nothing is.
    void submit();
    QCoro::Task<> pickDestination();

private:
    QLineEdit *m_url = nullptr;
    QLineEdit *m_destination = nullptr;
    QLabel *m_urlError = nullptr;
    QLabel *m_destinationError = nullptr;
    FolderPicker m_pickFolder;
    CloneTarget m_target;
};

} // namespace tarnwick
