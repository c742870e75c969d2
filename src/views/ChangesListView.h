#pragma once

#include <QListView>

namespace tarnwick {

class ChangesDelegate;

// The changes list. A type of its own so that screen readers get ChangesListAccessible for it:
// rows as check boxes (checked = staged) with a toggle that stages and the actions of the row's
// menu (open the diff, discard the changes), and row interfaces that are dropped whenever the
// model changes under them.
class ChangesListView : public QListView
{
    Q_OBJECT

public:
    explicit ChangesListView(QWidget *parent = nullptr);

    ChangesDelegate *changesDelegate() const;
};

} // namespace tarnwick
