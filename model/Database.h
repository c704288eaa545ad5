#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class DatabaseCursor;

// One connection to an SQLite 3 file, over the sqlite3 C API.
//
// Every value goes into a statement as a bound parameter. Each write
// (Execute of a changing statement, InsertRecord, DatabaseCursor::Update)
// runs inside an explicit transaction: when none is open the write begins
// one, and the caller ends it with Commit() or Rollback(). A transaction
// takes the file's write lock as it begins (BEGIN IMMEDIATE): what it reads
// stays as read until it ends, and its writes never find the lock taken by
// another program in between. A write that fails
// rolls the open transaction back at once (keeping its error), so no failed
// write ever leaves a transaction behind for later writes or for VACUUM;
// Commit() and Rollback() without an open transaction succeed and do nothing.
// VACUUM and PRAGMA statements never begin a transaction. After every
// operation Error()/ErrorCode()/ErrorMessage() describe its outcome; the code
// is the SQLite result code of the failed call.
//
// Other programs may have the file open too (a database browser, a sync or
// backup tool). Every operation waits up to kBusyTimeoutMs for a lock that
// another program holds before it fails with SQLITE_BUSY.
class Database {
public:
    static constexpr int kBusyTimeoutMs = 5000;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The database file's location (set before connecting; readable after
    // closing).
    void SetDatabaseFile(const QString& path);
    QString DatabaseFile() const;

    // Creates the file at the location and connects to it. False on failure.
    bool CreateDatabaseFile();
    // Connects to an existing file. SQLite opens lazily, so the connection
    // is probed with one read: a file that is not a database fails here.
    bool Connect();
    // Closes the connection (rolling back an open transaction first); open
    // cursors end there.
    void Close();
    bool IsConnected() const;
    // True when the file holds nothing at all: no table, view, index or
    // trigger. Nothing when that cannot be read.
    std::optional<bool> IsEmpty();

    // Runs a statement that returns no rows. False on failure.
    bool Execute(const QString& sql, const QVariantList& params = {});
    // Runs a select; the rows are read forward through the cursor, which
    // stands on the first row (or past the end when there is none). nullptr
    // when the statement cannot be run or its first step fails.
    std::unique_ptr<DatabaseCursor> Select(const QString& sql, const QVariantList& params = {});
    // Inserts one row: values for the named columns; SQLite assigns an
    // omitted INTEGER PRIMARY KEY. False on failure.
    bool InsertRecord(const QString& table, const QVector<QPair<QString, QString>>& columns);
    // The row id of the last successful insert.
    qint64 LastRowId() const;

    // Begins a transaction that holds the file's write lock from the start.
    bool Begin();
    bool Commit();
    bool Rollback();
    // Rolls back the open transaction after a failed operation, keeping that
    // operation's error for the caller to report.
    void RollbackAfterFailure();
    bool InTransaction() const;

    // Whole-database copies through SQLite's online backup, which reads and
    // writes under SQLite's own locks: a copy is never taken of a file in the
    // middle of another program's change, nor written into one. The other
    // file is opened as any program opens it, so what another program that
    // was cut off left beside it is settled first (SQLite rolls a journal
    // back, and reads a write-ahead log as part of the file). The file read
    // is locked for reading before the other is touched: while another
    // program keeps it locked past the wait, nothing is written. Both files
    // keep a rollback journal: a copy of a file in write-ahead-log mode is
    // given its rollback journal back (the mode is part of the copied
    // header), so a copy is one file, whole on its own.
    //
    // A copy succeeds once it has been committed, whatever comes after: true
    // means the written file holds the whole copy, false that it is as it
    // was. (Should another program take the written file the moment the
    // copy of a file in write-ahead-log mode is committed, the copy keeps
    // that mode, whole all the same.)
    //
    // Copies this database into the file at `path`: a new file is made; an
    // existing database is overwritten in one transaction, under its own
    // locks, after SQLite has settled what was left beside it; on failure it
    // is left as it was. A symbolic link at `path` is not followed
    // (SQLITE_CANTOPEN_SYMLINK). False on failure, with the error: SQLITE_BUSY
    // when another program kept either file locked, SQLITE_NOTADB when the
    // file at `path` is not a database. Fails without an attempt while a
    // transaction is open.
    bool BackupTo(const QString& path);
    // Replaces the whole content of this database with the database in the
    // file at `path`, in one transaction: on failure this database is left
    // as it was. Open cursors end first, since their reads would hold the
    // write back. Fails without an attempt while a transaction is open.
    bool RestoreFrom(const QString& path);
    // Whether the last failure of BackupTo or RestoreFrom came from the other
    // file (the one at `path`) rather than this database.
    bool OtherFileFailed() const;

    // Compacts the file ("VACUUM"). Compacting only tidies the file, so it is
    // worth one wait for another program's lock, not more: once a compaction
    // on this connection has given up waiting, later ones are left out
    // (false, with SQLITE_BUSY).
    bool Compact();

    bool Error() const;
    int ErrorCode() const;
    QString ErrorMessage() const;
    // Whether the last operation failed because the file stayed locked (by
    // another program, or another connection) past the wait.
    bool Locked() const;
    // Whether the last operation failed because a file it read is not a
    // database, or a damaged one.
    bool NotADatabase() const;

    // For the cursor and tests.
    sqlite3* Handle() const;

private:
    friend class DatabaseCursor;
    void SetError(int code, const QString& message);
    void SetErrorFromHandle(int code);
    void ClearError();
    bool EnsureTransaction();
    bool BeginImmediate();
    bool OpenWithFlags(int flags);
    bool Probe();
    bool BindParams(sqlite3_stmt* stmt, const QVariantList& params);
    bool RunStatement(sqlite3_stmt* stmt, const QVariantList& params);
    void FailWrite(int code);
    // Ends every open cursor, finalizing its statement.
    void DetachCursors();
    // Clears the last outcome; false, with the error, when no database is
    // open or a transaction is (a copy needs the whole file).
    bool StartCopy();
    // A connection on the other file of a whole-database copy.
    struct CopyEnd;
    // Fails the copy at its other file, with that file's error.
    bool FailAtOtherFile(const CopyEnd& other);
    // Fails the copy at this database, with this error.
    bool FailHere(int code, const QString& message);
    // Writes the copy of this database, locked for reading, into the file at
    // `path`.
    bool WriteCopy(const QString& path);
    // Clears the last outcome; false, with the not-open error, when no
    // database is open.
    bool StartOperation();
    // Ends the open transaction with `sql` (COMMIT or ROLLBACK); without one
    // it succeeds and does nothing. When `failIsWriteFailure`, a failed end
    // is handled like a failed write: rolled back, so nothing stays open.
    bool EndTransaction(const char* sql, bool failIsWriteFailure);
    // A cursor that is going away.
    void Forget(DatabaseCursor* cursor);
    // The name of the table's INTEGER PRIMARY KEY column (which holds the
    // row id), or empty text; looked up once per table until the schema may
    // have changed.
    QString RowIdAlias(const QString& table);
    void ForgetLayouts();

    sqlite3* mDb = nullptr;
    // Lets cursors notice that their connection object has gone.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    QString mPath;
    std::vector<DatabaseCursor*> mCursors;
    QHash<QString, QString> mRowIdAliases;
    int mErrorCode = 0;
    QString mErrorMessage;
    bool mOtherFileFailed = false;
    // A compaction gave up waiting for another program's lock.
    bool mCompactionGaveUp = false;
};
