#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class Database;

// A forward cursor over the rows of a select. The rows are read when the
// select runs; the current row can be edited and written back with Update(),
// which rewrites the changed columns of that row (found by its row id).
class DatabaseCursor {
public:
    ~DatabaseCursor();

    // True when past the last row (also for a select without rows).
    bool AtEnd() const;
    void MoveNext();
    int RowCount() const;

    // A column of the current row by name; NULL and unknown columns read as
    // empty text and 0.
    QString Text(const QString& column) const;
    qint64 Int64(const QString& column) const;
    bool IsNull(const QString& column) const;

    // Edit mode on the current row; SetText changes a column of it and
    // Update() stores the changed columns. Update() fails (false, with the
    // connection's error set) when the row no longer exists or nothing was
    // changed in the table, when a set column is not a column of the table,
    // or when the select did not name the table's row id (its INTEGER
    // PRIMARY KEY column) so that the row cannot be found again. A failed
    // Update() rolls back the open transaction, like every failed write.
    void Edit();
    void SetText(const QString& column, const QString& value);
    bool Update();

    void Close();

private:
    friend class Database;
    DatabaseCursor(Database* db, QString table, QStringList columns, QStringList sourceColumns,
                   QVector<QVector<QVariant>> rows, QVector<qint64> rowIds);

    int ColumnIndex(const QString& column) const;
    Database* Connection() const;

    Database* mDb;
    std::weak_ptr<int> mDbAlive;
    QString mTable;
    QStringList mColumns;
    // The table column each result column comes from (empty for expressions).
    QStringList mSourceColumns;
    QString mBadColumn;
    QVector<QVector<QVariant>> mRows;
    QVector<qint64> mRowIds;
    // The result column holding the row id (an INTEGER PRIMARY KEY), or -1.
    int mRowIdColumn = -1;
    int mCurrent = 0;
    bool mEditing = false;
    QVector<int> mChanged;
    bool mClosed = false;
};
