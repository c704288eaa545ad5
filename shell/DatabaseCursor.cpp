/*
 * Holds a select's rows in memory, walks them forward and writes edits of the current row back as
 * an UPDATE keyed by row id. Connection() goes through a weak pointer to the database's alive
 * token, so a cursor that outlives its Database sees no connection rather than a dangling one.
 * Text, Int64 and IsNull find columns by name; SetText records changed indexes in mChanged and the
 * first unwritable name in mBadColumn, which Update checks before it builds any SQL. MoveNext and
 * Edit reset that edit state.
 */
#include "shell/DatabaseCursor.h"

#include "shell/Database.h"

#include <sqlite3.h>

#include <cmath>

namespace {

// Doubles each embedded double quote and wraps the result in quotes, so my"tab becomes "my""tab"
// and a name cannot end the identifier early.
QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

DatabaseCursor::DatabaseCursor(Database* db, QString table, QStringList columns, QStringList sourceColumns,
                               QVector<QVector<QVariant>> rows, QVector<qint64> rowIds)
    : mDb(db),
      mDbAlive(db->mAlive),
      mTable(std::move(table)),
      mColumns(std::move(columns)),
      mSourceColumns(std::move(sourceColumns)),
      mRows(std::move(rows)),
      mRowIds(std::move(rowIds))
{
}

DatabaseCursor::~DatabaseCursor() = default;

Database* DatabaseCursor::Connection() const
{
    // An expired token means the Database is gone, so mDb must not be used.
    return mDbAlive.expired() ? nullptr : mDb;
}

bool DatabaseCursor::AtEnd() const
{
    // Close also empties mRows, so a closed cursor reads as past its end.
    return mClosed || mCurrent >= mRows.size();
}

void DatabaseCursor::MoveNext()
{
    if (AtEnd())
        return;
    // Values set on the row being left stay in its cached copy but are no longer marked as
    // changed, so Update never writes them.
    ++mCurrent;
    mEditing = false;
    mChanged.clear();
    mBadColumn.clear();
}

int DatabaseCursor::RowCount() const
{
    return static_cast<int>(mRows.size());
}

int DatabaseCursor::ColumnIndex(const QString& column) const
{
    for (int i = 0; i < mColumns.size(); ++i) {
        // With duplicate names, the first matching column wins.
        if (mColumns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DatabaseCursor::Text(const QString& column) const
{
    const int index = ColumnIndex(column);
    if (AtEnd() || index < 0)
        return {};
    const QVariant& value = mRows.at(mCurrent).at(index);
    if (value.isNull())
        return {};
    // Blob values are read as UTF-8 text.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

qint64 DatabaseCursor::Int64(const QString& column) const
{
    const int index = ColumnIndex(column);
    if (AtEnd() || index < 0)
        return 0;
    const QVariant& value = mRows.at(mCurrent).at(index);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Reals truncate toward zero, so 3.9 gives 3 and -3.9 gives -3, while NaN and infinities
        // give 0.
        return std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // A whole number is tried before a real, so " 42 " gives 42, "4.7" gives 4 and other text
        // gives 0.
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double d = text.toDouble(&ok);
        return ok && std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
    }
    default:
        return 0;
    }
}

bool DatabaseCursor::IsNull(const QString& column) const
{
    const int index = ColumnIndex(column);
    if (AtEnd() || index < 0)
        return true;
    return mRows.at(mCurrent).at(index).isNull();
}

void DatabaseCursor::Edit()
{
    mEditing = true;
    mChanged.clear();
    mBadColumn.clear();
}

void DatabaseCursor::SetText(const QString& column, const QString& value)
{
    if (AtEnd())
        return;
    mEditing = true;
    const int index = ColumnIndex(column);
    // An expression column has no table column to write. Only the first bad name is kept for
    // Update's error, and later valid sets are still recorded.
    if (index < 0 || mSourceColumns.at(index).isEmpty()) {
        if (mBadColumn.isEmpty())
            mBadColumn = column;
        return;
    }
    mRows[mCurrent][index] = value;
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
    // Each failure past the connection check sets the error and also calls FailWrite, which rolls
    // back the open transaction.
    auto fail = [db](int code, const QString& message) {
        db->SetError(code, message);
        db->FailWrite(code);
        return false;
    };
    if (AtEnd())
        return fail(SQLITE_MISUSE, QStringLiteral("no current row to update"));
    if (!mBadColumn.isEmpty())
        return fail(SQLITE_ERROR, QStringLiteral("no such column: ") + mBadColumn);
    // Each row needs its own row id, or the row cannot be found again.
    if (mTable.isEmpty() || mRowIds.size() != mRows.size())
        return fail(SQLITE_ERROR, QStringLiteral("the row cannot be identified: the select names no row id"));

    const qint64 rowId = mRowIds.at(mCurrent);
    QString sql;
    QVariantList values;
    if (mChanged.isEmpty()) {
        // Nothing to write: still report a row that has gone.
        sql = QStringLiteral("UPDATE ") + QuoteIdentifier(mTable) + QStringLiteral(" SET rowid = rowid WHERE rowid = ?");
    } else {
        QStringList sets;
        for (int index : std::as_const(mChanged)) {
            sets.append(QuoteIdentifier(mSourceColumns.at(index)) + QStringLiteral(" = ?"));
            values.append(mRows.at(mCurrent).at(index));
        }
        sql = QStringLiteral("UPDATE ") + QuoteIdentifier(mTable) + QStringLiteral(" SET ")
            + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
    }
    // The row id is bound last to match the WHERE placeholder, after the SET values in mChanged
    // order.
    values.append(rowId);

    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db->Handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        db->SetErrorFromHandle(rc);
        sqlite3_finalize(stmt);
        return fail(db->ErrorCode(), db->ErrorMessage());
    }
    // A failed EnsureTransaction returns without fail() and keeps the error that call set.
    if (!db->EnsureTransaction()) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool ran = db->RunStatement(stmt, values);
    sqlite3_finalize(stmt);
    if (!ran)
        return fail(db->ErrorCode(), db->ErrorMessage());
    if (sqlite3_changes(db->Handle()) == 0)
        return fail(SQLITE_NOTFOUND, QStringLiteral("the row to update no longer exists"));

    // When the row id column itself was edited, the cached id follows it, so a later Update finds
    // the row under its new id.
    if (mRowIdColumn >= 0 && mChanged.contains(mRowIdColumn))
        mRowIds[mCurrent] = mRows.at(mCurrent).at(mRowIdColumn).toLongLong();
    mEditing = false;
    mChanged.clear();
    return true;
}

void DatabaseCursor::Close()
{
    mClosed = true;
    mRows.clear();
    mRowIds.clear();
}
