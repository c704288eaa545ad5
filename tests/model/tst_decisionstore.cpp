// The decision store: every statement on the table Decisions, what each
// writes and reads, and what a failing write leaves behind. Failures are
// made inside SQLite by triggers and a deferred foreign key.

#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "model/DecisionStore.h"
#include "model/LineList.h"
#include "support/DamagedDatabase.h"
#include "support/ScratchDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// One stored row, its columns joined by "|" and NULL written as "<null>".
QString Row(Database& db, qint64 id)
{
    auto cursor = db.Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {id});
    if (!cursor || cursor->AtEnd())
        return QStringLiteral("<none>");
    QStringList columns;
    // The columns come in this fixed order, whatever the table's own order, and ID is left out, so
    // two rows with equal values print the same string.
    for (const char* name : {"Decision", "Notes", "Pros", "ProRatings", "Cons", "ConRatings"}) {
        const QString column = QString::fromLatin1(name);
        // NULL and empty text are kept apart here: an empty value adds nothing between its
        // separators, for example "a||b", while NULL prints as "<null>".
        columns.append(cursor->IsNull(column) ? QStringLiteral("<null>") : cursor->Text(column));
    }
    return columns.join(QLatin1Char('|'));
}

int Count(Database& db)
{
    // When the query cannot run, the result is -1, so a comparison with an expected count fails
    // instead of passing on a default value.
    auto cursor = db.Select(QStringLiteral("SELECT count(*) FROM Decisions"));
    return cursor ? int(cursor->Int64(0)) : -1;
}

// Makes the next write of a kind fail: "refused" (a trigger aborts inserts,
// updates and deletes), "ignored" (a trigger skips updates, which then change
// no row), "commit" (every write passes but breaks a deferred foreign key, so
// its commit fails).
bool InjectFailure(Database& db, const QString& kind)
{
    // Statements run in order and stop at the first failure; the triggers are in place only once
    // the closing Commit returns true. A kind not listed adds no statements and only commits.
    QStringList statements;
    if (kind == QLatin1String("refused")) {
        // One BEFORE trigger per event, named refuse_INSERT and so on, so the row is never touched
        // and RAISE(ABORT) makes the statement itself fail with the message "refused".
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            statements.append(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON Decisions "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                  .arg(QLatin1String(event)));
    } else if (kind == QLatin1String("ignored")) {
        // RAISE(IGNORE) drops the row's update without an error, so the UPDATE succeeds but
        // changes zero rows; inserts and deletes are left alone.
        statements.append(QStringLiteral(
            "CREATE TRIGGER skip BEFORE UPDATE ON Decisions BEGIN SELECT RAISE(IGNORE); END"));
    } else if (kind == QLatin1String("commit")) {
        if (!db.Execute(QStringLiteral("PRAGMA foreign_keys = ON")))
            return false;
        statements.append(QStringLiteral("CREATE TABLE Parent (id INTEGER PRIMARY KEY)"));
        // The check is deferred to commit, so each write succeeds and only the commit reports the
        // broken key; Parent stays empty, so a Child row pointing at 42 can never be satisfied.
        statements.append(
            QStringLiteral("CREATE TABLE Child (pid INTEGER REFERENCES Parent(id) DEFERRABLE INITIALLY DEFERRED)"));
        // AFTER triggers add the orphan Child row on every insert, update and delete of Decisions,
        // so any write leaves a pending violation.
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            statements.append(QStringLiteral("CREATE TRIGGER orphan_%1 AFTER %1 ON Decisions "
                                             "BEGIN INSERT INTO Child VALUES (42); END")
                                  .arg(QLatin1String(event)));
    }
    for (const QString& statement : statements) {
        if (!db.Execute(statement))
            return false;
    }
    return db.Commit();
}

}  // namespace

// Qt Test runs each private slot as one test; a slot ending in _data fills a table of rows, and
// the slot of the same name without the suffix then runs once per row.
class TestDecisionStore : public QObject {
    Q_OBJECT

private slots:
    void createTableMakesTheSample();
    void createTableOverAViewFails();
    void titlesAndIdsInTableOrder();
    void readOneDecision_data();
    void readOneDecision();
    void readWhenTheTableIsGone();
    void readsOfADamagedTable_data();
    void readsOfADamagedTable();
    void hasTitleIgnoresCase_data();
    void hasTitleIgnoresCase();
    void insertAddsAnEmptyDecision();
    void updateTitleAndNotes();
    void changeSideKeepsTheOtherSide_data();
    void changeSideKeepsTheOtherSide();
    void deleteRemovesTheRow();
    void failedWrites_data();
    void failedWrites();
    void usableFiles_data();
    void usableFiles();

private:
    // One temporary directory lives as long as the test object, and every file is made inside it,
    // so file names must differ for each function and data row.
    QTemporaryDir mTemp;
    // A new file holding the table with the sample decision.
    std::unique_ptr<Database> SampleDatabase();
};

std::unique_ptr<Database> TestDecisionStore::SampleDatabase()
{
    // For function failedWrites and tag "insert, commit fails" the name is
    // "store-failedWrites-insert,-commit-fails.db"; a test without data rows has an empty tag,
    // giving a name ending in "-.db".
    const QString path = mTemp.filePath(QStringLiteral("store-%1-%2.db")
                                            .arg(QTest::currentTestFunction())
                                            .arg(QString::fromLatin1(QTest::currentDataTag())
                                                     .replace(QLatin1Char(' '), QLatin1Char('-'))));
    auto db = testsupport::NewDatabaseFile(path);
    // Callers get nullptr when either the file or the table cannot be made.
    if (!db || !DecisionStore(*db).CreateTable())
        return nullptr;
    return db;
}

void TestDecisionStore::createTableMakesTheSample()
{
    auto db = SampleDatabase();
    QVERIFY(db);
    // CreateTable commits its own work, so no transaction is left open afterwards.
    QVERIFY(!db->InTransaction());
    // The sample is the row with ID 0; its Notes are NULL while every other column has text.
    QCOMPARE(Row(*db, 0), QStringLiteral("Should I order pizza?|<null>|They are yummy|9|Fattening and expensive|7"));
    QCOMPARE(Count(*db), 1);

    // Committed: another connection sees it.
    Database other;
    // A second connection to the same file sees the row only if CreateTable really committed it.
    other.SetDatabaseFile(db->DatabaseFile());
    QVERIFY(other.Connect());
    QCOMPARE(Count(other), 1);

    // The next decision gets the ID 1.
    QCOMPARE(DecisionStore(*db).Insert(QStringLiteral("Next"), QString()), std::optional<qint64>(1));
}

void TestDecisionStore::createTableOverAViewFails()
{
    Database db;
    db.SetDatabaseFile(mTemp.filePath(QStringLiteral("view.db")));
    QVERIFY(db.CreateDatabaseFile());
    // A view with the table's name lets creation of the table be skipped or fail, so the failure
    // of the sample insert can be checked.
    QVERIFY(db.Execute(QStringLiteral("create view Decisions as select 1 as x")));
    QVERIFY(db.Commit());

    QVERIFY(!DecisionStore(db).CreateTable());
    // The error kept is the sample insert's, the last statement run.
    QCOMPARE(db.ErrorMessage(), QStringLiteral("cannot modify Decisions because it is a view"));
    // A failed CreateTable leaves no transaction behind either.
    QVERIFY(!db.InTransaction());
}

void TestDecisionStore::titlesAndIdsInTableOrder()
{
    auto db = SampleDatabase();
    DecisionStore store(*db);
    // Rows are inserted out of ID order, with a NULL title in row 12, to show that Titles sorts by
    // ID and turns a NULL title into a null QString.
    QVERIFY(db->Execute(QStringLiteral("INSERT INTO Decisions (ID, Decision, Pros) VALUES (7, 'Seven', 'x'), "
                                       "(3, 'Three', NULL), (12, NULL, '')")));
    QVERIFY(db->Commit());
    const QVector<DecisionStore::Entry> expected{
        {0, QStringLiteral("Should I order pizza?")}, {3, QStringLiteral("Three")}, {7, QStringLiteral("Seven")},
        {12, QString()}};
    DecisionStore::TitleList titles = store.Titles();
    QCOMPARE(titles.entries, expected);
    QVERIFY(titles.complete);

    // An empty table still reads as complete; only a failed read, as in readWhenTheTableIsGone,
    // clears that flag, which is how the two cases are told apart.
    QVERIFY(db->Execute(QStringLiteral("DELETE FROM Decisions")));
    QVERIFY(db->Commit());
    titles = store.Titles();
    QCOMPARE(titles.entries, QVector<DecisionStore::Entry>{});
    QVERIFY(titles.complete);
}

void TestDecisionStore::readOneDecision_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("notesNull");
    QTest::addColumn<QString>("pros");  // text=rating, joined by ";"
    QTest::addColumn<QString>("cons");
    QTest::newRow("the sample") << qint64(0) << true << "Should I order pizza?" << true << "They are yummy=9"
                                << "Fattening and expensive=7";
    // Row 5 stores two pro texts but only one rating, so "Sun" reads with an empty rating; empty
    // Cons strings read as no reasons, and the empty Notes text (not NULL) leaves notesNull false.
    QTest::newRow("two sides") << qint64(5) << true << "Move?" << false << "Sea=8;Sun=" << "";
    // An ID that is not stored gives no decision but sets no error, unlike a failing query.
    QTest::newRow("not stored") << qint64(99) << false << "" << false << "" << "";
}

void TestDecisionStore::readOneDecision()
{
    QFETCH(qint64, id);
    QFETCH(bool, found);
    QFETCH(QString, title);
    QFETCH(bool, notesNull);
    QFETCH(QString, pros);
    QFETCH(QString, cons);
    auto db = SampleDatabase();
    // The pro texts are passed as a bound parameter and joined by LineList::EndOfLine, the same
    // separator the store splits on.
    QVERIFY(db->Execute(QStringLiteral("INSERT INTO Decisions (ID, Decision, Notes, Pros, ProRatings, Cons, "
                                       "ConRatings) VALUES (5, 'Move?', '', ?, '8', '', '')"),
                        {QStringLiteral("Sea") + LineList::EndOfLine + QStringLiteral("Sun")}));
    QVERIFY(db->Commit());

    const std::optional<Decision> decision = DecisionStore(*db).Read(id);
    QCOMPARE(decision.has_value(), found);
    QVERIFY(!db->Error());
    if (!found)
        return;
    // The lambda renders a side as text=rating joined by ";", for example "They are yummy=9" for
    // the sample's pro side.
    auto written = [](const ReasonList& side) {
        QStringList reasons;
        for (const Reason& reason : side.Read())
            reasons.append(reason.text + QLatin1Char('=') + reason.rating.Text());
        return reasons.join(QLatin1Char(';'));
    };
    QCOMPARE(decision->id, id);
    QCOMPARE(decision->title, title);
    // Notes read as an empty QString whether they were NULL or ''; only notesNull tells the two
    // apart.
    QCOMPARE(decision->notes, QString());
    QCOMPARE(decision->notesNull, notesNull);
    QCOMPARE(written(decision->pros), pros);
    QCOMPARE(written(decision->cons), cons);
    // Side(true) must hand back the same reasons as the pros member.
    QCOMPARE(written(decision->Side(true)), pros);
}

void TestDecisionStore::readWhenTheTableIsGone()
{
    auto db = SampleDatabase();
    QVERIFY(db->Execute(QStringLiteral("DROP TABLE Decisions")));
    QVERIFY(db->Commit());
    DecisionStore store(*db);

    // With the table gone, Read gives no value and leaves the error set.
    QVERIFY(!store.Read(0));
    QVERIFY(db->Error());
    const DecisionStore::TitleList titles = store.Titles();
    QVERIFY(!titles.complete);
    QVERIFY(titles.entries.isEmpty());
    // HasTitle gives no value here, not false: the negation passes only for an empty optional,
    // since !optional(false) would be false.
    QVERIFY(!store.HasTitle(QStringLiteral("Should I order pizza?")));
}

// One page of the table overwritten: a read stops with SQLite's "database
// disk image is malformed" (code 11), where the query starts or where the
// cursor meets the page, and says so; the rows before it are kept.
void TestDecisionStore::readsOfADamagedTable_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("its root page") << int(testsupport::DamagedPage::Root);
    QTest::newRow("its last leaf page") << int(testsupport::DamagedPage::LastLeaf);
}

void TestDecisionStore::readsOfADamagedTable()
{
    QFETCH(int, page);
    // The int column is turned back into the enum; the file name takes the int so each row damages
    // its own file.
    const auto which = testsupport::DamagedPage(page);
    const QString path = mTemp.filePath(QStringLiteral("damaged-%1.db").arg(page));
    QVERIFY(testsupport::WriteDecisions(path, 3000));
    QVERIFY(testsupport::DamagePage(path, which));
    Database db;
    db.SetDatabaseFile(path);
    QVERIFY(db.Connect());
    DecisionStore store(db);

    const DecisionStore::TitleList titles = store.Titles();
    QVERIFY(!titles.complete);
    // Titles leaves SQLite's code in the database, and the later calls still report the same code
    // after failing on the damaged page.
    QCOMPARE(db.ErrorCode(), SQLITE_CORRUPT);
    QCOMPARE(db.ErrorMessage(), QStringLiteral("database disk image is malformed"));
    // The title of the last row lies on the damaged part, so the answer is unknown (no value)
    // rather than false.
    QCOMPARE(store.HasTitle(QStringLiteral("Decision 2999")), std::optional<bool>());
    QCOMPARE(db.ErrorCode(), SQLITE_CORRUPT);
    QVERIFY(!store.Read(2999));
    QCOMPARE(db.ErrorCode(), SQLITE_CORRUPT);
    if (which == testsupport::DamagedPage::Root) {
        QVERIFY(titles.entries.isEmpty());
        return;
    }
    // With the last leaf damaged, some but not all rows are read, and each row read keeps its
    // place: entry i has ID i and title "Decision i".
    QVERIFY(titles.entries.size() > 0 && titles.entries.size() < 3000);
    for (qsizetype i = 0; i < titles.entries.size(); ++i)
        QCOMPARE(titles.entries.at(i), (DecisionStore::Entry{i, QStringLiteral("Decision %1").arg(i)}));
    // A title read before the damaged page is found all the same; a row
    // before it reads whole.
    QCOMPARE(store.HasTitle(QStringLiteral("decision 0")), std::optional<bool>(true));
    QVERIFY(store.Read(0));
    // A call that succeeds leaves no error, although the calls before it had set SQLITE_CORRUPT.
    QVERIFY(!db.Error());
}

void TestDecisionStore::hasTitleIgnoresCase_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("found");
    QTest::newRow("as stored") << "Should I order pizza?" << true;
    QTest::newRow("other case") << "SHOULD i order PIZZA?" << true;
    // The upper-case Ä must match the stored ä, so the comparison ignores case beyond ASCII
    // letters as well.
    QTest::newRow("beyond ASCII") << QString::fromUtf8("ÄPFEL ODER BIRNEN?") << true;
    // A leading blank makes no match: titles are not trimmed before comparing.
    QTest::newRow("blanks count") << " Should I order pizza?" << false;
    QTest::newRow("another title") << "Should I cook?" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDecisionStore::hasTitleIgnoresCase()
{
    QFETCH(QString, title);
    QFETCH(bool, found);
    auto db = SampleDatabase();
    // The stored form of the non-ASCII title is mixed case; the query looks for it in upper case.
    QVERIFY(DecisionStore(*db).Insert(QString::fromUtf8("Äpfel oder Birnen?"), QString()));
    QCOMPARE(DecisionStore(*db).HasTitle(title), std::optional<bool>(found));
}

void TestDecisionStore::insertAddsAnEmptyDecision()
{
    auto db = SampleDatabase();
    DecisionStore store(*db);
    const QString notes = QStringLiteral("  kept\n  as typed ");
    // The title holds quotes and SQL text; it must come back unchanged, which shows it reaches the
    // table as data.
    const std::optional<qint64> id = store.Insert(QStringLiteral("Bob's \"car\"'; DROP TABLE Decisions; --"), notes);
    QCOMPARE(id, std::optional<qint64>(1));
    QVERIFY(!db->InTransaction());
    // Insert writes empty text, not NULL, into the four side columns, shown by the four empty
    // fields after the notes.
    QCOMPARE(Row(*db, 1), QStringLiteral("Bob's \"car\"'; DROP TABLE Decisions; --|") + notes + QStringLiteral("||||"));
    QCOMPARE(Count(*db), 2);
}

void TestDecisionStore::updateTitleAndNotes()
{
    auto db = SampleDatabase();
    DecisionStore store(*db);
    // The side columns stay as they were; only the title and notes change.
    QCOMPARE(store.UpdateTitleAndNotes(0, QStringLiteral("Pizza?"), QStringLiteral("thin")),
             DecisionStore::Outcome::Done);
    QVERIFY(!db->InTransaction());
    QCOMPARE(Row(*db, 0), QStringLiteral("Pizza?|thin|They are yummy|9|Fattening and expensive|7"));

    // An ID with no row gives Missing, and no row is added in its place.
    QCOMPARE(store.UpdateTitleAndNotes(42, QStringLiteral("x"), QString()), DecisionStore::Outcome::Missing);
    QVERIFY(!db->InTransaction());
    QCOMPARE(Count(*db), 1);
}

void TestDecisionStore::changeSideKeepsTheOtherSide_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::addColumn<QString>("row");
    // Appending "Quick" rated "4" adds a line to both the text and the rating column of that side,
    // while the other side's columns stay as in the sample.
    QTest::newRow("pro side") << true << "Should I order pizza?|<null>|They are yummy\nQuick|9\n4|Fattening and expensive|7";
    QTest::newRow("con side") << false << "Should I order pizza?|<null>|They are yummy|9|Fattening and expensive\nQuick|7\n4";
}

void TestDecisionStore::changeSideKeepsTheOtherSide()
{
    QFETCH(bool, isPro);
    QFETCH(QString, row);
    auto db = SampleDatabase();
    DecisionStore store(*db);
    // ChangeSide passes the stored side to the callback to edit in place and then writes back what
    // the callback left.
    QCOMPARE(store.ChangeSide(0, isPro, [](ReasonList& side) { side.Append(QStringLiteral("Quick"), QStringLiteral("4")); }),
             DecisionStore::Outcome::Done);
    QCOMPARE(Row(*db, 0), row);

    // The side is written as the change leaves it, also when it replaces it whole.
    const auto empty = [](ReasonList& side) { side = ReasonList(); };
    QCOMPARE(store.ChangeSide(0, isPro, empty), DecisionStore::Outcome::Done);
    const std::optional<Decision> stored = store.Read(0);
    QVERIFY(stored);
    QCOMPARE(stored->Side(isPro).Texts(), QString());
    QCOMPARE(stored->Side(isPro).Ratings(), QString());
    // The side not being changed keeps its one sample reason.
    QCOMPARE(stored->Side(!isPro).Read().size(), 1);
    QVERIFY(!db->InTransaction());

    // ID 8 is not stored, so the change reports Missing.
    QCOMPARE(store.ChangeSide(8, isPro, empty), DecisionStore::Outcome::Missing);
}

void TestDecisionStore::deleteRemovesTheRow()
{
    auto db = SampleDatabase();
    DecisionStore store(*db);
    QVERIFY(store.Insert(QStringLiteral("Other"), QString()));
    // Delete reports success with a bool, not an Outcome.
    QVERIFY(store.Delete(0));
    QVERIFY(!db->InTransaction());
    QCOMPARE(Row(*db, 0), QStringLiteral("<none>"));
    QCOMPARE(Count(*db), 1);
    // Deleting what is not stored deletes nothing, and is no failure.
    QVERIFY(store.Delete(0));
    QCOMPARE(Count(*db), 1);
}

void TestDecisionStore::failedWrites_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("outcome");  // for the writes on one row

    const int failed = int(DecisionStore::Outcome::Failed);
    const int missing = int(DecisionStore::Outcome::Missing);
    // Each of the five writes gets a refused row and a failing-commit row, with tags such as
    // "delete refused" and "delete, commit fails".
    for (const char* write : {"insert", "update", "change side", "empty side", "delete"}) {
        QTest::addRow("%s refused", write) << "refused" << write << failed;
        QTest::addRow("%s, commit fails", write) << "commit" << write << failed;
    }
    // An update that changes no row: the row went away meanwhile.
    QTest::newRow("update ignored") << "ignored" << "update" << missing;
    // Only updates have an ignored case, because that trigger fires only on UPDATE; getting
    // Missing from ChangeSide shows it writes with UPDATE.
    QTest::newRow("change side ignored") << "ignored" << "change side" << missing;
}

// A write that fails leaves the table as it was, no transaction open, and the
// database's error to show.
void TestDecisionStore::failedWrites()
{
    QFETCH(QString, failure);
    QFETCH(QString, write);
    QFETCH(int, outcome);
    auto db = SampleDatabase();
    // The trigger is installed after the sample exists, and the snapshot below is taken after it,
    // since reads are not affected by it.
    QVERIFY(InjectFailure(*db, failure));
    const QString before = Row(*db, 0);
    DecisionStore store(*db);

    bool ok = true;
    if (write == QLatin1String("insert")) {
        ok = store.Insert(QStringLiteral("New"), QString()).has_value();
    } else if (write == QLatin1String("delete")) {
        ok = store.Delete(0);
    } else {
        // "empty side" falls to the last branch and clears the con side.
        DecisionStore::Outcome result = DecisionStore::Outcome::Done;
        if (write == QLatin1String("update"))
            result = store.UpdateTitleAndNotes(0, QStringLiteral("Changed"), QStringLiteral("notes"));
        else if (write == QLatin1String("change side"))
            result = store.ChangeSide(0, true, [](ReasonList& side) { side.Append(QStringLiteral("x"), QStringLiteral("1")); });
        else
            result = store.ChangeSide(0, false, [](ReasonList& side) { side = ReasonList(); });
        QCOMPARE(int(result), outcome);
        ok = result == DecisionStore::Outcome::Done;
    }

    QVERIFY(!ok);
    // Missing is not an error, so only Failed outcomes must leave an error and message in the
    // database.
    if (outcome == int(DecisionStore::Outcome::Failed)) {
        QVERIFY(db->Error());
        QVERIFY(!db->ErrorMessage().isEmpty());
    }
    // For the commit kind each statement had succeeded, so an unchanged row and a count of 1 show
    // the failed commit was rolled back, not left pending.
    QVERIFY(!db->InTransaction());
    QCOMPARE(Row(*db, 0), before);
    QCOMPARE(Count(*db), 1);
}

void TestDecisionStore::usableFiles_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("usable");
    // Check accepts the table whatever the case and order of its columns and with extra columns,
    // as long as all six named columns exist and ID is the primary key, whether declared on the
    // column or by a table constraint.
    QTest::newRow("the designed table") << QStringList{testsupport::kCreateDecisions} << true;
    QTest::newRow("other order and capitals, an extra column")
        << QStringList{QStringLiteral("CREATE TABLE decisions (id integer primary key, conratings, proratings, "
                                      "cons, pros, notes, decision, extra)")}
        << true;
    QTest::newRow("ID the key by a table constraint")
        << QStringList{QStringLiteral("CREATE TABLE Decisions (Decision, Notes, Pros, Cons, ProRatings, ConRatings, "
                                      "ID INTEGER, PRIMARY KEY (ID))")}
        << true;
    QTest::newRow("ID not the key")
        << QStringList{QStringLiteral("CREATE TABLE Decisions (Decision, Notes, Pros, Cons, ProRatings, ConRatings, "
                                      "ID integer)")}
        << false;
    QTest::newRow("a column missing")
        << QStringList{QStringLiteral("CREATE TABLE Decisions (Decision, Notes, Pros, Cons, ProRatings, ID)")} << false;
    QTest::newRow("no Decisions table") << QStringList{QStringLiteral("CREATE TABLE Other (ID integer)")} << false;
}

void TestDecisionStore::usableFiles()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, usable);
    // The file is removed before it is made, so each row starts from a new file even if its name
    // was used before.
    const QString path = mTemp.filePath(QStringLiteral("usable-%1.db").arg(QString::fromLatin1(QTest::currentDataTag()).size()));
    QFile::remove(path);
    {
        Database db;
        db.SetDatabaseFile(path);
        QVERIFY(db.CreateDatabaseFile());
        for (const QString& statement : statements)
            QVERIFY(db.Execute(statement));
        QVERIFY(db.Commit());
    }
    Database db;
    db.SetDatabaseFile(path);
    QVERIFY(db.Connect());
    QCOMPARE(DecisionStore(db).Check(),
             usable ? DecisionStore::Fitness::Usable : DecisionStore::Fitness::Unusable);
    // A closed connection is always Unusable, whatever the file holds.
    db.Close();
    QCOMPARE(DecisionStore(db).Check(), DecisionStore::Fitness::Unusable);
}

// The main function runs the tests without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDecisionStore)
#include "tst_decisionstore.moc"
