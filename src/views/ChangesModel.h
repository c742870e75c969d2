#pragma once

#include "git/GitRecords.h"

#include <QAbstractListModel>

namespace tarnwick {

// The changed files of a snapshot, one row each; the list draws them with ChangesDelegate, so
// ten thousand files cost ten thousand records, not ten thousand widgets.
class ChangesModel : public QAbstractListModel
{
public:
    enum Role { StatusRole = Qt::UserRole + 1, StagedRole };

    using QAbstractListModel::QAbstractListModel;

    void setChanges(QList<GitChange> changes);
    const QList<GitChange> &changes() const { return m_changes; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<GitChange> m_changes;
};

} // namespace tarnwick
