/*
 * Holds the decision selector's entries as one flat list. SetEntries swaps the whole vector inside
 * one model reset. data serves the title for the display and edit roles and the ID under
 * Qt::UserRole. removeRows drops one contiguous range and brackets it with the begin and end
 * notifications.
 */
#include "workspace/DecisionListModel.h"

DecisionListModel::DecisionListModel(QObject* parent) : QAbstractListModel(parent) {}

void DecisionListModel::SetEntries(QVector<DecisionStore::Entry> entries)
{
    beginResetModel();
    mEntries = std::move(entries);
    endResetModel();
}

int DecisionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mEntries.size());
}

QVariant DecisionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= mEntries.size())
        return {};
    const DecisionStore::Entry& entry = mEntries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry.title;
    case Qt::UserRole:
        return QVariant::fromValue<qint64>(entry.id);
    default:
        return {};
    }
}

bool DecisionListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // A range must lie wholly inside the list: with 5 entries, row 3 and count 2 pass (3 + 2 = 5),
    // while count 3 fails. A count of 0 succeeds without notifying any view.
    if (parent.isValid() || row < 0 || count < 0 || row + count > mEntries.size())
        return false;
    if (count == 0)
        return true;
    beginRemoveRows(parent, row, row + count - 1);
    mEntries.remove(row, count);
    endRemoveRows();
    return true;
}
