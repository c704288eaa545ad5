#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class Database;
struct sqlite3_stmt;

// A forward cursor over the rows of a select. The statement steps as the
// cursor moves, and a column is converted only when it is read. The current
// row can be edited and written back with Update(), which rewrites the
// changed columns of that row (found by its row id).
//
// The cursor holds its statement until it is past its last row, closed or
// destroyed; closing or reopening the connection ends it (it is then past
// its last row). A step that fails after the first row ends the cursor and
// leaves the error on the connection.
class DatabaseCursor {
public:
    ~DatabaseCursor();
    DatabaseCursor(const DatabaseCursor&) = delete;
    DatabaseCursor& operator=(const DatabaseCursor&) = delete;

    // True when past the last row (also for a select without rows).
    bool AtEnd() const;
    // True when a step failed (a damaged page, an I/O error): the cursor
    // ended there, before the rows still to come; the connection keeps the
    // error.
    bool Failed() const { return mFailed; }
    void MoveNext();
    // The number of rows of the whole result. It runs the select through
    // once more and comes back to the current row: meant for small results.
    int RowCount();

    // The index of a result column by name (ignoring letter case), -1 when
    // there is none.
    int ColumnIndex(const QString& column) const;

    // A column of the current row, by name or index; NULL and unknown
    // columns read as empty text and 0.
    QString Text(const QString& column) const;
    QString Text(int column) const;
    qint64 Int64(const QString& column) const;
    qint64 Int64(int column) const;
    bool IsNull(const QString& column) const;
    bool IsNull(int column) const;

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
    DatabaseCursor(Database* db, sqlite3_stmt* statement, bool atEnd);

    Database* Connection() const;
    // Ends the cursor: finalizes the statement (the connection is closing).
    void Detach();
    // Steps once; false at the end or on a failure (which ends the cursor).
    bool Step();
    void ClearRowState();
    // Where each result column comes from (for editing), read once.
    void LoadSources();

    Database* mDb;
    std::weak_ptr<int> mDbAlive;
    sqlite3_stmt* mStatement;
    bool mAtEnd;
    bool mFailed = false;
    int mCurrent = 0;
    QStringList mColumns;

    // Editing the current row.
    bool mSourcesLoaded = false;
    QString mTable;
    QStringList mSourceColumns;  // empty for expressions
    QVector<std::optional<QString>> mEdited;
    QVector<int> mChanged;
    QString mBadColumn;
    // The row id of the current row once an update changed it.
    std::optional<qint64> mUpdatedRowId;
    // Whether the current row was edited (there is row state to clear).
    bool mRowTouched = false;
};
