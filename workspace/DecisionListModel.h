#pragma once

#include "model/DecisionStore.h"

#include <QAbstractListModel>
#include <QVector>

// The decision selector's entries: one per decision, its title as the text
// (Qt::DisplayRole) and its ID as the tag (Qt::UserRole, a qint64). The
// entries are given all at once, as one reset of the model, so that filling
// the selector with many decisions costs one list and no item objects.
class DecisionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DecisionListModel(QObject* parent = nullptr);

    // Replaces every entry.
    void SetEntries(QVector<DecisionStore::Entry> entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    QVector<DecisionStore::Entry> mEntries;
};
