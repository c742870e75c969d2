#pragma once

#include "app/DialogHost.h"

#include <QDialog>

class QListWidget;

namespace tarnwick {

struct Theme;

// The recently discarded work (kept for 90 days), newest first, to bring one back.
class DiscardedDialog : public QDialog
{
    Q_OBJECT

public:
    DiscardedDialog(const QList<SavedWork> &entries, const Theme &theme, QWidget *parent = nullptr);
    // The ref of the entry restored or deleted; empty when closed otherwise.
    QString chosenRef() const { return m_chosen; }
    // Whether the user asked to delete it for good.
    bool forget() const { return m_forget; }

private:
    QListWidget *makeList(const Theme &theme, int width);
    void choose(bool forget);
    QList<SavedWork> m_entries;
    QListWidget *m_list = nullptr;
    QString m_chosen;
    bool m_forget = false;
};

} // namespace tarnwick
