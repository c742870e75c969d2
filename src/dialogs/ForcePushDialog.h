#pragma once

#include <QDialog>

namespace tarnwick {

// Asks before replacing the remote branch's history with the local branch (a push with lease).
// Accepted only by the emphasised button; any other way of closing it is a no.
class ForcePushDialog : public QDialog
{
    Q_OBJECT

public:
    ForcePushDialog(const QString &branch, bool english, QWidget *parent = nullptr);

    // The explanation, in the interface language: the table has no entry for it, so the dialog
    // picks the language itself.
    static QString explanation(const QString &branch, bool english);
};

} // namespace tarnwick
