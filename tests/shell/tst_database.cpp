// The decision database: opening and creating Trevalune.db through the
// application object, the error dialog and the quit request. The connection
// and its cursor are the model's (tests/model/tst_database.cpp).

#include "shell/App.h"
#include "shell/AppResources.h"
#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "shell/Globals.h"
#include "shell/QuitRequest.h"
#include "support/LiveMessageBoxes.h"
#include "support/RecordingPresenter.h"
#include "support/ScratchDatabase.h"
#include "workspace/MainWindow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QSoundEffect>
#include <QtTest>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// This is the folder where the application object keeps its database file, under the platform's
// generic data location.
QString DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Halvorn/Trevalune");
}

QString DatabasePath()
{
    return DataFolder() + QStringLiteral("/Trevalune.db");
}

// Runs SQL on a file directly through sqlite3, outside the code under test.
// Puts a plain text file, which SQLite cannot open as a database, at path.
bool WriteNotesFile(const QString& path)
{
    // Forty copies of a text line give a file that is not empty but lacks SQLite's header. Opening
    // it therefore fails with SQLITE_NOTADB instead of being taken as a new database.
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(QByteArray("These are my notes, not a database.\n").repeated(40)) > 0;
}

void RawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, so this helper also makes new database files. A failed
    // check here returns only from this helper, though the running test is still marked failed.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases the error buffer.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file hashes to an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// An event handler that throws.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override
    {
        // Only QEvent::User throws; every other event goes to QObject as usual.
        if (e->type() == QEvent::User)
            throw std::runtime_error("boom");
        return QObject::event(e);
    }
};

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Opening through the application object.
    void firstOpenCreatesTableAndSample();
    void emptyFileGetsTableAndSample_data();
    void emptyFileGetsTableAndSample();
    void nextInsertGetsIdOne();
    void existingFileWithoutTableOpensUntouched_data();
    void existingFileWithoutTableOpensUntouched();
    void reopenReplacesConnection();
    void connectFailureShowsErrorAndQuits_data();
    void connectFailureShowsErrorAndQuits();
    void fileThatCannotBeCreated();
    void failedSampleInsertRollsBackAndQuits();
    void failedCommitOfNewFileIsShownAndQuits();
    void halfMadeFileIsTakenAwayAgain();
    void startUpStopsAtADatabaseFailure_data();
    void startUpStopsAtADatabaseFailure();

    // The error dialog, compacting and the quit request.
    void displayDatabaseErrorText_data();
    void displayDatabaseErrorText();
    void displayDatabaseErrorRollsBackAfterDialog_data();
    void displayDatabaseErrorRollsBackAfterDialog();
    void defragWithoutOrClosedConnection();
    void requestQuitEndsRunningLoop();
    void quitHeldBackUntilSaid_data();
    void quitHeldBackUntilSaid();
    void exceptionInHandlerIsShown();

private:
    std::unique_ptr<RecordingPresenter> mPresenter;
    QTemporaryDir mTemp;
    // A scratch database with the Decisions table and rows 0..2.
    std::unique_ptr<Database> ScratchDatabase();
    // Globals::DB is open on the table and the one sample row of a first
    // start, committed.
    void VerifyFirstStartContents();
};

void TestDatabase::init()
{
    // Removes the whole data folder tree so every test starts with no database file. It then drops
    // any connection and quit request that a failed test left behind.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Halvorn"))
        .removeRecursively();
    Globals::DB.reset();
    App()->ClearQuitRequest();
    // Each test gets a fresh recorder. The checks read what was shown from its messages list, so
    // that list starts empty.
    mPresenter = std::make_unique<RecordingPresenter>();
}

void TestDatabase::cleanup()
{
    mPresenter.reset();
    Globals::DB.reset();
    App()->ClearQuitRequest();
}

std::unique_ptr<Database> TestDatabase::ScratchDatabase()
{
    return testsupport::ScratchDatabase(mTemp);
}

void TestDatabase::firstOpenCreatesTableAndSample()
{
    // With no file present, OpenDatabase must create the file, the table and the single committed
    // sample row. It must show nothing and not ask to quit.
    App()->OpenDatabase();

    QVERIFY(mPresenter->messages.isEmpty());
    QVERIFY(!App()->QuitRequested());
    QVERIFY(QFileInfo::exists(DatabasePath()));
    VerifyFirstStartContents();
}

void TestDatabase::emptyFileGetsTableAndSample_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("zero bytes") << "zero";
    QTest::newRow("database without any table") << "no table";
    QTest::newRow("table made and dropped again") << "dropped";
}

void TestDatabase::emptyFileGetsTableAndSample()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(DataFolder()));
    if (kind == QLatin1String("zero")) {
        // Opening for writing makes a zero-byte file.
        QFile file(DatabasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("no table")) {
        // Setting user_version writes a valid database header but no schema.
        RawExec(DatabasePath(), "PRAGMA user_version = 7");
    } else {
        // This leaves a file that once had a table and now has none.
        RawExec(DatabasePath(), "create table Other (x); drop table Other");
    }

    // None of the three files has anything in sqlite_master, so each must be treated like a
    // missing file.
    App()->OpenDatabase();

    QVERIFY(mPresenter->messages.isEmpty());
    QVERIFY(!App()->QuitRequested());
    VerifyFirstStartContents();

    // Saving works from now on.
    QVERIFY(Globals::DB->InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("Move?")}}));
    QVERIFY(Globals::DB->Commit());
    // The sample row holds ID 0, so the first saved decision gets ID 1.
    QCOMPARE(Globals::DB->LastRowId(), 1);
}

void TestDatabase::VerifyFirstStartContents()
{
    QVERIFY(Globals::DB && Globals::DB->IsConnected());
    QVERIFY(!Globals::DB->InTransaction());

    // sqlite_master must hold exactly the Decisions table, with no index, view or other object.
    auto schema = Globals::DB->Select(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    QVERIFY(schema);
    QCOMPARE(schema->RowCount(), 1);
    QCOMPARE(schema->Text(QStringLiteral("name")), QStringLiteral("Decisions"));
    // SQLite keeps the statement as given, apart from the case of its first words.
    const QString sql = schema->Text(QStringLiteral("sql"));
    // The first 13 characters, "create table " in either case, are compared without regard to
    // case; the rest must match exactly.
    QCOMPARE(sql.left(13).toLower(), testsupport::kCreateDecisions.left(13));
    QCOMPARE(sql.mid(13), testsupport::kCreateDecisions.mid(13));

    auto rows = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions"));
    QVERIFY(rows);
    QCOMPARE(rows->RowCount(), 1);
    QCOMPARE(rows->Text(QStringLiteral("Decision")), QStringLiteral("Should I order pizza?"));
    // Notes is stored as NULL, which Text returns as a null QString.
    QVERIFY(rows->IsNull(QStringLiteral("Notes")));
    QCOMPARE(rows->Text(QStringLiteral("Notes")), QString());
    QCOMPARE(rows->Text(QStringLiteral("Pros")), QStringLiteral("They are yummy"));
    QCOMPARE(rows->Text(QStringLiteral("Cons")), QStringLiteral("Fattening and expensive"));
    QCOMPARE(rows->Text(QStringLiteral("ProRatings")), QStringLiteral("9"));
    QCOMPARE(rows->Text(QStringLiteral("ConRatings")), QStringLiteral("7"));
    // ID 0 is checked both as a number and as text.
    QCOMPARE(rows->Int64(QStringLiteral("ID")), 0);
    QCOMPARE(rows->Text(QStringLiteral("ID")), QStringLiteral("0"));

    // Committed: another connection sees the row.
    Database other;
    other.SetDatabaseFile(DatabasePath());
    QVERIFY(other.Connect());
    auto seen = other.Select(QStringLiteral("SELECT count(*) AS n FROM Decisions"));
    QVERIFY(seen);
    QCOMPARE(seen->Int64(QStringLiteral("n")), 1);
}

void TestDatabase::nextInsertGetsIdOne()
{
    App()->OpenDatabase();
    Database& db = *Globals::DB;
    // Every column except ID is given, so the database supplies the ID.
    QVERIFY(db.InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("Move?")},
                                                         {QStringLiteral("Notes"), QString()},
                                                         {QStringLiteral("Pros"), QString()},
                                                         {QStringLiteral("Cons"), QString()},
                                                         {QStringLiteral("ProRatings"), QString()},
                                                         {QStringLiteral("ConRatings"), QString()}}));
    QVERIFY(!db.Error());
    // InsertRecord leaves its transaction open until Commit ends it, and LastRowId is read after
    // the commit.
    QVERIFY(db.InTransaction());
    QVERIFY(db.Commit());
    QVERIFY(!db.InTransaction());
    QCOMPARE(db.LastRowId(), 1);

    // The ID is bound as a text parameter.
    auto row = db.Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {QStringLiteral("1")});
    QVERIFY(row);
    QCOMPARE(row->RowCount(), 1);
    QCOMPARE(row->Text(QStringLiteral("Decision")), QStringLiteral("Move?"));
}

void TestDatabase::existingFileWithoutTableOpensUntouched_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("another table") << QByteArray("create table Other (x); insert into Other values (1)");
    QTest::newRow("only a view") << QByteArray("create view Other as select 1 as x");
}

// A file holding any table or view counts as an existing database. OpenDatabase must neither add
// Decisions nor change a single byte.
void TestDatabase::existingFileWithoutTableOpensUntouched()
{
    QFETCH(QByteArray, sql);
    QVERIFY(QDir().mkpath(DataFolder()));
    RawExec(DatabasePath(), sql.constData());
    // The file is hashed before opening. The second hash is taken only after Close, so both hashes
    // see the file without an open connection.
    const QByteArray before = FileHash(DatabasePath());

    App()->OpenDatabase();

    QVERIFY(mPresenter->messages.isEmpty());
    QVERIFY(!App()->QuitRequested());
    QVERIFY(Globals::DB->IsConnected());
    auto tables = Globals::DB->Select(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Decisions'"));
    QVERIFY(tables);
    QVERIFY(tables->AtEnd());
    Globals::DB->Close();
    QCOMPARE(FileHash(DatabasePath()), before);
}

void TestDatabase::reopenReplacesConnection()
{
    App()->OpenDatabase();
    // Holding the first connection through the shared pointer keeps it alive, so it can be checked
    // after being replaced.
    const std::shared_ptr<Database> first = Globals::DB;
    first->Close();

    App()->OpenDatabase();

    // OpenDatabase makes a new connection object each time, and the old one keeps its file path.
    QVERIFY(Globals::DB != first);
    QVERIFY(Globals::DB->IsConnected());
    QVERIFY(!first->IsConnected());
    QCOMPARE(first->DatabaseFile(), DatabasePath());
    auto rows = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions"));
    QVERIFY(rows);
    QCOMPARE(rows->RowCount(), 1);  // connected, not created again
}

void TestDatabase::connectFailureShowsErrorAndQuits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    // A text file at the path fails with SQLITE_NOTADB; a directory there fails with
    // SQLITE_CANTOPEN.
    QTest::newRow("text file") << "text" << SQLITE_NOTADB;
    QTest::newRow("directory in its place") << "directory" << SQLITE_CANTOPEN;
}

void TestDatabase::connectFailureShowsErrorAndQuits()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QVERIFY(QDir().mkpath(DataFolder()));
    if (kind == QLatin1String("text")) {
        QVERIFY(WriteNotesFile(DatabasePath()));
    } else {
        QVERIFY(QDir().mkpath(DatabasePath()));
    }

    App()->OpenDatabase();

    // A failed connect leaves Globals::DB set but unconnected, asks to quit, and shows exactly one
    // message.
    QVERIFY(App()->QuitRequested());
    QVERIFY(Globals::DB);
    QVERIFY(!Globals::DB->IsConnected());
    QCOMPARE(mPresenter->messages.size(), 1);
    const auto& shown = mPresenter->messages.first();
    QCOMPARE(shown.icon, Presenter::Icon::Caution);
    QCOMPARE(shown.buttons, QStringList{QStringLiteral("OK")});
    // The first line is "Database error: " followed by the SQLite code. The second line is
    // SQLite's own description of that code.
    QCOMPARE(shown.message, QStringLiteral("Database error: %1\n%2")
                                .arg(code)
                                .arg(QString::fromUtf8(sqlite3_errstr(code))));
    QCOMPARE(shown.explanation, QString());
    QCOMPARE(shown.parent, nullptr);
}

void TestDatabase::fileThatCannotBeCreated()
{
    // A link to a folder that does not exist: there is no file yet, and
    // none can be made there.
    QVERIFY(QDir().mkpath(DataFolder()));
    // QFile::link makes a dangling link at the database path. QFileInfo::exists follows links, so
    // the path counts as missing, and creating the file there fails.
    QVERIFY(QFile::link(mTemp.filePath(QStringLiteral("missing/Trevalune.db")), DatabasePath()));

    App()->OpenDatabase();

    // A creation failure has its own fixed text, unlike the message with the SQLite code shown for
    // a failed connect.
    QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("There was an error when creating the database.")});
    QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
    QVERIFY(App()->QuitRequested());
    QVERIFY(!Globals::DB->IsConnected());
    // The link was there before: it stays.
    QVERIFY(QFileInfo(DatabasePath()).isSymLink());
}

void TestDatabase::failedSampleInsertRollsBackAndQuits()
{
    // A view already named Decisions: the table cannot be made nor the
    // sample inserted.
    const QString path = mTemp.filePath(QStringLiteral("view.db"));
    // sqlite3_open creates view.db, and the view takes the table's name.
    RawExec(path, "create view Decisions as select 1 as x");
    Globals::DB = std::make_shared<Database>();
    Globals::DB->SetDatabaseFile(path);
    bool inTransactionWhileShown = true;
    // Records whether a transaction is still open at the moment the message is shown.
    mPresenter->onMessage = [&](const RecordingPresenter::Shown&) {
        inTransactionWhileShown = Globals::DB->InTransaction();
    };

    // CreateDatabaseFile is called directly, with a connection object that only has its file path
    // set.
    App()->CreateDatabaseFile();

    QCOMPARE(mPresenter->messages.size(), 1);
    QCOMPARE(mPresenter->messages.first().message,
             QStringLiteral("Database error: 1\ncannot modify Decisions because it is a view"));
    // Here the rollback comes before the message, unlike DisplayDatabaseError(true), which rolls
    // back after its dialog.
    QVERIFY(!inTransactionWhileShown);
    QVERIFY(!Globals::DB->InTransaction());
    QVERIFY(App()->QuitRequested());
}

void TestDatabase::failedCommitOfNewFileIsShownAndQuits()
{
    // Another connection reading the file keeps the creating commit from
    // getting its lock.
    const QString path = mTemp.filePath(QStringLiteral("locked.db"));
    RawExec(path, "create table Other (x)");
    sqlite3* reader = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    // BEGIN followed by a read holds a shared lock until the transaction ends. The other
    // connection's commit then cannot get the exclusive lock it needs, and it gets SQLITE_BUSY.
    QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Other;", nullptr, nullptr, nullptr), SQLITE_OK);
    Globals::DB = std::make_shared<Database>();
    Globals::DB->SetDatabaseFile(path);

    App()->CreateDatabaseFile();

    // The reader is released only after CreateDatabaseFile returns, so the lock is held for its
    // whole run.
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    QCOMPARE(mPresenter->messageTexts(),
             QStringList{QStringLiteral("Database error: %1\n%2").arg(SQLITE_BUSY).arg(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)))});
    QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
    QVERIFY(App()->QuitRequested());
    QVERIFY(!Globals::DB->InTransaction());
    auto cursor = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions"));
    // There is no cursor for Decisions because the table made in the failed transaction was rolled
    // back with it.
    QVERIFY(!cursor);
}

void TestDatabase::halfMadeFileIsTakenAwayAgain()
{
    // A folder where SQLite keeps its journal: the file itself can be made,
    // but its table cannot.
    QVERIFY(QDir().mkpath(DataFolder()));
    const QString journal = DatabasePath() + QStringLiteral("-journal");
    // A directory named like SQLite's rollback journal keeps the journal from being written. The
    // file can be opened, but the table cannot be made.
    QVERIFY(QDir().mkpath(journal));

    App()->OpenDatabase();

    QCOMPARE(mPresenter->messages.size(), 1);
    QVERIFY(mPresenter->messages.first().message.startsWith(QStringLiteral("Database error: ")));
    QVERIFY(App()->QuitRequested());
    QVERIFY(!Globals::DB->IsConnected());
    // The half-made database file is removed, while the directory, which existed beforehand, is
    // kept.
    QVERIFY(!QFileInfo::exists(DatabasePath()));
    QVERIFY(QFileInfo(journal).isDir());

    // With the obstacle gone, the next start creates the file with its sample.
    QVERIFY(QDir(journal).removeRecursively());
    // The quit request and messages from the first try are cleared so the second open is judged on
    // its own.
    App()->ClearQuitRequest();
    mPresenter->clear();
    App()->OpenDatabase();
    QVERIFY(mPresenter->messages.isEmpty());
    auto cursor = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions"));
    QVERIFY(cursor);
    QCOMPARE(cursor->RowCount(), 1);
}

void TestDatabase::startUpStopsAtADatabaseFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each row names how the file is spoiled and the one message expected for it.
    QTest::newRow("not a database") << "text"
                                    << QStringLiteral("Database error: %1\n%2")
                                           .arg(SQLITE_NOTADB)
                                           .arg(QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
    QTest::newRow("cannot be created") << "link" << "There was an error when creating the database.";
}

// The whole start: one message, the quit, and neither main window nor note;
// shutdown afterwards shows nothing more.
void TestDatabase::startUpStopsAtADatabaseFailure()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(DataFolder()));
    if (kind == QLatin1String("text")) {
        QVERIFY(WriteNotesFile(DatabasePath()));
    } else {
        QVERIFY(QFile::link(mTemp.filePath(QStringLiteral("missing/Trevalune.db")), DatabasePath()));
    }

    // Event_Open runs the whole start, and opening the database is one step of it.
    App()->Event_Open();

    QCOMPARE(mPresenter->messageTexts(), QStringList{message});
    QVERIFY(App()->QuitRequested());
    QVERIFY(MainWindow::Existing() == nullptr);
    QVERIFY(Globals::DB && !Globals::DB->IsConnected());
    // The click sound was readied before the database, and left at full volume.
    QVERIFY(Pop());
    QCOMPARE(Pop()->volume(), 1.0);

    // Closing after the failed start adds no message and makes no main window.
    App()->Event_Close();
    QCOMPARE(mPresenter->messages.size(), 1);
    QVERIFY(MainWindow::Existing() == nullptr);
}

void TestDatabase::displayDatabaseErrorText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // Expects code 1 and SQLite's message for the statement that failed.
    QTest::newRow("syntax") << "SELEKT 1" << "Database error: 1\nnear \"SELEKT\": syntax error";
    // The scratch database already holds ID 1, so inserting it again breaks a UNIQUE constraint,
    // which is SQLite code 19.
    QTest::newRow("constraint") << "INSERT INTO Decisions (ID) VALUES (1)"
                                << "Database error: 19\nUNIQUE constraint failed: Decisions.ID";
}

void TestDatabase::displayDatabaseErrorText()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // Globals::DB is a shared pointer, so the helper's unique_ptr is released into one.
    Globals::DB = std::shared_ptr<Database>(ScratchDatabase().release());
    QVERIFY(Globals::DB);
    // The failed statement leaves its error on the connection, where DisplayDatabaseError reads
    // it.
    QVERIFY(!Globals::DB->Execute(sql));

    Globals::DisplayDatabaseError(false);

    QCOMPARE(mPresenter->messageTexts(), QStringList{expected});
    QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
    QCOMPARE(mPresenter->messages.first().explanation, QString());
}

void TestDatabase::displayDatabaseErrorRollsBackAfterDialog_data()
{
    QTest::addColumn<bool>("rollback");
    QTest::newRow("rollback") << true;
    QTest::newRow("no rollback") << false;
}

void TestDatabase::displayDatabaseErrorRollsBackAfterDialog()
{
    QFETCH(bool, rollback);
    Globals::DB = std::shared_ptr<Database>(ScratchDatabase().release());
    // The DELETE opens a transaction that stays open, which gives the dialog something to roll
    // back.
    QVERIFY(Globals::DB->Execute(QStringLiteral("DELETE FROM Decisions")));
    QVERIFY(Globals::DB->InTransaction());
    bool openWhileShown = false;
    mPresenter->onMessage = [&](const RecordingPresenter::Shown&) { openWhileShown = Globals::DB->InTransaction(); };

    Globals::DisplayDatabaseError(rollback);

    // In both rows the transaction is still open while the dialog is shown. Only afterwards does
    // true roll it back.
    QVERIFY(openWhileShown);
    QCOMPARE(Globals::DB->InTransaction(), !rollback);
    // Rolling back by hand restores the three rows 0..2 in either case.
    Globals::DB->Rollback();
    auto rows = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions"));
    QCOMPARE(rows->RowCount(), 3);
}

void TestDatabase::defragWithoutOrClosedConnection()
{
    Globals::Defrag();  // no connection object: nothing happens
    QVERIFY(!Globals::DB);

    Globals::DB = std::shared_ptr<Database>(ScratchDatabase().release());
    Globals::DB->Close();
    // A closed connection records an error but shows no message.
    Globals::Defrag();
    QVERIFY(Globals::DB->Error());
    QVERIFY(mPresenter->messages.isEmpty());
}

void TestDatabase::requestQuitEndsRunningLoop()
{
    QEventLoop loop;
    // The quit request fires once the loop is running. The 60-second timer exits with 1 only if
    // nothing else ends the loop, so a result of 0 means the request ended it.
    QTimer::singleShot(0, App(), [] { App()->RequestQuit(); });
    QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);
    QVERIFY(App()->QuitRequested());
}

// Once the quit request has ended the event loops, a box asked for never
// comes up. While a SayFirst is held the request counts at once, and the
// loops end when the last one goes: what is said before that is seen.
void TestDatabase::quitHeldBackUntilSaid_data()
{
    QTest::addColumn<int>("holds");
    QTest::addColumn<bool>("seen");
    QTest::newRow("not held back: the box never comes up") << 0 << false;
    QTest::newRow("held back") << 1 << true;
    QTest::newRow("held back twice, the inner hold gone first") << 2 << true;
}
void TestDatabase::quitHeldBackUntilSaid()
{
    QFETCH(int, holds);
    QFETCH(bool, seen);
    // Dropping the recorder sends messages to real boxes, which LiveMessageBoxes counts both as
    // asked and as shown.
    mPresenter.reset();
    testsupport::LiveMessageBoxes boxes;
    testsupport::RunFromEventLoop([holds] {
        // Both holds are declared before the quit request so they can be released in a chosen
        // order. reset on an empty optional does nothing, so the same code serves every row.
        std::optional<QuitRequest::SayFirst> outer;
        std::optional<QuitRequest::SayFirst> inner;
        if (holds > 0)
            outer.emplace();
        if (holds > 1)
            inner.emplace();
        // The request counts as made even while holds exist; the loops end only when the last hold
        // goes.
        App()->RequestQuit();
        QVERIFY(App()->QuitRequested());
        inner.reset();
        Globals::ShowInfoMsg(QStringLiteral("Said first"), QString());
        // Releasing the last hold lets the quit end the loops, so the next box is asked for but
        // never shown.
        outer.reset();
        Globals::ShowInfoMsg(QStringLiteral("Said after the end"), QString());
    });
    // Both boxes are asked for in every row. Only the first one is shown, and only when a hold was
    // in place.
    QCOMPARE(boxes.asked.size(), 2);
    QCOMPARE(boxes.Messages(boxes.shown), seen ? QStringList{QStringLiteral("Said first")} : QStringList());
    QVERIFY(App()->QuitRequested());
}

void TestDatabase::exceptionInHandlerIsShown()
{
    Thrower thrower;
    QEvent event(QEvent::User);
    // sendEvent delivers the event at once. The throw from the handler must become one Caution
    // message whose explanation is the exception's text.
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(mPresenter->messages.size(), 1);
    QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
    QCOMPARE(mPresenter->messages.first().explanation, QStringLiteral("boom"));
}

int main(int argc, char** argv)
{
    // "class" selects the type App, because App() also names a function here. The application
    // object must exist before the tests call App(), so main makes it instead of QTEST_MAIN.
    class App app(argc, argv);
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
