#include "shell/DatabaseCursor.h"

#include "shell/Database.h"

DatabaseCursor::DatabaseCursor(Database* db, QString table, QStringList columns,
                               QVector<QVector<QVariant>> rows, QVector<qint64> rowIds)
    : mDb(db), mTable(std::move(table)), mColumns(std::move(columns)), mRows(std::move(rows)),
      mRowIds(std::move(rowIds))
{
}
DatabaseCursor::~DatabaseCursor() = default;
bool DatabaseCursor::AtEnd() const { return mClosed || mCurrent >= mRows.size(); }
void DatabaseCursor::MoveNext() { ++mCurrent; }
int DatabaseCursor::RowCount() const { return static_cast<int>(mRows.size()); }
QString DatabaseCursor::Text(const QString&) const { return {}; }
qint64 DatabaseCursor::Int64(const QString&) const { return 0; }
bool DatabaseCursor::IsNull(const QString&) const { return true; }
void DatabaseCursor::Edit() { mEditing = true; }
void DatabaseCursor::SetText(const QString&, const QString&) {}
bool DatabaseCursor::Update() { return false; }
void DatabaseCursor::Close() { mClosed = true; }
int DatabaseCursor::ColumnIndex(const QString& column) const { return static_cast<int>(mColumns.indexOf(column)); }
