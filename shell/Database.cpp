/*
 * Wraps one SQLite connection on the file named by SetDatabaseFile(). OpenWithFlags() closes any
 * earlier connection, then opens, restricts and probes the file. Each operation first clears the
 * last error and refuses a closed connection; a failure leaves its code and message for Error(),
 * ErrorCode() and ErrorMessage(). A write from Execute() or InsertRecord() opens a transaction
 * when none is open and leaves it open, so writes persist only after Commit(): a failed write or
 * Close() rolls back everything pending. Select() copies every row into a DatabaseCursor at once,
 * with the column names, source columns, single source table and row ids.
 */
#include "shell/Database.h"

#include "shell/DatabaseCursor.h"

#include <sqlite3.h>

namespace {

// Finalizes a prepared statement when it goes out of scope.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Finalizing a null statement does nothing, so a prepare that failed leaves nothing to clean
    // up.
    ~Statement() { sqlite3_finalize(stmt); }
};

const QString kNotOpen = QStringLiteral("database is not open");

// Doubles each embedded quote and wraps the whole name, so any table or column name is read as a
// name: my"t becomes "my""t".
QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The first keyword of a statement, upper-cased.
QString FirstKeyword(const char* sql)
{
    const QString text = QString::fromUtf8(sql).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    return text.left(end).toUpper();
}

bool NeverInTransaction(sqlite3_stmt* stmt)
{
    const QString keyword = FirstKeyword(sqlite3_sql(stmt));
    return keyword == QLatin1String("VACUUM") || keyword == QLatin1String("PRAGMA");
}

QVariant ColumnValue(sqlite3_stmt* stmt, int column)
{
    // The storage class of the value decides, not the declared column type: NULL gives an invalid
    // QVariant, an integer qint64, a real double, text QString and a blob QByteArray.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return QVariant::fromValue<double>(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // The byte count is passed, so text holding a NUL character is kept whole.
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    default:
        return QVariant();
    }
}

}  // namespace

Database::Database() = default;

Database::~Database()
{
    Close();
}

void Database::SetDatabaseFile(const QString& path)
{
    mPath = path;
}

QString Database::DatabaseFile() const
{
    return mPath;
}

bool Database::OpenWithFlags(int flags)
{
    ClearError();
    // Closing first rolls back the earlier connection's uncommitted writes before another file
    // opens.
    if (mDb)
        Close();
    if (mPath.isEmpty()) {
        SetError(SQLITE_CANTOPEN, QStringLiteral("no database file was given"));
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(mPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails; its message is preferred, and
        // the handle is closed either way.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        SetError(rc, message);
        return false;
    }
    mDb = db;
    // The file may come from outside (a restored backup): its schema is not
    // trusted to call functions with side effects from views or triggers, and
    // no statement may alter the file's structure directly.
    sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int*>(nullptr));
    // A failed probe leaves no open connection, and the caller gets the probe's code and message.
    if (!Probe()) {
        const int code = mErrorCode;
        const QString message = mErrorMessage;
        Close();
        SetError(code, message);
        return false;
    }
    return true;
}

// SQLite reads the file only when a statement needs it: one read of the
// schema makes a file that is not a database fail now rather than later.
bool Database::Probe()
{
    // count(*) always yields one row, so anything other than SQLITE_ROW, such as SQLITE_NOTADB for
    // a file that is not a database, is a failure.
    Statement st;
    int rc = sqlite3_prepare_v2(mDb, "SELECT count(*) FROM sqlite_master", -1, &st.stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_ROW) {
        SetErrorFromHandle(rc);
        return false;
    }
    return true;
}

bool Database::CreateDatabaseFile()
{
    // An existing file is opened as well; only a missing one is created.
    return OpenWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::Connect()
{
    // Without SQLITE_OPEN_CREATE, a missing file fails with SQLITE_CANTOPEN instead of being made
    // empty.
    return OpenWithFlags(SQLITE_OPEN_READWRITE);
}

void Database::Close()
{
    if (!mDb)
        return;
    // Writes still pending in an open transaction are discarded, not committed, when the
    // connection closes.
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(mDb);
    mDb = nullptr;
}

bool Database::IsConnected() const
{
    return mDb != nullptr;
}

bool Database::BindParams(sqlite3_stmt* stmt, const QVariantList& params)
{
    // Values go to parameters 1, 2, ... in order. Fewer values leave the remaining parameters
    // unbound, which SQLite reads as NULL; more values are refused with SQLITE_RANGE.
    const int count = sqlite3_bind_parameter_count(stmt);
    if (params.size() > count) {
        SetError(SQLITE_RANGE, QStringLiteral("too many values for the statement's parameters"));
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
                rc = sqlite3_bind_int64(stmt, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(stmt, i + 1, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Any other type, QString and unsigned 64-bit values included, binds as its
                // toString() text in UTF-8. SQLITE_TRANSIENT makes SQLite copy the bytes before
                // the local array goes away.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, i + 1, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            SetErrorFromHandle(rc);
            return false;
        }
    }
    return true;
}

bool Database::RunStatement(sqlite3_stmt* stmt, const QVariantList& params)
{
    if (!BindParams(stmt, params))
        return false;
    int rc;
    // Any rows the statement returns are stepped over and dropped.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        SetErrorFromHandle(rc);
        return false;
    }
    return true;
}

bool Database::StartOperation()
{
    ClearError();
    // Clearing the last error here means Error() reports only on the latest operation.
    if (!mDb) {
        SetError(SQLITE_MISUSE, kNotOpen);
        return false;
    }
    return true;
}

// A failed write: keep its error, and roll back whatever transaction is open.
void Database::FailWrite(int code)
{
    // The rollback discards every write since BEGIN, not only the failed one: if one Execute
    // inserts row A and the next fails on row B, neither row stays.
    const QString message = mErrorMessage;
    if (mDb && !sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    SetError(code, message);
}

bool Database::Execute(const QString& sql, const QVariantList& params)
{
    if (!StartOperation())
        return false;
    const QByteArray text = sql.toUtf8();
    const char* rest = text.constData();
    bool first = true;
    // The string may hold several statements, and each prepare consumes one while tail points past
    // it. Parameters bind to the first only: "UPDATE t SET a = ?; DELETE FROM u" with {5} binds 5
    // to the UPDATE and runs the DELETE with none.
    while (rest && *rest) {
        Statement st;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(mDb, rest, -1, &st.stmt, &tail);
        if (rc != SQLITE_OK) {
            SetErrorFromHandle(rc);
            // A prepare error, such as a syntax error in the third statement, also rolls back the
            // first two statements' writes.
            FailWrite(rc);
            return false;
        }
        rest = tail;
        if (!st.stmt)  // only blanks or a comment were left
            break;
        const bool write = !sqlite3_stmt_readonly(st.stmt) && !NeverInTransaction(st.stmt);
        if (write && !EnsureTransaction())
            return false;
        if (!RunStatement(st.stmt, first ? params : QVariantList())) {
            FailWrite(mErrorCode);
            return false;
        }
        first = false;
    }
    return true;
}

std::unique_ptr<DatabaseCursor> Database::Select(const QString& sql, const QVariantList& params)
{
    if (!StartOperation())
        return nullptr;
    Statement st;
    // Only the first statement is prepared; any text after it is ignored.
    int rc = sqlite3_prepare_v2(mDb, sql.toUtf8().constData(), -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        return nullptr;
    }
    if (!st.stmt) {
        SetError(SQLITE_MISUSE, QStringLiteral("no statement was given"));
        return nullptr;
    }

    const int columnCount = sqlite3_column_count(st.stmt);
    QStringList columns;
    QStringList sources;
    QString table;
    bool oneTable = true;
    // Each column's origin name is recorded. table stays set only when every column with a table
    // comes from that same one in the main database; an expression such as count(*) has no table
    // and does not clear it.
    for (int i = 0; i < columnCount; ++i) {
        columns.append(QString::fromUtf8(sqlite3_column_name(st.stmt, i)));
        const char* origin = sqlite3_column_origin_name(st.stmt, i);
        const char* tableName = sqlite3_column_table_name(st.stmt, i);
        const char* dbName = sqlite3_column_database_name(st.stmt, i);
        sources.append(origin ? QString::fromUtf8(origin) : QString());
        if (!tableName)
            continue;
        const QString name = QString::fromUtf8(tableName);
        if (!dbName || qstrcmp(dbName, "main") != 0 || (!table.isEmpty() && table != name))
            oneTable = false;
        table = name;
    }
    if (!oneTable)
        table.clear();

    // The column that holds the row id: the table's INTEGER PRIMARY KEY.
    int rowIdColumn = -1;
    // table_info gives one row per column: the name in column 1, the declared type in column 2 and
    // the place in the primary key in column 5. The alias counts only for a one-column key
    // declared INTEGER: with t(id INTEGER PRIMARY KEY, name TEXT), SELECT name, id FROM t gives
    // rowIdColumn 1. With PRIMARY KEY(a, b), only a selected rowid, oid or _rowid_ counts, and the
    // first match wins.
    if (!table.isEmpty()) {
        QString alias;
        int keys = 0;
        Statement info;
        const QByteArray pragma = "PRAGMA main.table_info(" + QuoteIdentifier(table).toUtf8() + ")";
        if (sqlite3_prepare_v2(mDb, pragma.constData(), -1, &info.stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(info.stmt) == SQLITE_ROW) {
                if (sqlite3_column_int(info.stmt, 5) > 0) {
                    ++keys;
                    const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 2)));
                    if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                        alias = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 1)));
                }
            }
        }
        if (keys != 1)
            alias.clear();
        for (int i = 0; i < columnCount && rowIdColumn < 0; ++i) {
            const QString& source = sources.at(i);
            if (source.isEmpty())
                continue;
            if ((!alias.isEmpty() && source.compare(alias, Qt::CaseInsensitive) == 0)
                || source.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0
                || source.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0
                || source.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0)
                rowIdColumn = i;
        }
    }

    if (!BindParams(st.stmt, params))
        return nullptr;

    QVector<QVector<QVariant>> rows;
    QVector<qint64> rowIds;
    // When rowIdColumn was found, rowIds gets one id per row, in the same order as rows.
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        QVector<QVariant> row;
        row.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            row.append(ColumnValue(st.stmt, i));
        if (rowIdColumn >= 0)
            rowIds.append(sqlite3_column_int64(st.stmt, rowIdColumn));
        rows.append(std::move(row));
    }
    // A step error returns no cursor, not the rows read so far.
    if (rc != SQLITE_DONE) {
        SetErrorFromHandle(rc);
        return nullptr;
    }
    std::unique_ptr<DatabaseCursor> cursor(
        new DatabaseCursor(this, table, columns, sources, std::move(rows), std::move(rowIds)));
    cursor->mRowIdColumn = rowIdColumn;
    return cursor;
}

bool Database::InsertRecord(const QString& table, const QVector<QPair<QString, QString>>& columns)
{
    if (!StartOperation())
        return false;
    // Every value binds as text, in the order of the pairs, and an empty list inserts a row of
    // column defaults. For table t, {("name","A"),("score","3")} gives INSERT INTO "t" ("name",
    // "score") VALUES (?, ?).
    QString sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(table);
    QVariantList values;
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (const auto& column : columns) {
            names.append(QuoteIdentifier(column.first));
            marks.append(QStringLiteral("?"));
            values.append(column.second);
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    Statement st;
    const int rc = sqlite3_prepare_v2(mDb, sql.toUtf8().constData(), -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        FailWrite(rc);
        return false;
    }
    // Preparing before opening the transaction means an unknown table or column fails without
    // starting one.
    if (!EnsureTransaction())
        return false;
    if (!RunStatement(st.stmt, values)) {
        FailWrite(mErrorCode);
        return false;
    }
    return true;
}

qint64 Database::LastRowId() const
{
    // Returns the row id of the connection's most recent successful insert, or 0 while closed.
    return mDb ? sqlite3_last_insert_rowid(mDb) : 0;
}

bool Database::Begin()
{
    if (!StartOperation())
        return false;
    // SQLite refuses BEGIN while a transaction is open, including one that an earlier write
    // opened.
    const int rc = sqlite3_exec(mDb, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        return false;
    }
    return true;
}

bool Database::Commit()
{
    return EndTransaction("COMMIT", true);
}

bool Database::Rollback()
{
    return EndTransaction("ROLLBACK", false);
}

bool Database::EndTransaction(const char* sql, bool failIsWriteFailure)
{
    if (!StartOperation())
        return false;
    // With no transaction open, this succeeds without running anything.
    if (sqlite3_get_autocommit(mDb))
        return true;
    const int rc = sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        // A commit that failed (e.g. the file is locked) leaves nothing open.
        if (failIsWriteFailure)
            FailWrite(rc);
        return false;
    }
    return true;
}

bool Database::InTransaction() const
{
    return mDb && !sqlite3_get_autocommit(mDb);
}

bool Database::Error() const
{
    return mErrorCode != 0;
}

int Database::ErrorCode() const
{
    return mErrorCode;
}

QString Database::ErrorMessage() const
{
    return mErrorMessage;
}

sqlite3* Database::Handle() const
{
    return mDb;
}

void Database::SetError(int code, const QString& message)
{
    mErrorCode = code;
    mErrorMessage = message;
}

void Database::SetErrorFromHandle(int code)
{
    const char* message = mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(code);
    // A failure reported with SQLITE_OK is stored as SQLITE_ERROR, so Error() still reports it.
    SetError(code == SQLITE_OK ? SQLITE_ERROR : code, QString::fromUtf8(message));
}

void Database::ClearError()
{
    mErrorCode = 0;
    mErrorMessage.clear();
}

bool Database::EnsureTransaction()
{
    // A write joins whatever transaction is open, whether Begin() or an earlier write started it.
    if (!sqlite3_get_autocommit(mDb))
        return true;
    const int rc = sqlite3_exec(mDb, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        return false;
    }
    return true;
}
