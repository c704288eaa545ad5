/*
 * Reads the rows of a select forward over the prepared statement it is handed, and lets the
 * current row be edited and written back. Text, Int64 and IsNull prefer a column's edited text
 * over what the statement holds. SetText records edits per column, and Update turns them into one
 * UPDATE of the single source table, keyed by row id, inside the connection's transaction. The
 * cursor keeps only a weak reference to the connection's liveness token, so it can outlive the
 * Database and then stops reporting to it. MoveNext drops the edits of the row it leaves.
 */
#include "model/DatabaseCursor.h"

#include "model/Database.h"
#include "model/TableSchema.h"

#include <QLocale>

#include <sqlite3.h>

#include <cmath>

namespace {

// Whole number of a text: the text itself when it is one, else a decimal
// number truncated toward zero, else 0.
qint64 WholeOfText(const QString& text)
{
    // Trimmed so surrounding spaces do not fail the conversion: " 42 " gives 42, "3.9" gives 3,
    // "-2.7" gives -2, "abc" gives 0.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 whole = trimmed.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = trimmed.toDouble(&ok);
    // NaN or infinity gives 0, so the cast never sees a value it cannot represent.
    return ok && std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
}

}  // namespace

// mEdited gets one empty slot per result column, so every valid column index has an edit slot.
DatabaseCursor::DatabaseCursor(Database* db, sqlite3_stmt* statement, bool atEnd)
    : mDb(db), mDbAlive(db->mAlive), mStatement(statement), mAtEnd(atEnd)
{
    const int count = sqlite3_column_count(mStatement);
    mColumns.reserve(count);
    for (int i = 0; i < count; ++i)
        mColumns.append(QString::fromUtf8(sqlite3_column_name(mStatement, i)));
    mEdited.resize(count);
    // A result without rows holds nothing open.
    if (mAtEnd)
        sqlite3_reset(mStatement);
}

DatabaseCursor::~DatabaseCursor()
{
    Close();
}

Database* DatabaseCursor::Connection() const
{
    // mDbAlive expires when the Database is destroyed; nullptr then keeps the cursor from touching
    // a connection that has gone.
    return mDbAlive.expired() ? nullptr : mDb;
}

void DatabaseCursor::Detach()
{
    // After this the statement is gone and AtEnd() is true, so every read returns its empty value.
    if (mStatement)
        sqlite3_finalize(mStatement);
    mStatement = nullptr;
    mAtEnd = true;
}

void DatabaseCursor::Close()
{
    // The connection forgets the cursor before the statement is finalized.
    if (Database* db = Connection())
        db->Forget(this);
    Detach();
}

bool DatabaseCursor::AtEnd() const
{
    return mAtEnd || !mStatement;
}

bool DatabaseCursor::Step()
{
    const int rc = sqlite3_step(mStatement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is the normal end; any other code marks the cursor failed and records the error
    // on the connection when it is still alive.
    if (rc != SQLITE_DONE) {
        mFailed = true;
        if (Database* db = Connection())
            db->SetErrorFromHandle(rc);
    }
    // Past the last row: the statement holds nothing open any more.
    sqlite3_reset(mStatement);
    mAtEnd = true;
    return false;
}

void DatabaseCursor::ClearRowState()
{
    // Nothing was set or edited on this row, so there is nothing to clear.
    if (!mRowTouched)
        return;
    mRowTouched = false;
    for (std::optional<QString>& edited : mEdited)
        edited.reset();
    mChanged.clear();
    mBadColumn.clear();
    mUpdatedRowId.reset();
}

void DatabaseCursor::MoveNext()
{
    if (AtEnd())
        return;
    // mCurrent counts the rows stepped past. The old row's edits are cleared before stepping, so
    // they never show on the next row.
    ++mCurrent;
    ClearRowState();
    Step();
}

int DatabaseCursor::RowCount()
{
    if (!mStatement)
        return 0;
    // Runs the whole select again from the start to count its rows, then steps forward again to
    // the row index the cursor stood on. Example: at mCurrent 2 it steps three times, to rows 0, 1
    // and 2. If fewer rows come back now, the cursor ends.
    sqlite3_reset(mStatement);
    int count = 0;
    while (sqlite3_step(mStatement) == SQLITE_ROW)
        ++count;
    sqlite3_reset(mStatement);
    if (!mAtEnd) {
        // Back to the current row.
        for (int row = 0; row <= mCurrent; ++row) {
            if (!Step())
                break;
        }
    }
    return count;
}

int DatabaseCursor::ColumnIndex(const QString& column) const
{
    // The name as the select spells it is the usual case, and quick to find.
    for (int i = 0; i < mColumns.size(); ++i) {
        if (mColumns.at(i) == column)
            return i;
    }
    for (int i = 0; i < mColumns.size(); ++i) {
        if (mColumns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DatabaseCursor::Text(const QString& column) const
{
    return Text(ColumnIndex(column));
}

QString DatabaseCursor::Text(int column) const
{
    if (AtEnd() || column < 0 || column >= mColumns.size())
        return {};
    // An edited value wins over the stored one, even when it is empty text.
    if (const std::optional<QString>& edited = mEdited.at(column))
        return *edited;
    switch (sqlite3_column_type(mStatement, column)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(mStatement, column));
    case SQLITE_FLOAT:
        // Shortest text that reads back to the same double, e.g. 0.1 gives "0.1". Blob bytes are
        // read as UTF-8 below, and NULL gives empty text.
        return QString::number(sqlite3_column_double(mStatement, column), 'g', QLocale::FloatingPointShortest);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(mStatement, column));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(mStatement, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(mStatement, column));
    }
    default:
        return {};
    }
}

qint64 DatabaseCursor::Int64(const QString& column) const
{
    return Int64(ColumnIndex(column));
}

qint64 DatabaseCursor::Int64(int column) const
{
    if (AtEnd() || column < 0 || column >= mColumns.size())
        return 0;
    if (const std::optional<QString>& edited = mEdited.at(column))
        return WholeOfText(*edited);
    switch (sqlite3_column_type(mStatement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(mStatement, column);
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(mStatement, column);
        // Truncates toward zero: 2.9 gives 2, -2.9 gives -2. Blobs and NULL give 0.
        return std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
        return WholeOfText(QString::fromUtf8(text, sqlite3_column_bytes(mStatement, column)));
    }
    default:
        return 0;
    }
}

bool DatabaseCursor::IsNull(const QString& column) const
{
    return IsNull(ColumnIndex(column));
}

bool DatabaseCursor::IsNull(int column) const
{
    if (AtEnd() || column < 0 || column >= mColumns.size())
        return true;
    // An edited column is never null, whatever text it was given.
    if (mEdited.at(column))
        return false;
    return sqlite3_column_type(mStatement, column) == SQLITE_NULL;
}

void DatabaseCursor::LoadSources()
{
    if (mSourcesLoaded || !mStatement)
        return;
    // Loaded once per cursor. A column from an expression has no origin name, so it stays empty
    // and cannot be written.
    mSourcesLoaded = true;
    bool oneTable = true;
    for (int i = 0; i < mColumns.size(); ++i) {
        const char* origin = sqlite3_column_origin_name(mStatement, i);
        const char* tableName = sqlite3_column_table_name(mStatement, i);
        const char* dbName = sqlite3_column_database_name(mStatement, i);
        mSourceColumns.append(origin ? QString::fromUtf8(origin) : QString());
        if (!tableName)
            continue;
        const QString name = QString::fromUtf8(tableName);
        // mTable survives only when every column that has a table comes from the same table of
        // "main". Example: a join of tables a and b sets a, then meets b, and ends with no table.
        if (!dbName || qstrcmp(dbName, "main") != 0 || (!mTable.isEmpty() && mTable != name))
            oneTable = false;
        mTable = name;
    }
    if (!oneTable)
        mTable.clear();
}

void DatabaseCursor::Edit()
{
    // Clears the pending change list and bad column but keeps the edited values, which stay
    // readable but are no longer written by Update.
    mRowTouched = true;
    mChanged.clear();
    mBadColumn.clear();
}

void DatabaseCursor::SetText(const QString& column, const QString& value)
{
    if (AtEnd())
        return;
    mRowTouched = true;
    LoadSources();
    const int index = ColumnIndex(column);
    if (index < 0 || mSourceColumns.at(index).isEmpty()) {
        // Only the first unwritable name is kept; Update reports it.
        if (mBadColumn.isEmpty())
            mBadColumn = column;
        return;
    }
    mEdited[index] = value;
    if (!mChanged.contains(index))
        mChanged.append(index);
}

bool DatabaseCursor::Update()
{
    Database* db = Connection();
    if (!db)
        return false;
    db->ClearError();
    if (!db->IsConnected()) {
        db->SetError(SQLITE_MISUSE, QStringLiteral("database is not open"));
        return false;
    }
    // Records the error, then treats it as a failed write, which rolls back the open transaction.
    auto fail = [db](int code, const QString& message) {
        db->SetError(code, message);
        db->FailWrite(code);
        return false;
    };
    if (AtEnd())
        return fail(SQLITE_MISUSE, QStringLiteral("no current row to update"));
    if (!mBadColumn.isEmpty())
        return fail(SQLITE_ERROR, QStringLiteral("no such column: ") + mBadColumn);

    // The column holding the row id: the table's INTEGER PRIMARY KEY, or
    // rowid itself.
    LoadSources();
    int rowIdColumn = -1;
    if (!mTable.isEmpty()) {
        const QString alias = db->RowIdAlias(mTable);
        // The first source column that is the table's INTEGER PRIMARY KEY or a rowid spelling
        // identifies the row.
        for (int i = 0; i < mSourceColumns.size() && rowIdColumn < 0; ++i) {
            const QString& source = mSourceColumns.at(i);
            if (source.isEmpty())
                continue;
            if ((!alias.isEmpty() && source.compare(alias, Qt::CaseInsensitive) == 0)
                || source.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0
                || source.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0
                || source.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0)
                rowIdColumn = i;
        }
    }
    if (rowIdColumn < 0)
        return fail(SQLITE_ERROR, QStringLiteral("the row cannot be identified: the select names no row id"));

    // A previous Update of this row changed its row id; the statement still holds the old one.
    const qint64 rowId = mUpdatedRowId.value_or(sqlite3_column_int64(mStatement, rowIdColumn));
    QString sql;
    QVariantList values;
    // With no changes a do-nothing UPDATE still runs, so sqlite3_changes can show whether the row
    // exists.
    if (mChanged.isEmpty()) {
        // Nothing to write: still report a row that has gone.
        sql = QStringLiteral("UPDATE ") + TableSchema::QuoteIdentifier(mTable) + QStringLiteral(" SET rowid = rowid WHERE rowid = ?");
    } else {
        QStringList sets;
        for (int index : std::as_const(mChanged)) {
            sets.append(TableSchema::QuoteIdentifier(mSourceColumns.at(index)) + QStringLiteral(" = ?"));
            values.append(*mEdited.at(index));
        }
        sql = QStringLiteral("UPDATE ") + TableSchema::QuoteIdentifier(mTable) + QStringLiteral(" SET ")
            + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
    }
    // The row id binds to the last "?", after the SET values in mChanged order.
    values.append(rowId);

    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db->Handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        db->SetErrorFromHandle(rc);
        sqlite3_finalize(stmt);
        return fail(db->ErrorCode(), db->ErrorMessage());
    }
    // A transaction is begun only once the statement has prepared.
    if (!db->EnsureTransaction()) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool ran = db->RunStatement(stmt, values);
    sqlite3_finalize(stmt);
    if (!ran)
        return fail(db->ErrorCode(), db->ErrorMessage());
    // Zero changes means no row has that id any more.
    if (sqlite3_changes(db->Handle()) == 0)
        return fail(SQLITE_NOTFOUND, QStringLiteral("the row to update no longer exists"));

    // Later updates of this row must use the new id.
    if (mChanged.contains(rowIdColumn))
        mUpdatedRowId = mEdited.at(rowIdColumn)->toLongLong();
    // Cleared so a later Update does not write the same values again.
    mChanged.clear();
    return true;
}
