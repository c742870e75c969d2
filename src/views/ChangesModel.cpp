/*
 * Holds the changed files as a flat list model and answers the roles that the delegate and the
 * accessible rows read.
 */
#include "views/ChangesModel.h"

namespace tarnwick {

void ChangesModel::setChanges(QList<GitChange> changes)
{
    // A full reset for every new list; ChangesListAccessible drops its rows on the reset signal.
    beginResetModel();
    m_changes = std::move(changes);
    endResetModel();
}

int ChangesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_changes.size());
}

QVariant ChangesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_changes.size())
        return {};
    const GitChange &change = m_changes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return change.path;
    case Qt::AccessibleTextRole:
        return change.path + u' ' + change.status.trimmed();
    case StatusRole:
        // Trimmed so that a padded code such as " M" shows as "M".
        return change.status.trimmed();
    case StagedRole:
        return change.staged();
    default:
        return {};
    }
}

} // namespace tarnwick
