// The connection and its cursor: transactions, failed writes, reading and
// editing rows, and what a file's own schema may do.

#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "support/CompactionCount.h"
#include "support/FileBytes.h"
#include "support/ScratchDatabase.h"
#include "support/WatchingProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

namespace {

// Gives the Decision column of every row, in ID order. A failed Select yields an empty list,
// because the loop checks the cursor before using it.
QStringList Titles(Database& db)
{
    QStringList titles;
    auto cursor = db.Select(QStringLiteral("SELECT Decision FROM Decisions ORDER BY ID"));
    for (; cursor && !cursor->AtEnd(); cursor->MoveNext())
        titles.append(cursor->Text(0));
    return titles;
}

// The connection's journal mode: "delete" for a rollback journal, "wal".
QString JournalMode(Database& db)
{
    // An empty string means the query gave no cursor or no row.
    auto cursor = db.Select(QStringLiteral("PRAGMA journal_mode"));
    return cursor && !cursor->AtEnd() ? cursor->Text(0) : QString();
}

// Makes a database at `path` in write-ahead-log mode, with pages of
// `pageSize` bytes (0: SQLite's default), holding the one decision "w".
bool MakeLogModeDatabase(const QString& path, int pageSize = 0)
{
    // Each step runs only if the one before it succeeded. The page size is set first, before WAL
    // mode and the table give the file content. Commit is needed because writes through Database
    // stay in an open transaction until committed. The last check confirms the file really
    // switched to wal.
    auto wal = testsupport::NewDatabaseFile(path);
    return wal
        && (pageSize == 0 || wal->Execute(QStringLiteral("PRAGMA page_size = %1").arg(pageSize)))
        && wal->Execute(QStringLiteral("PRAGMA journal_mode = WAL")) && wal->Execute(testsupport::kCreateDecisions)
        && wal->InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("w")}})
        && wal->Commit() && JournalMode(*wal) == QLatin1String("wal");
}

// Reads the named column from the current row through to the end, so the cursor is left at its
// end.
QStringList Column(DatabaseCursor& cursor, const QString& column)
{
    QStringList values;
    for (; !cursor.AtEnd(); cursor.MoveNext())
        values.append(cursor.Text(column));
    return values;
}

}  // namespace

// Each slot is one Qt Test case, and a slot with a _data partner runs once per row added there.
// Scratch databases and copies are made in mTemp, whose files stay for the whole run.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void failedWriteLeavesNoTransaction_data();
    void failedWriteLeavesNoTransaction();
    void commitAndRollbackWithoutTransaction();
    void endingTheTransaction_data();
    void endingTheTransaction();
    void operationsNeedAnOpenDatabase();
    void cursorReadsNullAsEmpty();
    void cursorReadsEachKindOfValue_data();
    void cursorReadsEachKindOfValue();
    void cursorUpdateWritesRowById();
    void cursorUpdateFailures_data();
    void cursorUpdateFailures();
    void editedColumnsReadBackUntilTheNextRow();
    void rowCountComesBackToTheCurrentRow();
    void cursorEndsWithItsConnection();
    void cursorReadToItsEndHoldsNothingOpen();
    void tableLayoutFollowsSchemaChanges_data();
    void tableLayoutFollowsSchemaChanges();
    void boundValueIsNeverSql();
    void foreignSchemaIsNotTrusted();
    void emptyFile_data();
    void emptyFile();
    void wholeDatabaseCopies();
    void failedCopiesLeaveTheDatabase_data();
    void failedCopiesLeaveTheDatabase();
    void copiesKeepARollbackJournal();
    void committedCopyCountsWhateverFollows_data();
    void committedCopyCountsWhateverFollows();
    void compactionWaitsOnce();

private:
    QTemporaryDir mTemp;
    // A scratch database with the Decisions table and rows 0..2.
    std::unique_ptr<Database> ScratchDatabase();
};

std::unique_ptr<Database> TestDatabase::ScratchDatabase()
{
    // Hands this test object's temporary folder to the shared helper.
    return testsupport::ScratchDatabase(mTemp);
}

void TestDatabase::failedWriteLeavesNoTransaction_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("execute") << "execute";
    QTest::newRow("insert record") << "insert";
    QTest::newRow("cursor update") << "update";
}

void TestDatabase::failedWriteLeavesNoTransaction()
{
    QFETCH(QString, write);
    auto db = ScratchDatabase();
    QVERIFY(db);
    // Every change to Decisions is refused from now on.
    QVERIFY(db->Execute(QStringLiteral(
        "CREATE TRIGGER no_insert BEFORE INSERT ON Decisions BEGIN SELECT RAISE(ABORT, 'refused'); END; "
        "CREATE TRIGGER no_update BEFORE UPDATE ON Decisions BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    // Committed first, so the triggers survive the rollback that the failed write causes.
    QVERIFY(db->Commit());
    // An earlier change in the same transaction goes too.
    QVERIFY(db->Execute(QStringLiteral("CREATE TABLE Scratch (x)")));
    QVERIFY(db->InTransaction());

    bool ok = true;
    if (write == QLatin1String("execute")) {
        ok = db->Execute(QStringLiteral("INSERT INTO Decisions (Decision) VALUES (?)"), {QStringLiteral("x")});
    } else if (write == QLatin1String("insert")) {
        ok = db->InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("x")}});
    } else {
        auto cursor = db->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {1});
        QVERIFY(cursor && !cursor->AtEnd());
        cursor->Edit();
        cursor->SetText(QStringLiteral("Decision"), QStringLiteral("x"));
        ok = cursor->Update();
    }

    // Every write path reports the trigger's RAISE as SQLITE_CONSTRAINT with its message. The
    // failure also rolls back the whole transaction, which is why the Scratch table made before it
    // is gone.
    QVERIFY(!ok);
    QCOMPARE(db->ErrorCode(), SQLITE_CONSTRAINT);
    QCOMPARE(db->ErrorMessage(), QStringLiteral("refused"));
    QVERIFY(!db->InTransaction());
    auto scratch = db->Select(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Scratch'"));
    QVERIFY(scratch && scratch->AtEnd());

    // Later writes and compacting work.
    QVERIFY(db->Execute(QStringLiteral("VACUUM")));
    // No trigger guards DELETE, so this write succeeds.
    QVERIFY(db->Execute(QStringLiteral("DELETE FROM Decisions WHERE ID = ?"), {2}));
    QVERIFY(db->Commit());
    QVERIFY(db->Execute(QStringLiteral("VACUUM")));
}

void TestDatabase::commitAndRollbackWithoutTransaction()
{
    auto db = ScratchDatabase();
    QVERIFY(!db->InTransaction());
    // With no transaction open, Commit and Rollback succeed as no-ops and set no error.
    QVERIFY(db->Commit());
    QVERIFY(db->Rollback());
    QVERIFY(!db->Error());
}

void TestDatabase::endingTheTransaction_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<int>("parent");  // the child row's reference
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("stored");  // child rows afterwards

    // Parent 1 exists and 7 does not. Because the key is deferred, inserting 7 succeeds and the
    // check fails only at COMMIT, after which nothing is stored. Rolling back the bad row
    // succeeds, since the check is never made.
    QTest::newRow("commit keeps the write") << true << 1 << true << 1;
    QTest::newRow("rollback drops the write") << false << 1 << true << 0;
    QTest::newRow("failed commit rolls back") << true << 7 << false << 0;
    QTest::newRow("rollback of a write that could not commit") << false << 7 << true << 0;
}

void TestDatabase::endingTheTransaction()
{
    QFETCH(bool, commit);
    QFETCH(int, parent);
    QFETCH(bool, ok);
    QFETCH(int, stored);
    auto db = ScratchDatabase();
    QVERIFY(db);
    // A deferred foreign key is checked only at COMMIT.
    QVERIFY(db->Execute(QStringLiteral("PRAGMA foreign_keys = ON")));
    QVERIFY(db->Execute(QStringLiteral("CREATE TABLE Parent (ID integer PRIMARY KEY)")));
    QVERIFY(db->Execute(QStringLiteral(
        "CREATE TABLE Child (P integer REFERENCES Parent(ID) DEFERRABLE INITIALLY DEFERRED)")));
    QVERIFY(db->Execute(QStringLiteral("INSERT INTO Parent (ID) VALUES (1)")));
    QVERIFY(db->Commit());

    // The insert opens a transaction implicitly, which both Commit and Rollback then end.
    QVERIFY(db->Execute(QStringLiteral("INSERT INTO Child (P) VALUES (?)"), {parent}));
    QVERIFY(db->InTransaction());
    QCOMPARE(commit ? db->Commit() : db->Rollback(), ok);
    QCOMPARE(db->Error(), !ok);
    if (!ok)
        QCOMPARE(db->ErrorCode() & 0xff, SQLITE_CONSTRAINT);
    // Even a failed commit leaves no transaction open.
    QVERIFY(!db->InTransaction());
    auto rows = db->Select(QStringLiteral("SELECT * FROM Child"));
    QVERIFY(rows);
    QCOMPARE(rows->RowCount(), stored);
}

void TestDatabase::operationsNeedAnOpenDatabase()
{
    // This Database is never connected. Every operation fails with SQLITE_MISUSE and the same
    // message, and Select returns null.
    Database db;
    const QList<std::function<bool()>> operations = {
        [&] { return db.Begin(); },
        [&] { return db.Commit(); },
        [&] { return db.Rollback(); },
        [&] { return db.Execute(QStringLiteral("DELETE FROM Decisions")); },
        [&] { return db.Select(QStringLiteral("SELECT * FROM Decisions")) != nullptr; },
        [&] { return db.InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("x")}}); },
    };
    for (const auto& operation : operations) {
        QVERIFY(!operation());
        QCOMPARE(db.ErrorCode(), SQLITE_MISUSE);
        QCOMPARE(db.ErrorMessage(), QStringLiteral("database is not open"));
    }
    QVERIFY(!db.InTransaction());
}

void TestDatabase::cursorReadsNullAsEmpty()
{
    auto db = ScratchDatabase();
    auto cursor = db->Select(QStringLiteral("SELECT Notes, ID FROM Decisions"));
    QVERIFY(cursor);
    // RowCount gives 3 before any row is read, and the loop below still starts at the first row.
    QCOMPARE(cursor->RowCount(), 3);
    QList<qint64> ids;
    for (; !cursor->AtEnd(); cursor->MoveNext()) {
        QVERIFY(cursor->IsNull(QStringLiteral("Notes")));
        // A NULL column reads as a null QString and as 0, while IsNull still tells it apart.
        QCOMPARE(cursor->Text(QStringLiteral("Notes")), QString());
        QCOMPARE(cursor->Int64(QStringLiteral("Notes")), 0);
        ids.append(cursor->Int64(QStringLiteral("ID")));
    }
    QCOMPARE(ids, (QList<qint64>{0, 1, 2}));
    QCOMPARE(cursor->Text(QStringLiteral("ID")), QString());  // past the end
}

void TestDatabase::cursorUpdateWritesRowById()
{
    auto db = ScratchDatabase();
    // The ID is bound as the text "1", and the row is still found.
    auto cursor = db->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {QStringLiteral("1")});
    QVERIFY(cursor && !cursor->AtEnd());
    cursor->Edit();
    cursor->SetText(QStringLiteral("Pros"), QStringLiteral("cheap\nnear"));
    cursor->SetText(QStringLiteral("ProRatings"), QStringLiteral("5\n8"));
    // Update writes the edited values to the row with this ID inside a transaction, which Commit
    // then ends.
    QVERIFY(cursor->Update());
    QVERIFY(db->Commit());

    auto all = db->Select(QStringLiteral("SELECT ID, Decision, Pros, ProRatings FROM Decisions"));
    QStringList seen;
    for (; !all->AtEnd(); all->MoveNext())
        seen.append(all->Text(QStringLiteral("ID")) + QLatin1Char('|') + all->Text(QStringLiteral("Decision"))
                    + QLatin1Char('|') + all->Text(QStringLiteral("Pros")) + QLatin1Char('|')
                    + all->Text(QStringLiteral("ProRatings")));
    // Each entry is ID|Decision|Pros|ProRatings. NULL columns read as empty, and the embedded
    // newlines survive the round trip.
    QCOMPARE(seen, (QStringList{QStringLiteral("0|d0||"), QStringLiteral("1|d1|cheap\nnear|5\n8"),
                                QStringLiteral("2|d2||")}));
}

void TestDatabase::cursorUpdateFailures_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("deleteFirst");
    // Each row makes Update fail a different way. The row may be gone, the column may not be in
    // the result, the select may lack ID so the row cannot be found again, or the column may be an
    // expression with no table column behind it.
    QTest::newRow("row deleted meanwhile") << "SELECT * FROM Decisions WHERE ID = 1" << "Pros" << true;
    QTest::newRow("not a column") << "SELECT * FROM Decisions WHERE ID = 1" << "Nope" << false;
    QTest::newRow("no row id in the select") << "SELECT Decision FROM Decisions WHERE ID = 1" << "Decision" << false;
    QTest::newRow("expression column") << "SELECT ID, upper(Pros) AS P FROM Decisions WHERE ID = 1" << "P" << false;
}

void TestDatabase::cursorUpdateFailures()
{
    QFETCH(QString, select);
    QFETCH(QString, column);
    QFETCH(bool, deleteFirst);
    auto db = ScratchDatabase();
    auto cursor = db->Select(select);
    QVERIFY(cursor && !cursor->AtEnd());
    // The row is deleted after the cursor has read it, so the cursor still holds the old row's
    // values.
    if (deleteFirst) {
        QVERIFY(db->Execute(QStringLiteral("DELETE FROM Decisions WHERE ID = 1")));
        QVERIFY(db->Commit());
    }
    cursor->Edit();
    cursor->SetText(column, QStringLiteral("changed"));

    // Every such failure sets an error code and message and leaves no transaction open.
    QVERIFY(!cursor->Update());
    QVERIFY(db->Error());
    QVERIFY(db->ErrorCode() != 0);
    QVERIFY(!db->ErrorMessage().isEmpty());
    QVERIFY(!db->InTransaction());
}

void TestDatabase::boundValueIsNeverSql()
{
    auto db = ScratchDatabase();
    // A bound value is compared as data: this quoted text matches no ID.
    auto rows = db->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {QStringLiteral("0' OR '1'='1")});
    QVERIFY(rows);
    QCOMPARE(rows->RowCount(), 0);
    QVERIFY(db->Execute(QStringLiteral("DELETE FROM Decisions WHERE ID = ?"), {QStringLiteral("1 OR 1=1")}));
    QVERIFY(db->Commit());
    // The DELETE with "1 OR 1=1" removed nothing, so all three rows remain.
    QCOMPARE(db->Select(QStringLiteral("SELECT * FROM Decisions"))->RowCount(), 3);
}

void TestDatabase::foreignSchemaIsNotTrusted()
{
    auto db = ScratchDatabase();
    QVERIFY(db);
    int trusted = -1;
    int defensive = -1;
    // A value of -1 leaves each setting unchanged and writes its current value into the int.
    sqlite3_db_config(db->Handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    sqlite3_db_config(db->Handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    QCOMPARE(trusted, 0);
    QCOMPARE(defensive, 1);

    // Defensive mode: the schema table cannot be rewritten by a statement.
    db->Execute(QStringLiteral("PRAGMA writable_schema = ON"));
    QVERIFY(!db->Execute(QStringLiteral("UPDATE sqlite_master SET sql = 'create table Decisions (x)'")));
    // Rollback ends whatever the two statements left open before the table is read again.
    db->Rollback();
    auto rows = db->Select(QStringLiteral("SELECT * FROM Decisions"));
    QVERIFY(rows);
    QCOMPARE(rows->RowCount(), 3);
}

void TestDatabase::cursorReadsEachKindOfValue_data()
{
    // The whole column is what Int64 gives. Reals truncate toward zero, and text holding a number,
    // with spaces around it allowed, gives that number's whole part. Other text and blobs give 0,
    // and a blob reads back as text made of its bytes.
    QTest::addColumn<QString>("value");  // an SQL expression
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("whole");
    QTest::addColumn<bool>("null");
    QTest::newRow("integer") << "42" << "42" << qint64(42) << false;
    QTest::newRow("negative integer") << "-7" << "-7" << qint64(-7) << false;
    QTest::newRow("real") << "2.5" << "2.5" << qint64(2) << false;
    QTest::newRow("real, negative") << "-2.5" << "-2.5" << qint64(-2) << false;
    QTest::newRow("text of a whole number") << "' 12 '" << " 12 " << qint64(12) << false;
    QTest::newRow("text of a fraction") << "'7.9'" << "7.9" << qint64(7) << false;
    QTest::newRow("other text") << "'Zoë'" << QString::fromUtf8("Zoë") << qint64(0) << false;
    QTest::newRow("blob") << "x'4869'" << "Hi" << qint64(0) << false;
    QTest::newRow("null") << "NULL" << "" << qint64(0) << true;
}

void TestDatabase::cursorReadsEachKindOfValue()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(qint64, whole);
    QFETCH(bool, null);
    auto db = ScratchDatabase();
    // The expression is placed straight into the SQL. The second column checks that reading one
    // column leaves the other readable.
    auto cursor = db->Select(QStringLiteral("SELECT %1 AS v, 'second' AS w").arg(value));
    QVERIFY(cursor && !cursor->AtEnd());
    // Column names match without regard to case, and an unknown name gives -1.
    QCOMPARE(cursor->ColumnIndex(QStringLiteral("V")), 0);
    QCOMPARE(cursor->ColumnIndex(QStringLiteral("none")), -1);
    // By name and by index, as often as wanted.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(cursor->Text(QStringLiteral("v")), text);
        QCOMPARE(cursor->Text(0), text);
        QCOMPARE(cursor->Int64(0), whole);
        QCOMPARE(cursor->IsNull(0), null);
    }
    QCOMPARE(cursor->Text(1), QStringLiteral("second"));
    // Indexes outside the columns read as a null string rather than failing.
    QCOMPARE(cursor->Text(2), QString());
    QCOMPARE(cursor->Text(-1), QString());
}

void TestDatabase::editedColumnsReadBackUntilTheNextRow()
{
    auto db = ScratchDatabase();
    auto cursor = db->Select(QStringLiteral("SELECT * FROM Decisions ORDER BY ID"));
    QVERIFY(cursor && !cursor->AtEnd());
    cursor->Edit();
    cursor->SetText(QStringLiteral("Notes"), QStringLiteral("12"));
    // Between Edit and Update, reads return the pending value, converted the same way as a stored
    // one.
    QCOMPARE(cursor->Text(QStringLiteral("Notes")), QStringLiteral("12"));
    QCOMPARE(cursor->Int64(QStringLiteral("Notes")), qint64(12));
    QVERIFY(!cursor->IsNull(QStringLiteral("Notes")));
    QVERIFY(cursor->Update());
    // After Update, the current row still reads the value just written.
    QCOMPARE(cursor->Text(QStringLiteral("Notes")), QStringLiteral("12"));
    QVERIFY(db->Commit());

    // The next row is read as stored.
    cursor->MoveNext();
    QCOMPARE(cursor->Text(QStringLiteral("Decision")), QStringLiteral("d1"));
    QVERIFY(cursor->IsNull(QStringLiteral("Notes")));

    // An update that changes the row's ID finds the row again by its new ID.
    cursor->Edit();
    cursor->SetText(QStringLiteral("ID"), QStringLiteral("40"));
    QVERIFY(cursor->Update());
    // A second SetText and Update on the same row, without another Edit, also succeed, finding the
    // row by its new ID 40.
    cursor->SetText(QStringLiteral("Decision"), QStringLiteral("forty"));
    QVERIFY(cursor->Update());
    QVERIFY(db->Commit());
    cursor->Close();

    auto rows = db->Select(QStringLiteral("SELECT * FROM Decisions ORDER BY ID"));
    // Row 1 became ID 40, so it sorts last with the title forty.
    QCOMPARE(Column(*rows, QStringLiteral("Decision")), (QStringList{"d0", "d2", "forty"}));
}

void TestDatabase::rowCountComesBackToTheCurrentRow()
{
    auto db = ScratchDatabase();
    auto cursor = db->Select(QStringLiteral("SELECT * FROM Decisions ORDER BY ID"));
    cursor->MoveNext();
    cursor->Edit();
    cursor->SetText(QStringLiteral("Decision"), QStringLiteral("edited"));
    // RowCount counts every row, yet leaves the cursor on the row with ID 1, its pending edit
    // still readable.
    QCOMPARE(cursor->RowCount(), 3);
    QCOMPARE(cursor->Int64(QStringLiteral("ID")), qint64(1));
    QCOMPARE(cursor->Text(QStringLiteral("Decision")), QStringLiteral("edited"));
    cursor->MoveNext();
    cursor->MoveNext();
    QVERIFY(cursor->AtEnd());
    // Counting at the end leaves the cursor at its end.
    QCOMPARE(cursor->RowCount(), 3);
    QVERIFY(cursor->AtEnd());
    cursor->Close();
    // A closed cursor counts no rows.
    QCOMPARE(cursor->RowCount(), 0);
}

void TestDatabase::cursorEndsWithItsConnection()
{
    auto db = ScratchDatabase();
    auto cursor = db->Select(QStringLiteral("SELECT * FROM Decisions"));
    QVERIFY(cursor && !cursor->AtEnd());

    // Closing the connection ends its cursors. They read as at their end and empty, MoveNext is
    // allowed, and Update fails with SQLITE_MISUSE.
    db->Close();

    QVERIFY(cursor->AtEnd());
    QCOMPARE(cursor->Text(QStringLiteral("Decision")), QString());
    cursor->MoveNext();
    QVERIFY(!cursor->Update());
    QCOMPARE(db->ErrorCode(), SQLITE_MISUSE);

    // A reopened connection leaves the old cursor ended; the file can be
    // replaced meanwhile, as a restore does.
    QVERIFY(db->Connect());
    QVERIFY(cursor->AtEnd());
    auto fresh = db->Select(QStringLiteral("SELECT * FROM Decisions"));
    QVERIFY(fresh && !fresh->AtEnd());

    // A cursor may outlive its connection object.
    db.reset();
    // Destroying the Database ends the cursor made on the reopened connection as well.
    QVERIFY(fresh->AtEnd());
    QVERIFY(!fresh->Update());
}

void TestDatabase::cursorReadToItsEndHoldsNothingOpen()
{
    auto db = ScratchDatabase();
    auto all = db->Select(QStringLiteral("SELECT * FROM Decisions"));
    QCOMPARE(Column(*all, QStringLiteral("Decision")), (QStringList{"d0", "d1", "d2"}));
    auto none = db->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {99});
    // A select with no matching rows is at its end from the start.
    QVERIFY(none && none->AtEnd());
    // Compacting needs every statement finished: the two cursors above still
    // exist but hold nothing open.
    QVERIFY(db->Execute(QStringLiteral("VACUUM")));

    // A cursor standing on a row is a statement in progress.
    auto open = db->Select(QStringLiteral("SELECT * FROM Decisions"));
    // open has not been read to its end, so VACUUM fails until open is closed.
    QVERIFY(!db->Execute(QStringLiteral("VACUUM")));
    open->Close();
    QVERIFY(db->Execute(QStringLiteral("VACUUM")));
}

void TestDatabase::tableLayoutFollowsSchemaChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("column renamed") << "rename";
    QTest::newRow("table dropped and made again") << "drop";
    QTest::newRow("made in a transaction rolled back") << "rollback";
}

// The cursor finds a row again by the table's INTEGER PRIMARY KEY; once the
// table's layout changes, the new layout is used.
void TestDatabase::tableLayoutFollowsSchemaChanges()
{
    QFETCH(QString, change);
    auto db = ScratchDatabase();
    // T begins with k as its INTEGER PRIMARY KEY.
    QVERIFY(db->Execute(QStringLiteral("CREATE TABLE T (k integer PRIMARY KEY, v)")));
    QVERIFY(db->Execute(QStringLiteral("INSERT INTO T (k, v) VALUES (1, 'a'), (2, 'b')")));
    if (change == QLatin1String("rollback")) {
        // The first layout is looked up inside the transaction that made it.
        auto cursor = db->Select(QStringLiteral("SELECT k, v FROM T WHERE k = 1"));
        cursor->Edit();
        cursor->SetText(QStringLiteral("v"), QStringLiteral("x"));
        QVERIFY(cursor->Update());
        cursor->Close();
        // The rollback drops T, so the next CREATE makes it with id as the key and k as a plain
        // column.
        QVERIFY(db->Rollback());
        QVERIFY(db->Execute(QStringLiteral("CREATE TABLE T (id integer PRIMARY KEY, k, v)")));
        QVERIFY(db->Execute(QStringLiteral("INSERT INTO T (id, k, v) VALUES (1, 2, 'a'), (2, 1, 'b')")));
    } else {
        // Committed so that the first layout is in the file before the cursor updates through it.
        QVERIFY(db->Commit());
        auto cursor = db->Select(QStringLiteral("SELECT k, v FROM T WHERE k = 1"));
        cursor->Edit();
        cursor->SetText(QStringLiteral("v"), QStringLiteral("x"));
        QVERIFY(cursor->Update());
        QVERIFY(db->Commit());
        cursor->Close();
        if (change == QLatin1String("rename")) {
            // Renaming k to id and adding a new k gives the same shape as the other cases: id is
            // the key and k = 3 - id. So id 1 gets k 2, and id 2 gets k 1.
            QVERIFY(db->Execute(QStringLiteral("ALTER TABLE T RENAME COLUMN k TO id")));
            QVERIFY(db->Execute(QStringLiteral("ALTER TABLE T ADD COLUMN k")));
            QVERIFY(db->Execute(QStringLiteral("UPDATE T SET k = 3 - id, v = 'a' WHERE id = 1")));
            QVERIFY(db->Execute(QStringLiteral("UPDATE T SET k = 3 - id WHERE id = 2")));
        } else {
            QVERIFY(db->Execute(QStringLiteral("DROP TABLE T")));
            QVERIFY(db->Execute(QStringLiteral("CREATE TABLE T (id integer PRIMARY KEY, k, v)")));
            QVERIFY(db->Execute(QStringLiteral("INSERT INTO T (id, k, v) VALUES (1, 2, 'a'), (2, 1, 'b')")));
        }
    }
    QVERIFY(db->Commit());

    // Now k is a plain column: the row with k = 1 has the id 2.
    auto cursor = db->Select(QStringLiteral("SELECT id, k, v FROM T WHERE k = 1"));
    QVERIFY(cursor && !cursor->AtEnd());
    cursor->Edit();
    cursor->SetText(QStringLiteral("v"), QStringLiteral("changed"));
    // Writing by k as if it were still the key would change the row with id 1. The list checked
    // below shows that the row with id 2 changed.
    QVERIFY(cursor->Update());
    QVERIFY(db->Commit());
    cursor->Close();

    auto rows = db->Select(QStringLiteral("SELECT v FROM T ORDER BY id"));
    // The row with id 1 holds 'a' in every case; in the rename case it was set explicitly.
    QCOMPARE(Column(*rows, QStringLiteral("v")), (QStringList{"a", "changed"}));
}

void TestDatabase::emptyFile_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("empty");
    // A setting alone, or a table made and dropped again, still counts as empty. Only a remaining
    // table or view makes the file non-empty.
    QTest::newRow("zero bytes") << QStringList{} << true;
    QTest::newRow("a setting only") << QStringList{QStringLiteral("PRAGMA user_version = 7")} << true;
    QTest::newRow("table made and dropped") << QStringList{QStringLiteral("CREATE TABLE T (x)"),
                                                           QStringLiteral("DROP TABLE T")}
                                            << true;
    QTest::newRow("a table") << QStringList{QStringLiteral("CREATE TABLE T (x)")} << false;
    QTest::newRow("a view") << QStringList{QStringLiteral("CREATE VIEW V AS SELECT 1")} << false;
}

void TestDatabase::emptyFile()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, empty);
    // The file name uses the length of the data tag, and the tags here all differ in length, so
    // each row gets its own file.
    const QString path = mTemp.filePath(QStringLiteral("empty-%1.db").arg(QString::fromLatin1(QTest::currentDataTag()).size()));
    // A leftover from an earlier run is removed, then the file is made again with zero bytes.
    QFile::remove(path);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Database db;
    db.SetDatabaseFile(path);
    // Connect opens the zero-byte file as a new database.
    QVERIFY(db.Connect());
    for (const QString& statement : statements)
        QVERIFY(db.Execute(statement));
    QVERIFY(db.Commit());
    // IsEmpty gives a value only while connected. After Close it gives nullopt.
    QCOMPARE(db.IsEmpty(), std::optional<bool>(empty));
    db.Close();
    QCOMPARE(db.IsEmpty(), std::nullopt);
}

// A copy made with BackupTo restores with RestoreFrom, over whatever the
// database held, and ends the cursors that were open on it.
void TestDatabase::wholeDatabaseCopies()
{
    auto db = ScratchDatabase();
    QVERIFY(db);
    const QString copy = mTemp.filePath(QStringLiteral("copy.db"));
    // BackupTo runs outside a transaction and sets no error.
    QVERIFY(db->BackupTo(copy));
    QVERIFY(!db->Error());

    QVERIFY(db->Execute(QStringLiteral("DELETE FROM Decisions WHERE ID > 0")));
    QVERIFY(db->Execute(QStringLiteral("CREATE TABLE Extra (x)")));
    QVERIFY(db->Commit());
    auto open = db->Select(QStringLiteral("SELECT Decision FROM Decisions"));
    QVERIFY(open && !open->AtEnd());

    QVERIFY(db->RestoreFrom(copy));
    // The restore ends the cursor that was open on the database.
    QVERIFY(open->AtEnd());
    QCOMPARE(Titles(*db), (QStringList{"d0", "d1", "d2"}));
    // The Extra table was made after the backup, so it is gone and Select fails.
    QVERIFY(!db->Select(QStringLiteral("SELECT * FROM Extra")));
    // The connection writes on as before.
    QVERIFY(db->InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("d3")}}));
    QVERIFY(db->Commit());
    QCOMPARE(Titles(*db), (QStringList{"d0", "d1", "d2", "d3"}));
}

void TestDatabase::failedCopiesLeaveTheDatabase_data()
{
    // The code is compared on its low byte. locked says whether the copy gave up waiting on
    // another connection's lock, and otherFile says whether the copy's other file failed rather
    // than this database.
    QTest::addColumn<QString>("copy");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("otherFile");  // the failure came from the other file of the copy
    QTest::newRow("backup into a folder") << "backup into a folder" << SQLITE_CANTOPEN << false << true;
    QTest::newRow("backup into a text file") << "backup into a text file" << SQLITE_NOTADB << false << true;
    QTest::newRow("restore from a missing file") << "restore from a missing file" << SQLITE_CANTOPEN << false << true;
    QTest::newRow("restore from a text file") << "restore from a text file" << SQLITE_NOTADB << false << true;
    QTest::newRow("restore inside a transaction") << "restore inside a transaction" << SQLITE_MISUSE << false << false;
    QTest::newRow("backup inside a transaction") << "backup inside a transaction" << SQLITE_MISUSE << false << false;
    // Another connection holds one of the files: the copy waits for it, then
    // gives up, saying which file it was.
    QTest::newRow("restore under a reader") << "restore under a reader" << SQLITE_BUSY << true << false;
    QTest::newRow("backup under a writer") << "backup under a writer" << SQLITE_BUSY << true << false;
    QTest::newRow("backup into a file being written") << "backup into a file being written" << SQLITE_BUSY << true
                                                      << true;
    QTest::newRow("restore from a file being written") << "restore from a file being written" << SQLITE_BUSY << true
                                                       << true;
}

void TestDatabase::failedCopiesLeaveTheDatabase()
{
    QFETCH(QString, copy);
    QFETCH(int, code);
    QFETCH(bool, locked);
    QFETCH(bool, otherFile);
    auto db = ScratchDatabase();
    QVERIFY(db);
    // good holds d0 to d2, and then the database loses row 2. So if Titles still reads d0, d1
    // afterwards, no failed restore copied anything in.
    const QString good = mTemp.filePath(QStringLiteral("good.db"));
    QVERIFY(db->BackupTo(good));
    QVERIFY(db->Execute(QStringLiteral("DELETE FROM Decisions WHERE ID = 2")));
    QVERIFY(db->Commit());
    const QString text = mTemp.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a database\n").repeated(100));
    }
    // Kept to show that no failed copy writes into good.
    const QByteArray goodBytes = testsupport::ReadFile(good);

    // Another connection, holding `held` in the middle of a change or in a
    // read.
    sqlite3* other = nullptr;
    // Opens a second raw connection on held and runs sql, leaving its transaction open. It is
    // ended and closed only after the copy.
    auto hold = [&](const QString& held, const char* sql) {
        QCOMPARE(sqlite3_open(held.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // An exclusive transaction with a pending UPDATE keeps other connections from reading or
    // writing that file.
    const char* const kChange = "BEGIN EXCLUSIVE; UPDATE Decisions SET Notes = 'other';";
    bool ok = true;
    if (copy == QLatin1String("backup into a folder")) {
        const QString folder = mTemp.filePath(QStringLiteral("a folder"));
        QVERIFY(QDir().mkpath(folder));
        ok = db->BackupTo(folder);
    } else if (copy == QLatin1String("backup into a text file")) {
        ok = db->BackupTo(text);
    } else if (copy == QLatin1String("restore from a missing file")) {
        ok = db->RestoreFrom(mTemp.filePath(QStringLiteral("missing.db")));
    } else if (copy == QLatin1String("restore from a text file")) {
        ok = db->RestoreFrom(text);
    } else if (copy.endsWith(QLatin1String("inside a transaction"))) {
        // This write leaves a transaction open, and both copies refuse to run inside it with
        // SQLITE_MISUSE.
        QVERIFY(db->Execute(QStringLiteral("UPDATE Decisions SET Notes = 'n'")));
        ok = copy.startsWith(QLatin1String("restore")) ? db->RestoreFrom(good) : db->BackupTo(good);
        // Left for its owner to end.
        QVERIFY(db->InTransaction());
    } else if (copy == QLatin1String("restore under a reader")) {
        // A read transaction holds the database file, which a restore must write.
        hold(db->DatabaseFile(), "BEGIN; SELECT count(*) FROM Decisions;");
        ok = db->RestoreFrom(good);
    } else if (copy == QLatin1String("backup under a writer")) {
        hold(db->DatabaseFile(), kChange);
        ok = db->BackupTo(good);
    } else {
        hold(good, kChange);
        ok = copy.startsWith(QLatin1String("restore")) ? db->RestoreFrom(good) : db->BackupTo(good);
    }
    // The error state is read before Rollback and the other connection's release run.
    const int seen = db->ErrorCode();
    const bool seenLocked = db->Locked();
    const bool seenOtherFile = db->OtherFileFailed();
    const QString message = db->ErrorMessage();
    // Ends the transaction left by the inside-a-transaction rows. Outside a transaction it is a
    // no-op.
    db->Rollback();
    if (other) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }

    QVERIFY(!ok);
    QCOMPARE(seen & 0xff, code);
    QCOMPARE(seenLocked, locked);
    QCOMPARE(seenOtherFile, otherFile);
    QVERIFY(!message.isEmpty());
    // Still d0, d1, and good is byte for byte as before, so the failed copy changed neither file.
    QCOMPARE(Titles(*db), (QStringList{"d0", "d1"}));
    QCOMPARE(testsupport::ReadFile(good), goodBytes);
}

// A copy in write-ahead-log mode passes that mode on in its header; both
// copies leave a rollback journal, so that a copy is one file, whole on its
// own, and the database takes pages of any size.
void TestDatabase::copiesKeepARollbackJournal()
{
    const QString walFile = mTemp.filePath(QStringLiteral("wal.db"));
    QVERIFY(MakeLogModeDatabase(walFile, 1024));
    auto db = ScratchDatabase();
    QVERIFY(db);
    QVERIFY(db->Execute(QStringLiteral("PRAGMA journal_mode = WAL")));

    QVERIFY(db->RestoreFrom(walFile));
    // The restored database is in delete mode, even though it was in WAL mode before the restore.
    QCOMPARE(JournalMode(*db), QStringLiteral("delete"));
    QCOMPARE(Titles(*db), QStringList{"w"});
    QVERIFY(!QFileInfo::exists(db->DatabaseFile() + QStringLiteral("-wal")));

    QVERIFY(db->Execute(QStringLiteral("PRAGMA journal_mode = WAL")));
    const QString copy = mTemp.filePath(QStringLiteral("copy.db"));
    QVERIFY(db->BackupTo(copy));
    // Only copy.db itself is present, with no journal or log file left beside it.
    QStringList beside = QDir(mTemp.path()).entryList({QStringLiteral("copy.db*")}, QDir::Files);
    QCOMPARE(beside, QStringList{"copy.db"});
    Database reread;
    reread.SetDatabaseFile(copy);
    QVERIFY(reread.Connect());
    QCOMPARE(JournalMode(reread), QStringLiteral("delete"));
    QCOMPARE(Titles(reread), QStringList{"w"});
}

// Once a copy has been committed it is whole, and nothing after it fails
// the copy: here another program takes the written file the moment the copy
// of a database in write-ahead-log mode is in it, so that it cannot be given
// its rollback journal back. The copy succeeds all the same, in that mode.
void TestDatabase::committedCopyCountsWhateverFollows_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("backup") << false;
    QTest::newRow("restore") << true;
}
void TestDatabase::committedCopyCountsWhateverFollows()
{
    QFETCH(bool, restore);
    testsupport::WatchingProgram::TraceConnections();
    auto db = ScratchDatabase();
    QVERIFY(db);
    const QString other = mTemp.filePath(QStringLiteral("other.db"));
    QVERIFY(MakeLogModeDatabase(other));
    // For a backup, the scratch database is first given other's WAL-mode contents. other is then
    // removed, so the backup writes a fresh file.
    if (!restore) {
        QVERIFY(db->RestoreFrom(other));
        QVERIFY(db->Execute(QStringLiteral("PRAGMA journal_mode = WAL")));
        QVERIFY(QFile::remove(other));
    }
    // written is the file the copy writes into: the database itself for a restore, other for a
    // backup.
    const QString written = restore ? db->DatabaseFile() : other;

    testsupport::WatchingProgram watcher(written);
    const bool copied = restore ? db->RestoreFrom(other) : db->BackupTo(other);
    // Locked confirms the watcher took the file during the copy, and Release lets it go before the
    // file is read again.
    QVERIFY(watcher.Locked());
    QVERIFY(watcher.Release());

    QVERIFY(copied);
    QVERIFY(!db->Error());
    Database reread;
    reread.SetDatabaseFile(written);
    QVERIFY(reread.Connect());
    QCOMPARE(Titles(reread), QStringList{"w"});
    // The copy keeps wal mode, since its rollback journal could not be given back, and it still
    // counts as a success.
    QCOMPARE(JournalMode(reread), QStringLiteral("wal"));
}

// Compacting is worth one wait for another program's lock: once a
// compaction has given up waiting, later ones on the connection are left
// out without waiting.
void TestDatabase::compactionWaitsOnce()
{
    auto db = ScratchDatabase();
    QVERIFY(db);
    int compactions = 0;
    // compactions counts each compaction that is attempted on this handle.
    testsupport::CountCompactions(db->Handle(), &compactions);
    QVERIFY(db->Compact());
    QCOMPARE(compactions, 1);

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(db->DatabaseFile().toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE on the other connection holds a write lock, so this compaction waits, gives
    // up and reports Locked.
    QVERIFY(!db->Compact());
    QVERIFY(db->Locked());
    // The second try fails without being attempted, so the count rises only to 2.
    QVERIFY(!db->Compact());
    QVERIFY(db->Locked());
    QCOMPARE(compactions, 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The connection goes on with everything else.
    QCOMPARE(Titles(*db), (QStringList{"d0", "d1", "d2"}));
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
