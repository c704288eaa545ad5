#include "model/Database.h"

#include "model/DatabaseCursor.h"
#include "model/TableSchema.h"

#include <algorithm>

#include <sqlite3.h>

namespace {

// Finalizes a prepared statement when it goes out of scope.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

const QString kNotOpen = QStringLiteral("database is not open");

// The first keyword of a statement, upper-cased.
QString FirstKeyword(const char* sql)
{
    const QString text = QString::fromUtf8(sql).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    return text.left(end).toUpper();
}

bool NeverInTransaction(const QString& keyword)
{
    return keyword == QLatin1String("VACUUM") || keyword == QLatin1String("PRAGMA");
}

bool ChangesSchema(const QString& keyword)
{
    return keyword == QLatin1String("CREATE") || keyword == QLatin1String("DROP")
        || keyword == QLatin1String("ALTER");
}

// The message of the failure `rc` of a call on `db`.
QString MessageOf(sqlite3* db, int rc)
{
    if (db && sqlite3_errcode(db) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// The result code of the failure `rc` of a call on `db`, with the detail
// SQLite has for it (SQLITE_CANTOPEN_SYMLINK, say).
int CodeOf(sqlite3* db, int rc)
{
    const int extended = db ? sqlite3_extended_errcode(db) : SQLITE_OK;
    return (extended & 0xff) == (rc & 0xff) ? extended : rc;
}

// A failed call on a connection: its code and message, taken before
// anything else runs on the connection.
struct Failure {
    int code = SQLITE_OK;
    QString message;
    Failure() = default;
    Failure(sqlite3* db, int rc) : code(CodeOf(db, rc)), message(MessageOf(db, rc)) {}
    explicit operator bool() const { return code != SQLITE_OK; }
};

// One read of the schema. SQLite reads a file only when a statement needs
// it, and that first read is when it settles what another program left
// beside the file: a hot journal is rolled back, a write-ahead log is read
// as part of the file. SQLITE_OK or the result code of the failure.
int ReadSchema(sqlite3* db)
{
    Statement st;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st.stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st.stmt);
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Begins a transaction on `db` and reads it, so that it holds the file's
// read lock until the transaction ends.
Failure BeginRead(sqlite3* db)
{
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Failure(db, rc);
    rc = ReadSchema(db);
    if (rc == SQLITE_OK)
        return {};
    const Failure failure(db, rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
}

// Makes the file of `db` use SQLite's rollback journal. A file in
// write-ahead-log mode has its log checkpointed into it and leaves that mode;
// the log and its index beside the file go. That needs the file to itself:
// while another program has it open, this fails with SQLITE_BUSY.
Failure UseRollbackJournal(sqlite3* db)
{
    int rc = ReadSchema(db);
    if (rc != SQLITE_OK)
        return Failure(db, rc);
    Statement st;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = DELETE", -1, &st.stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_ROW)
        return Failure(db, rc);
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
    if (qstrcmp(mode, "delete") == 0)
        return {};
    Failure stays;
    stays.code = SQLITE_ERROR;
    stays.message = QStringLiteral("the file stays in %1 journal mode").arg(QString::fromUtf8(mode));
    return stays;
}

// Whether the main database of `db`, read in the transaction open on it, is
// in write-ahead-log mode: a copy of it then carries that mode in its header.
// When that cannot be read, the answer is yes, so that the copy is tidied.
bool InLogMode(sqlite3* db)
{
    Statement st;
    if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &st.stmt, nullptr) != SQLITE_OK
        || sqlite3_step(st.stmt) != SQLITE_ROW)
        return true;
    return qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)), "wal") == 0;
}

// Copies every page of the main database of `from` into the main database of
// `to` in one step: one read transaction on `from` (the one open on it, if
// any) and one write transaction on `to`, each taken under SQLite's locks
// with its connection's wait for other programs. The copy is committed when
// this succeeds; a failed copy is rolled back, leaving `to` as it was.
Failure CopyPages(sqlite3* to, sqlite3* from)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return Failure(to, sqlite3_errcode(to));
    const int step = sqlite3_backup_step(backup, -1);
    // SQLITE_DONE: every page was copied and the write committed.
    const int finish = sqlite3_backup_finish(backup);
    if (step == SQLITE_DONE)
        return {};
    return Failure(to, finish != SQLITE_OK ? finish : step);
}

// Once a copy has been committed it is whole, and what follows only tidies
// it: a copy of a database in write-ahead-log mode is given its rollback
// journal back (see UseRollbackJournal). When another program has taken the
// file by then, the copy stays in that mode, still whole; that is no failure
// of the copy.
void TidyCommittedCopy(sqlite3* copy, bool carriesLogMode)
{
    if (carriesLogMode)
        UseRollbackJournal(copy);
}

}  // namespace

// The other end of a whole-database copy: a connection of its own on `path`,
// waiting for other programs' locks as the main connection does. `failure`
// holds the outcome of the last step on it.
struct Database::CopyEnd {
    sqlite3* db = nullptr;
    Failure failure;

    CopyEnd(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            failure = Failure(db, rc);
            return;
        }
        sqlite3_busy_timeout(db, Database::kBusyTimeoutMs);
    }
    CopyEnd(const CopyEnd&) = delete;
    CopyEnd& operator=(const CopyEnd&) = delete;
    ~CopyEnd() { sqlite3_close_v2(db); }

    bool Opened() const { return !failure; }

    // Records the outcome of a step; true when it succeeded.
    bool Succeeded(Failure outcome)
    {
        failure = std::move(outcome);
        return !failure;
    }
};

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
    if (mDb)
        Close();
    if (mPath.isEmpty()) {
        SetError(SQLITE_CANTOPEN, QStringLiteral("no database file was given"));
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(mPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        SetError(rc, message);
        return false;
    }
    mDb = db;
    sqlite3_busy_timeout(mDb, kBusyTimeoutMs);
    // The file may come from outside (a restored backup): its schema is not
    // trusted to call functions with side effects from views or triggers, and
    // no statement may alter the file's structure directly.
    sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int*>(nullptr));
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
    const int rc = ReadSchema(mDb);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        return false;
    }
    return true;
}

bool Database::CreateDatabaseFile()
{
    return OpenWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::Connect()
{
    return OpenWithFlags(SQLITE_OPEN_READWRITE);
}

void Database::DetachCursors()
{
    const std::vector<DatabaseCursor*> cursors = std::move(mCursors);
    mCursors.clear();
    for (DatabaseCursor* cursor : cursors)
        cursor->Detach();
}

void Database::Close()
{
    // Cursors end with the connection; their statements must go before it.
    DetachCursors();
    ForgetLayouts();
    if (!mDb)
        return;
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(mDb);
    mDb = nullptr;
}

bool Database::IsConnected() const
{
    return mDb != nullptr;
}

std::optional<bool> Database::IsEmpty()
{
    std::unique_ptr<DatabaseCursor> schema = Select(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!schema)
        return std::nullopt;
    return schema->Int64(0) == 0;
}

bool Database::BindParams(sqlite3_stmt* stmt, const QVariantList& params)
{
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
    if (!mDb) {
        SetError(SQLITE_MISUSE, kNotOpen);
        return false;
    }
    return true;
}

// A failed write: keep its error, and roll back whatever transaction is open.
void Database::FailWrite(int code)
{
    // What the transaction did to the schema is undone too.
    ForgetLayouts();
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
    while (rest && *rest) {
        Statement st;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(mDb, rest, -1, &st.stmt, &tail);
        if (rc != SQLITE_OK) {
            SetErrorFromHandle(rc);
            FailWrite(rc);
            return false;
        }
        rest = tail;
        if (!st.stmt)  // only blanks or a comment were left
            break;
        const QString keyword = FirstKeyword(sqlite3_sql(st.stmt));
        const bool write = !sqlite3_stmt_readonly(st.stmt) && !NeverInTransaction(keyword);
        if (write && !EnsureTransaction())
            return false;
        if (ChangesSchema(keyword))
            ForgetLayouts();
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
    int rc = sqlite3_prepare_v2(mDb, sql.toUtf8().constData(), -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        return nullptr;
    }
    if (!st.stmt) {
        SetError(SQLITE_MISUSE, QStringLiteral("no statement was given"));
        return nullptr;
    }
    if (!BindParams(st.stmt, params))
        return nullptr;
    rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        SetErrorFromHandle(rc);
        return nullptr;
    }
    std::unique_ptr<DatabaseCursor> cursor(new DatabaseCursor(this, st.stmt, rc == SQLITE_DONE));
    st.stmt = nullptr;
    mCursors.push_back(cursor.get());
    return cursor;
}

void Database::Forget(DatabaseCursor* cursor)
{
    mCursors.erase(std::remove(mCursors.begin(), mCursors.end(), cursor), mCursors.end());
}

void Database::ForgetLayouts()
{
    mRowIdAliases.clear();
}

QString Database::RowIdAlias(const QString& table)
{
    const auto known = mRowIdAliases.constFind(table);
    if (known != mRowIdAliases.constEnd())
        return known.value();
    const QString alias = TableSchema::RowIdAlias(mDb, table);
    mRowIdAliases.insert(table, alias);
    return alias;
}

bool Database::InsertRecord(const QString& table, const QVector<QPair<QString, QString>>& columns)
{
    if (!StartOperation())
        return false;
    QString sql = QStringLiteral("INSERT INTO ") + TableSchema::QuoteIdentifier(table);
    QVariantList values;
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (const auto& column : columns) {
            names.append(TableSchema::QuoteIdentifier(column.first));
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
    return mDb ? sqlite3_last_insert_rowid(mDb) : 0;
}

bool Database::Begin()
{
    return StartOperation() && BeginImmediate();
}

// The write lock is taken at once, with the wait for other programs. Asked
// for while this connection still reads (a deferred transaction after its
// first select, or a cursor that is not finished), SQLite would not wait for
// it but fail at once: waiting could leave two programs each holding what
// the other waits for.
bool Database::BeginImmediate()
{
    const int rc = sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SetErrorFromHandle(rc);
        return false;
    }
    return true;
}

void Database::RollbackAfterFailure()
{
    FailWrite(mErrorCode);
}

bool Database::StartCopy()
{
    if (!StartOperation())
        return false;
    if (!sqlite3_get_autocommit(mDb)) {
        SetError(SQLITE_MISUSE, QStringLiteral("a transaction is open"));
        return false;
    }
    return true;
}

bool Database::BackupTo(const QString& path)
{
    if (!StartCopy())
        return false;
    // This database is locked for reading first: while another program
    // keeps it, the target is not touched.
    if (const Failure failure = BeginRead(mDb))
        return FailHere(failure.code, failure.message);
    const bool copied = WriteCopy(path);
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return copied;
}

bool Database::WriteCopy(const QString& path)
{
    CopyEnd target(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
    // The target's own journal or log is settled before it is written.
    if (!target.Opened() || !target.Succeeded(UseRollbackJournal(target.db)))
        return FailAtOtherFile(target);
    const bool carriesLogMode = InLogMode(mDb);
    if (!target.Succeeded(CopyPages(target.db, mDb)))
        return FailAtOtherFile(target);
    TidyCommittedCopy(target.db, carriesLogMode);
    return true;
}

bool Database::RestoreFrom(const QString& path)
{
    if (!StartCopy())
        return false;
    // A cursor's unfinished read keeps a shared lock that the copy's write
    // would wait on for ever.
    DetachCursors();
    ForgetLayouts();
    // Opened as any program opens it (read-only when the file cannot be
    // written), and locked for reading before this database is touched.
    CopyEnd source(path, SQLITE_OPEN_READWRITE);
    if (!source.Opened() || !source.Succeeded(BeginRead(source.db)))
        return FailAtOtherFile(source);
    // This database keeps its rollback journal: in write-ahead-log mode it
    // could not take pages of another size, and a source in that mode passes
    // it on in its header.
    if (const Failure failure = UseRollbackJournal(mDb))
        return FailHere(failure.code, failure.message);
    const bool carriesLogMode = InLogMode(source.db);
    if (const Failure failure = CopyPages(mDb, source.db))
        return FailHere(failure.code, failure.message);
    TidyCommittedCopy(mDb, carriesLogMode);
    return true;
}

bool Database::FailAtOtherFile(const CopyEnd& other)
{
    SetError(other.failure.code, other.failure.message);
    mOtherFileFailed = true;
    return false;
}

bool Database::FailHere(int code, const QString& message)
{
    SetError(code, message);
    return false;
}

bool Database::OtherFileFailed() const
{
    return mOtherFileFailed;
}

bool Database::Compact()
{
    if (mCompactionGaveUp) {
        SetError(SQLITE_BUSY, QStringLiteral("compaction left out: the database is in use"));
        return false;
    }
    const bool compacted = Execute(QStringLiteral("VACUUM"));
    mCompactionGaveUp = !compacted && Locked();
    return compacted;
}

bool Database::Commit()
{
    return EndTransaction("COMMIT", true);
}

bool Database::Rollback()
{
    ForgetLayouts();
    return EndTransaction("ROLLBACK", false);
}

bool Database::EndTransaction(const char* sql, bool failIsWriteFailure)
{
    if (!StartOperation())
        return false;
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

bool Database::Locked() const
{
    const int primary = mErrorCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Database::NotADatabase() const
{
    const int primary = mErrorCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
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
    SetError(code == SQLITE_OK ? SQLITE_ERROR : code, QString::fromUtf8(message));
}

void Database::ClearError()
{
    mErrorCode = 0;
    mErrorMessage.clear();
    mOtherFileFailed = false;
}

bool Database::EnsureTransaction()
{
    return !sqlite3_get_autocommit(mDb) || BeginImmediate();
}
