#pragma once

#include "app/DeletedBranchEvent.h"
#include "app/DialogHost.h"
#include "git/GitRecords.h"

#include <QDialog>

namespace tarnwick {

class BranchGraphView;
struct Theme;

// The branch graph of the snapshot it was opened with, scrolling vertically; it does not follow
// later reloads. A commit opens over it through `openCommit`.
class BranchGraphDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize size{1000, 700};

    BranchGraphDialog(const RepositorySnapshot &snapshot, const QList<DeletedBranchEvent> &deletedBranches,
                      const Theme &theme, QWidget *parent = nullptr, OpenCommit openCommit = {});
    BranchGraphView *view() const { return m_view; }

private:
    BranchGraphView *m_view = nullptr;
};

} // namespace tarnwick
