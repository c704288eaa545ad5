// The decision and reason editors and the main window's operations that open
// them or delete reasons, against a real database file in the test's data
// folder. Each test starts from a new file holding only the sample decision.

#include "dialogs/DecisionWindow.h"
#include "dialogs/PictureCanvas.h"
#include "dialogs/ReasonWindow.h"
#include "shell/App.h"
#include "shell/AppResources.h"
#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "support/DatabaseHolder.h"
#include "support/RecordingPresenter.h"
#include "workspace/AddRemoveButtons.h"
#include "workspace/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Drives the decision editor, the reason editor and the main window's add, edit and delete
// operations against a real SQLite file, and checks the stored Decisions rows, the lists and the
// messages that result. init deletes and reopens the file before each test, so every test starts
// from the sample decision with ID 0, one pro reason rated 9 and one con reason rated 7; cleanup
// rejects any editor left open. Modal editors are driven from a zero-delay timer that WhenModal
// sets before the operation that shows them is called, and RecordingPresenter records messages,
// answers and sounds. Failures come from SQLite triggers or a deferred foreign key, and
// DatabaseHolder holds locks on the same file or changes it.
const qint64 kSampleId = 0;
// Title of the sample decision; init checks that the selector shows it after each fresh open.
const QString kSampleTitle = QStringLiteral("Should I order pizza?");
// Message expected when a typed title equals a stored one after trimming and ignoring letter case,
// as refusedTitles shows.
const QString kDuplicate = QStringLiteral("A decision of that name already exists, please choose another.");

// One stored decision.
struct Row {
    // A default Row keeps -1, which is what StoredRow returns for an ID it cannot find, so a
    // missing row never equals a stored one.
    qint64 id = -1;
    // All six columns are read as text, so a NULL Notes and an empty one look alike here;
    // notesNull keeps them apart.
    QString decision, notes, pros, proRatings, cons, conRatings;
    bool notesNull = false;
    // The defaulted comparison covers every field, so one QCOMPARE of two rows catches a change in
    // any column, NULL Notes included.
    bool operator==(const Row&) const = default;
};

// Reads every Decisions row in ID order through Globals::DB; if Select gives no cursor the list
// comes back empty rather than failing.
QList<Row> StoredRows()
{
    QList<Row> rows;
    std::unique_ptr<DatabaseCursor> cursor = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions ORDER BY ID"));
    if (!cursor)
        return rows;
    while (!cursor->AtEnd()) {
        // Fields are filled by column name in Row's declaration order, and the last field asks
        // IsNull on Notes for the same row.
        rows.append({cursor->Int64(QStringLiteral("ID")), cursor->Text(QStringLiteral("Decision")),
                     cursor->Text(QStringLiteral("Notes")), cursor->Text(QStringLiteral("Pros")),
                     cursor->Text(QStringLiteral("ProRatings")), cursor->Text(QStringLiteral("Cons")),
                     cursor->Text(QStringLiteral("ConRatings")), cursor->IsNull(QStringLiteral("Notes"))});
        cursor->MoveNext();
    }
    return rows;
}

// Linear scan over a fresh read of all rows; an absent ID gives a default Row with id -1 and empty
// texts.
Row StoredRow(qint64 id)
{
    for (const Row& row : StoredRows())
        if (row.id == id)
            return row;
    return {};
}

// Runs statements outside the application's own writes and commits them.
bool Sql(const QStringList& statements, const QVariantList& params = {})
{
    // Every statement is bound to the same params list, so callers pass params only with a single
    // statement; the first statement that fails stops the run before any commit.
    for (const QString& statement : statements) {
        if (!Globals::DB->Execute(statement, params))
            return false;
    }
    // The result is the commit's, so false here can also mean that all statements ran but the
    // commit failed.
    return Globals::DB->Commit();
}

// Stores one side of a decision (the line ending written as "|").
bool SetSide(qint64 id, bool isPro, QString texts, QString ratings)
{
    // Tests write lines with '|' and these become Globals::EndOfLine, so texts "A|B" with ratings
    // "1|2" store two reasons rated 1 and 2.
    texts.replace(QLatin1Char('|'), Globals::EndOfLine);
    ratings.replace(QLatin1Char('|'), Globals::EndOfLine);
    // Both columns of one side change in one UPDATE, and the other side's columns are not touched.
    const QString sql = isPro ? QStringLiteral("UPDATE Decisions SET Pros = ?, ProRatings = ? WHERE ID = ?")
                              : QStringLiteral("UPDATE Decisions SET Cons = ?, ConRatings = ? WHERE ID = ?");
    return Sql({sql}, {texts, ratings, id});
}

QString Lines(QString text)
{
    // Builds stored forms of '|'-separated expectations the same way SetSide does, so comparisons
    // hold whatever EndOfLine is.
    return text.replace(QLatin1Char('|'), Globals::EndOfLine);
}

// Makes the next write of the given kind fail inside SQLite: "insert" and
// "update" are refused by a trigger; "update ignored" lets a trigger skip the
// update so that it changes no row; "commit" passes the write but fails the
// commit on a deferred foreign key that the write breaks.
bool InjectFailure(const QString& kind)
{
    // Every kind adds objects to the database file itself; since init deletes the file before each
    // test, they last only for the current test.
    if (kind == QLatin1String("insert"))
        return Sql({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Decisions "
                                   "BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    // RAISE(IGNORE) drops the update without an error, so the statement succeeds yet changes no
    // row; this is how the "changes nothing" rows arise.
    if (kind == QLatin1String("update ignored"))
        return Sql({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Decisions "
                                   "BEGIN SELECT RAISE(IGNORE); END")});
    if (kind == QLatin1String("update"))
        return Sql({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Decisions "
                                   "BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    // Foreign keys are switched on, then every insert or update of Decisions adds a Child row
    // pointing at Parent 42, which is never created; being deferred, the check fails only at
    // COMMIT, after the write itself has succeeded.
    if (kind == QLatin1String("commit"))
        return Globals::DB->Execute(QStringLiteral("PRAGMA foreign_keys = ON"))
               && Sql({QStringLiteral("CREATE TABLE Parent (id INTEGER PRIMARY KEY)"),
                       QStringLiteral("CREATE TABLE Child (pid INTEGER REFERENCES Parent(id) "
                                      "DEFERRABLE INITIALLY DEFERRED)"),
                       QStringLiteral("CREATE TRIGGER orphanU AFTER UPDATE ON Decisions "
                                      "BEGIN INSERT INTO Child VALUES (42); END"),
                       QStringLiteral("CREATE TRIGGER orphanI AFTER INSERT ON Decisions "
                                      "BEGIN INSERT INTO Child VALUES (42); END")});
    // An empty or unknown kind injects nothing, which the "row gone" rows rely on since their
    // failure comes from a missing ID.
    return true;
}

// The stars as ten characters, r1 first: '1' filled, '0' empty, '-' none.
QString Stars(const class ReasonWindow* editor)
{
    // Stars are told apart by the cache key of each backdrop compared with the shared FavoriteOn
    // and FavoriteOff pixmaps; any other picture reads as '?'.
    QString stars;
    for (int n = 1; n <= 10; ++n) {
        // The star pointer is used without a null check, so the editor must have all of r1 to r10.
        const auto* star = editor->findChild<PictureCanvas*>(QStringLiteral("r%1").arg(n));
        const qint64 key = star->Backdrop().cacheKey();
        // The null check comes first, so a star with no picture reads '-' whatever its cache key
        // is.
        if (star->Backdrop().isNull())
            stars += QLatin1Char('-');
        else if (key == FavoriteOn()->cacheKey())
            stars += QLatin1Char('1');
        else if (key == FavoriteOff()->cacheKey())
            stars += QLatin1Char('0');
        else
            stars += QLatin1Char('?');
    }
    return stars;
}

void EnterStar(class ReasonWindow* editor, const QString& name)
{
    // A missing star fails the test and returns from this helper only; the caller carries on.
    auto* star = editor->findChild<PictureCanvas*>(name);
    QVERIFY(star);
    // An enter event sent straight to the star is the hover that sets the rating in enterStars,
    // with no real mouse or shown window needed.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(star, &enter);
}

QStringList ListTexts(const QListWidget* list)
{
    // Texts in the list's row order, which is how the tests check the order the window lists
    // reasons in.
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Runs `drive` on the modal window once the operation has shown it; a window
// still open afterwards is cancelled so that the operation returns.
void WhenModal(std::function<void(QWidget*)> drive, bool* seen = nullptr)
{
    // The zero-delay timer fires inside the event loop that the modal window runs once shown; if
    // the operation shows nothing, it fires in a later loop where no modal window exists.
    QTimer::singleShot(0, qApp, [drive, seen] {
        // Held in a QPointer so the checks after drive see null if the window has been deleted
        // meanwhile.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        // seen records whether any modal window was up when the timer fired; callers start it at
        // the opposite of what they expect.
        if (seen)
            *seen = !modal.isNull();
        if (modal)
            drive(modal);
        // Rejecting ends the dialog's loop, so the operation under test returns even when drive
        // leaves the editor open or stops early on a failed check.
        if (auto* dialog = qobject_cast<QDialog*>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
}

void DeleteClosedWindows()
{
    // Deferred deletions posted by closed windows are carried out now without running the event
    // loop, so QPointers to those windows read null at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ends an editor as `action` says: "save" clicks Save, "return" and "escape"
// type that key in its single-line field, "enter" types the keypad's Enter
// there (which is no save), anything else clicks Cancel.
void EndEditor(const QString& action, QLineEdit* field, QPushButton* save, QPushButton* cancel)
{
    // Keys go to the single-line field rather than to the dialog, so each case also covers how the
    // field passes the key on; keypad Enter differs from Return by its key code and
    // KeypadModifier.
    if (action == QLatin1String("save"))
        save->click();
    else if (action == QLatin1String("return"))
        QTest::keyClick(field, Qt::Key_Return);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(field, Qt::Key_Escape);
    else if (action == QLatin1String("enter"))
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    else
        cancel->click();
}

}  // namespace

// Qt Test runs the private slots in declaration order, each data-driven slot once per row of its
// _data slot, with init before and cleanup after every run.
class TestEditors : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    // Full path of the database file in the container folder: init deletes it before reopening,
    // and DatabaseHolder opens the same file from outside.
    QString mDatabasePath;

    // Clicks Save in an editor whose save is to be refused or to fail, and
    // checks what that leaves: one message, beginning with `messageStart`;
    // the editor still open and still the one its accessor returns; no
    // transaction open; the stored rows still `before`.
    void SaveKeepsTheEditor(QDialog* opened, QPushButton* save, const std::function<QDialog*()>& accessor,
                            const QString& messageStart, const QList<Row>& before)
    {
        // Guarded so that a deletion of the editor after the click shows up as null.
        QPointer<QDialog> editor = opened;
        save->click();
        // Deferred deletions run before the checks, so an editor that closed would already read
        // null here.
        DeleteClosedWindows();
        // Exactly one message: the refused or failed save reports once and nothing else is shown.
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY2(presenter.messages.first().message.startsWith(messageStart),
                 qPrintable(presenter.messages.first().message));
        QVERIFY(editor);
        // The accessor must still hand back this same window, so the text the user typed stays
        // with the editor on screen.
        QCOMPARE(accessor(), editor.data());
        // The failed save must leave no transaction open on the application's connection.
        QVERIFY(!Globals::DB->InTransaction());
        // Nothing of the refused or failed save reached the stored rows.
        QCOMPARE(StoredRows(), before);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Decision editor.
    void createDecision();
    void renameDecision_data();
    void renameDecision();
    void decisionEditOpensOnStoredRow_data();
    void decisionEditOpensOnStoredRow();
    void decisionEditWithoutRow();
    void reselectsFirstMatchingTitle();
    void refusedTitles_data();
    void refusedTitles();
    void decisionWriteFailures_data();
    void decisionWriteFailures();
    void decisionKeys_data();
    void decisionKeys();
    void savesWaitForAnotherProgram_data();
    void savesWaitForAnotherProgram();

    // Rating stars.
    void freshStars();
    void designedWindows_data();
    void designedWindows();
    void designedControls_data();
    void designedControls();
    void setRating_data();
    void setRating();
    void enterStars_data();
    void enterStars();
    void reasonTitle_data();
    void reasonTitle();

    // Reason editor, opened by the main window.
    void addReason_data();
    void addReason();
    void editReason_data();
    void editReason();
    void reasonRefusals_data();
    void reasonRefusals();
    void reasonWriteFailures_data();
    void reasonWriteFailures();

    // Deleting reasons.
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteReasons_data();
    void deleteReasons();
    void deleteFailures_data();
    void deleteFailures();
    void deleteAfterAnotherProgram_data();
    void deleteAfterAnotherProgram();
    void deleteKeepsScrolling_data();
    void deleteKeepsScrolling();

    // The controls that start the operations.
    void nothingSelected_data();
    void nothingSelected();
    void controlsOpenEditors_data();
    void controlsOpenEditors();
    void removeButtonsDelete_data();
    void removeButtonsDelete();
};

// Runs once, before the first test.
void TestEditors::initTestCase()
{
    // The container folder must exist before the database path is built inside it.
    QVERIFY(Globals::InitContainerFolder());
    mDatabasePath = QDir(Globals::ContainerFolder()).filePath(QStringLiteral("Trevalune.db"));
    // The star and side pictures must load, since Stars and reasonTitle compare against their
    // cache keys.
    QVERIFY(FavoriteOn() && FavoriteOff() && Pro48() && Con48());
}

void TestEditors::init()
{
    // Closing first lets QFile::remove delete the file; on the first run there is no database yet.
    if (Globals::DB)
        Globals::DB->Close();
    QFile::remove(mDatabasePath);
    // Opening with no file present builds a new one holding only the sample decision, which the
    // next two checks confirm.
    App()->OpenDatabase();
    QVERIFY(Globals::DB && Globals::DB->IsConnected());
    QCOMPARE(StoredRows().size(), 1);
    // Deletes ask for confirmation by default; tests that delete without a question set this to
    // False themselves.
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("True"));
    // "0" is the selection under which DisplayData shows the sample, checked two lines below.
    SupPrefs::SetPref(QStringLiteral("Decision"), QStringLiteral("0"));
    // Sound off, so hovering stars plays nothing unless a test turns it on.
    Globals::RatingSound = false;
    MainWindow()->DisplayData();
    QCOMPARE(MainWindow()->pmDecisions()->currentText(), kSampleTitle);
    // Messages and queued answers from opening and from the previous test are dropped, so each
    // test counts only its own.
    presenter.clear();
    presenter.buttonAnswers.clear();
}

void TestEditors::cleanup()
{
    // Editors a test left open.
    DecisionWindow()->reject();
    // Each editor is rejected whether or not it is shown, and the deferred deletions run so that a
    // later test does not find this test's window.
    ReasonWindow()->reject();
    DeleteClosedWindows();
}

// --- Decision editor -------------------------------------------------------

void TestEditors::createDecision()
{
    // Two pro rows on the sample first, so the later count of 0 proves the lists were reloaded for
    // the new decision.
    QVERIFY(SetSide(kSampleId, true, QStringLiteral("A|B"), QStringLiteral("1|2")));
    MainWindow()->DisplayData();
    QCOMPARE(MainWindow()->ProList()->count(), 2);

    // Leading and trailing blanks, a tab and a final line break: notes are stored exactly as
    // typed, unlike the title.
    const QString notes = QStringLiteral("  first line\n\tsecond line  \n");
    // Set up before DecisionAdd, because DecisionAdd blocks in the editor's modal loop until the
    // window closes.
    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class DecisionWindow*>(modal);
        QVERIFY(editor);
        QCOMPARE(editor->lblTitle()->text(), QStringLiteral("Create a new decision"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Decision"));
        QVERIFY(editor->edDecision()->text().isEmpty());
        // The title is trimmed on save: "  Move to the coast  " is stored as "Move to the coast".
        editor->edDecision()->setText(QStringLiteral("  Move to the coast  "));
        editor->edNotes()->setPlainText(notes);
        editor->btnOK()->click();
    });
    MainWindow()->DecisionAdd();

    const QList<Row> rows = StoredRows();
    QCOMPARE(rows.size(), 2);
    const Row& added = rows.at(1);
    // The new ID only has to be above the sample's 0; no exact value is required.
    QVERIFY(added.id > kSampleId);
    QCOMPARE(added.decision, QStringLiteral("Move to the coast"));
    QCOMPARE(added.notes, notes);
    QVERIFY(added.pros.isEmpty() && added.proRatings.isEmpty());
    QVERIFY(added.cons.isEmpty() && added.conRatings.isEmpty());
    // The insert was committed, not left in an open transaction.
    QVERIFY(!Globals::DB->InTransaction());

    QComboBox* selector = MainWindow()->pmDecisions();
    QCOMPARE(selector->count(), 2);
    QCOMPARE(selector->currentText(), QStringLiteral("Move to the coast"));
    // Each selector item carries its decision ID under Qt::UserRole, which is how a selection maps
    // back to its row.
    QCOMPARE(selector->currentData(Qt::UserRole).toLongLong(), added.id);
    // The selection reloaded the lists for the new decision.
    QCOMPARE(MainWindow()->ProList()->count(), 0);
    QCOMPARE(MainWindow()->ConList()->count(), 0);
    // A successful save shows no message at all.
    QVERIFY(presenter.messages.isEmpty());
}

void TestEditors::renameDecision_data()
{
    QTest::addColumn<QString>("typedTitle");
    QTest::addColumn<QString>("typedNotes");
    QTest::addColumn<QString>("storedTitle");

    QTest::newRow("new title, trimmed") << "  Should I cook?  " << "" << "Should I cook?";
    // A rename that changes only letter case is allowed, not refused as a duplicate of its own
    // title.
    QTest::newRow("letter case only") << "SHOULD I ORDER PIZZA?" << "" << "SHOULD I ORDER PIZZA?";
    // Same title, new notes: blanks and line breaks in notes survive the save untouched.
    QTest::newRow("notes only") << kSampleTitle << " kept\n  as typed \n" << kSampleTitle;
    // Quotes and SQL text in a title are stored exactly as typed.
    QTest::newRow("quotes") << "Bob's \"pizza\"'; DROP TABLE Decisions; --" << ""
                            << "Bob's \"pizza\"'; DROP TABLE Decisions; --";
    // Each break character becomes one blank and the ends are trimmed: "\r\n" gives two blanks
    // after "Pizza", U+2028 one before "sushi?", and the final "\n" is trimmed away.
    QTest::newRow("pasted line breaks") << "Pizza\r\nor\u2028sushi?\n" << "" << "Pizza  or sushi?";
}

void TestEditors::renameDecision()
{
    QFETCH(QString, typedTitle);
    QFETCH(QString, typedNotes);
    QFETCH(QString, storedTitle);
    // A second decision, "Buy a car", which gets ID 1 and must be left alone by the rename.
    QVERIFY(Sql({QStringLiteral("INSERT INTO Decisions (Decision, Pros, Cons, ProRatings, ConRatings) "
                                "VALUES ('Buy a car', '', '', '', '')")}));
    // The argument is a decision ID: ID 0 is selected, so DecisionEdit works on the sample.
    MainWindow()->PopulateDecisions(0);

    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class DecisionWindow*>(modal);
        QVERIFY(editor);
        editor->edDecision()->setText(typedTitle);
        editor->edNotes()->setPlainText(typedNotes);
        editor->btnOK()->click();
    });
    MainWindow()->DecisionEdit();

    QVERIFY(presenter.messages.isEmpty());
    const Row sample = StoredRow(kSampleId);
    QCOMPARE(sample.decision, storedTitle);
    QCOMPARE(sample.notes, typedNotes);
    // A rename writes title and notes only; the sample's pro reason is still stored.
    QCOMPARE(sample.pros, QStringLiteral("They are yummy"));
    QCOMPARE(StoredRow(1).decision, QStringLiteral("Buy a car"));
    QCOMPARE(MainWindow()->pmDecisions()->currentText(), storedTitle);
    // After the rename the selector still points at ID 0, under its new title.
    QCOMPARE(MainWindow()->pmDecisions()->currentData(Qt::UserRole).toLongLong(), kSampleId);
    // The pro list was reloaded for the sample and shows its one reason.
    QCOMPARE(MainWindow()->ProList()->count(), 1);
}

void TestEditors::decisionEditOpensOnStoredRow_data()
{
    QTest::addColumn<bool>("notesNull");
    QTest::addColumn<QString>("notes");

    QTest::newRow("stored notes") << false << "Thin crust";
    QTest::newRow("NULL notes, as in the sample") << true << "";
}

void TestEditors::decisionEditOpensOnStoredRow()
{
    QFETCH(bool, notesNull);
    QFETCH(QString, notes);
    // The sample is created with NULL notes, which the editor must show as empty text.
    if (notesNull)
        QVERIFY(StoredRow(kSampleId).notesNull);
    else
        QVERIFY(Sql({QStringLiteral("UPDATE Decisions SET Notes = ? WHERE ID = 0")}, {notes}));
    bool seen = false;
    WhenModal(
        [&](QWidget* modal) {
            auto* editor = qobject_cast<class DecisionWindow*>(modal);
            QVERIFY(editor);
            QCOMPARE(editor->lblTitle()->text(), QStringLiteral("Edit decision"));
            QCOMPARE(editor->BeforeEditDecision, kSampleTitle);
            QCOMPARE(editor->edDecision()->text(), kSampleTitle);
            // The whole title is selected and focused, so typing replaces it at once.
            QCOMPARE(editor->edDecision()->selectedText(), kSampleTitle);
            QCOMPARE(editor->focusWidget(), static_cast<QWidget*>(editor->edDecision()));
            QCOMPARE(editor->edNotes()->toPlainText(), notes);
        },
        &seen);
    MainWindow()->DecisionEdit();
    // seen proves the editor really opened, so the checks inside drive actually ran.
    QVERIFY(seen);
    // DecisionEdit leaves EditRecNo at the ID of the decision it opened.
    QCOMPARE(Globals::EditRecNo, kSampleId);
    // Cancelled: the row is as it was, NULL notes included.
    QCOMPARE(StoredRow(kSampleId).notes, notes);
    // Cancelling wrote nothing back, so NULL notes were not turned into an empty string.
    QCOMPARE(StoredRow(kSampleId).notesNull, notesNull);
}

void TestEditors::decisionEditWithoutRow()
{
    // The selector still lists a decision whose row has gone.
    QVERIFY(Sql({QStringLiteral("DELETE FROM Decisions")}));
    // seen starts true so that only a timer finding no modal window can clear it; QTRY_VERIFY
    // spins the event loop until that timer has fired.
    bool seen = true;
    WhenModal([](QWidget*) {}, &seen);
    MainWindow()->DecisionEdit();
    QTRY_VERIFY(!seen);
    // A missing row opens nothing and shows no message.
    QVERIFY(presenter.messages.isEmpty());
}

void TestEditors::reselectsFirstMatchingTitle()
{
    // Two stored titles that differ only in letter case (written outside the
    // editor); renaming the second in letter case only selects the first
    // selector row with that title ignoring case.
    QVERIFY(Sql({QStringLiteral("INSERT INTO Decisions (ID, Decision, Pros, Cons, ProRatings, ConRatings) "
                                "VALUES (1, 'Go', '', '', '', ''), (2, 'GO', '', '', '', '')")}));
    // The argument selects by ID, so ID 2, "GO", is the decision that DecisionEdit renames.
    MainWindow()->PopulateDecisions(2);
    QCOMPARE(MainWindow()->pmDecisions()->currentData(Qt::UserRole).toLongLong(), qint64(2));

    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class DecisionWindow*>(modal);
        QVERIFY(editor);
        // "go" equals both stored titles ignoring case, yet the rename is accepted as a
        // letter-case change of the edited title, with no duplicate message.
        editor->edDecision()->setText(QStringLiteral("go"));
        editor->btnOK()->click();
    });
    MainWindow()->DecisionEdit();

    QVERIFY(presenter.messages.isEmpty());
    QCOMPARE(StoredRow(2).decision, QStringLiteral("go"));
    QCOMPARE(StoredRow(1).decision, QStringLiteral("Go"));
    // The reselect picks the first selector row whose title matches ignoring case, here ID 1 "Go",
    // not the renamed ID 2.
    QCOMPARE(MainWindow()->pmDecisions()->currentIndex(), 1);
    QCOMPARE(MainWindow()->pmDecisions()->currentData(Qt::UserRole).toLongLong(), qint64(1));
}

void TestEditors::refusedTitles_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QString>("message");

    // Message for a title that is empty once blanks and line breaks are removed.
    const QString noTitle = QStringLiteral("You need to supply a decision.");
    QTest::newRow("new, blank") << true << "   " << "" << noTitle;
    // A line break pair alone counts as blank, and the field is left empty after the refusal.
    QTest::newRow("new, line breaks only") << true << "\r\n" << "" << noTitle;
    // A new title equal to the sample's ignoring case is refused, and the field keeps the text as
    // typed.
    QTest::newRow("new, same title other case") << true << "should i ORDER pizza?" << "should i ORDER pizza?" << kDuplicate;
    // "  Buy a car " is trimmed to "Buy a car" in the field before it is found to clash with the
    // stored decision.
    QTest::newRow("new, same title with blanks") << true << "  Buy a car " << "Buy a car" << kDuplicate;
    QTest::newRow("rename, blank") << false << " " << "" << noTitle;
    // Renaming the sample to another decision's title in different letter case is refused.
    QTest::newRow("rename to another's title") << false << "BUY A CAR" << "BUY A CAR" << kDuplicate;
}

void TestEditors::refusedTitles()
{
    QFETCH(bool, adding);
    QFETCH(QString, typed);
    QFETCH(QString, fieldAfter);
    QFETCH(QString, message);
    // A second decision for the duplicate rows to clash with.
    QVERIFY(Sql({QStringLiteral("INSERT INTO Decisions (Decision, Pros, Cons, ProRatings, ConRatings) "
                                "VALUES ('Buy a car', '', '', '', '')")}));
    const QList<Row> before = StoredRows();

    // Opened as the main window opens it: the decision's ID handed over.
    Globals::EditRecNo = adding ? -1 : kSampleId;
    // Used without its modal loop: the window is never shown, so Save runs its checks directly on
    // click.
    QPointer<class DecisionWindow> editor = DecisionWindow();
    editor->SetDecision(Globals::EditRecNo);
    // A rename compares against BeforeEditDecision, which the main window fills when it opens the
    // editor, so it is set here by hand.
    if (!adding)
        editor->BeforeEditDecision = kSampleTitle;
    editor->edDecision()->setText(typed);
    SaveKeepsTheEditor(editor, editor->btnOK(), [] { return DecisionWindow(); }, message, before);
    // SaveKeepsTheEditor reports a failure by returning early, so the remaining checks are skipped
    // once it has failed.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(presenter.messageTexts(), QStringList{message});
    // The message belongs to the editor, not to the main window.
    QCOMPARE(presenter.messages.first().parent, static_cast<QWidget*>(editor.data()));
    QCOMPARE(presenter.messages.first().icon, Presenter::Icon::Caution);
    // A blank title leaves the field empty; a duplicate leaves the trimmed text for the user to
    // change.
    QCOMPARE(editor->edDecision()->text(), fieldAfter);
    // Focus goes back to the title field after the refusal.
    QCOMPARE(editor->focusWidget(), static_cast<QWidget*>(editor->edDecision()));
}

void TestEditors::decisionWriteFailures_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<qint64>("recNo");
    QTest::addColumn<QString>("messageStart");

    const QString dbError = QStringLiteral("Database error: ");
    // "Database error: " starts the message for a write or commit that SQLite refuses.
    QTest::newRow("new, insert refused") << true << "insert" << qint64(-1) << dbError;
    QTest::newRow("new, commit fails") << true << "commit" << qint64(-1) << dbError;
    QTest::newRow("rename, update refused") << false << "update" << kSampleId << dbError;
    QTest::newRow("rename, commit fails") << false << "commit" << kSampleId << dbError;
    // ID 999 was never stored and nothing is injected: the update finds no row and the missing-row
    // message is shown.
    QTest::newRow("rename, row gone") << false << "" << qint64(999) << DecisionWindow::RowMissingMessage();
    // The trigger skips the update, which the editor reports the same way as a missing row.
    QTest::newRow("rename, update changes nothing") << false << "update ignored" << kSampleId
                                                    << DecisionWindow::RowMissingMessage();
}

void TestEditors::decisionWriteFailures()
{
    QFETCH(bool, adding);
    QFETCH(QString, failure);
    QFETCH(qint64, recNo);
    QFETCH(QString, messageStart);
    // Triggers are in place before the snapshot; creating them changes no Decisions row.
    QVERIFY(InjectFailure(failure));
    const QList<Row> before = StoredRows();

    Globals::EditRecNo = recNo;
    QPointer<class DecisionWindow> editor = DecisionWindow();
    editor->SetDecision(recNo);
    if (!adding)
        editor->BeforeEditDecision = kSampleTitle;
    editor->edDecision()->setText(QStringLiteral("Go skiing"));
    editor->edNotes()->setPlainText(QStringLiteral("in March"));
    // The editor is never shown, so the click runs the save directly.
    SaveKeepsTheEditor(editor, editor->btnOK(), [] { return DecisionWindow(); }, messageStart, before);
    if (QTest::currentTestFailed())
        return;

    // Title and notes typed by the user survive the failed save, so it can be tried again.
    QCOMPARE(editor->edDecision()->text(), QStringLiteral("Go skiing"));
    QCOMPARE(editor->edNotes()->toPlainText(), QStringLiteral("in March"));
    // The selector was not refilled with a half-saved decision: it still lists only the sample.
    QCOMPARE(MainWindow()->pmDecisions()->count(), 1);
}

void TestEditors::decisionKeys_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("saved");

    QTest::newRow("Return in the title saves") << "return" << true;
    QTest::newRow("Escape closes") << "escape" << false;
    QTest::newRow("keypad Enter does not save") << "enter" << false;
    QTest::newRow("Cancel closes") << "cancel" << false;
}

void TestEditors::decisionKeys()
{
    QFETCH(QString, action);
    QFETCH(bool, saved);

    // Kept outside drive, so after DecisionAdd returns the test can check that the editor was
    // deleted.
    QPointer<class DecisionWindow> shown;
    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class DecisionWindow*>(modal);
        QVERIFY(editor);
        shown = editor;
        editor->edDecision()->setText(QStringLiteral("Adopt a cat"));
        // Return in the notes is a line break, not a save.
        QTest::keyClick(editor->edNotes(), Qt::Key_Return);
        // The notes now hold one line break, which a saved row keeps.
        QCOMPARE(editor->edNotes()->toPlainText(), QStringLiteral("\n"));
        QVERIFY(editor->isVisible());
        // Ends the editor as the row's action says, with keys sent to the title field.
        EndEditor(action, editor->edDecision(), editor->btnOK(), editor->btnCancel());
        // Only keypad Enter leaves the editor visible; WhenModal then rejects it so that
        // DecisionAdd returns.
        QCOMPARE(editor->isVisible(), action == QLatin1String("enter"));
    });
    MainWindow()->DecisionAdd();
    // Runs the editor's deferred deletion before the check that it is gone.
    DeleteClosedWindows();

    // Every action ends with the editor deleted, keypad Enter included after WhenModal's reject.
    QVERIFY(shown.isNull());
    const QList<Row> rows = StoredRows();
    QCOMPARE(rows.size(), saved ? 2 : 1);
    if (saved) {
        QCOMPARE(rows.at(1).decision, QStringLiteral("Adopt a cat"));
        QCOMPARE(rows.at(1).notes, QStringLiteral("\n"));
        // The saved decision is selected in the main window.
        QCOMPARE(MainWindow()->pmDecisions()->currentText(), QStringLiteral("Adopt a cat"));
    } else {
        // Nothing saved: the sample stays selected.
        QCOMPARE(MainWindow()->pmDecisions()->currentText(), kSampleTitle);
    }
    QVERIFY(presenter.messages.isEmpty());
}

// Another program holds the database while the user saves: a lock let go
// within the wait is waited for, unseen, also when the other program has
// only begun a change (its write lock is then what the save waits for after
// reading the row); one that outlasts the wait is reported and the editor
// stays open with the user's text.
void TestEditors::savesWaitForAnotherProgram_data()
{
    QTest::addColumn<QString>("save");  // "new decision", "renamed decision" or "new reason"
    QTest::addColumn<int>("lock");      // DatabaseHolder::Lock
    // Held longer than the save is willing to wait.
    QTest::addColumn<int>("releaseAfterMs");  // 0: held until the save has ended
    using Lock = testsupport::DatabaseHolder::Lock;
    // Write: the other program holds a full change lock, let go after one second.
    QTest::newRow("new decision, a change let go after a second") << "new decision" << int(Lock::Write) << 1000;
    QTest::newRow("renamed decision, a change let go after a second")
        << "renamed decision" << int(Lock::Write) << 1000;
    // Reserve: the other program has only begun a change.
    QTest::newRow("renamed decision, a change begun, let go after a second")
        << "renamed decision" << int(Lock::Reserve) << 1000;
    QTest::newRow("new reason, a change begun, let go after a second")
        << "new reason" << int(Lock::Reserve) << 1000;
    // Read: the other program only reads, let go after one second.
    QTest::newRow("new reason, a read let go after a second") << "new reason" << int(Lock::Read) << 1000;
    // The one case where the save gives up and reports.
    QTest::newRow("renamed decision, a change begun and held past the wait")
        << "renamed decision" << int(Lock::Reserve) << 0;
}

void TestEditors::savesWaitForAnotherProgram()
{
    QFETCH(QString, save);
    QFETCH(int, lock);
    QFETCH(int, releaseAfterMs);
    // Snapshot taken before any lock, for the case that must change nothing.
    const QList<Row> before = StoredRows();
    const QString title = QStringLiteral("Go skiing");
    const QString reason = QStringLiteral("Fresh snow");

    QPointer<QDialog> editor;
    QPushButton* saveButton = nullptr;
    // A new pro reason rated 8 for the sample, the editor set up as ReasonAdd would set it.
    if (save == QLatin1String("new reason")) {
        Globals::EditRecNo = kSampleId;
        class ReasonWindow* reasonEditor = ReasonWindow();
        reasonEditor->SetDecision(kSampleId);
        reasonEditor->Pro = true;
        reasonEditor->edReason()->setText(reason);
        reasonEditor->SetRating(8);
        editor = reasonEditor;
        saveButton = reasonEditor->btnOK();
    } else {
        // -1 makes the decision editor insert a new row; the sample's ID makes it rename.
        const qint64 id = save == QLatin1String("new decision") ? -1 : kSampleId;
        Globals::EditRecNo = id;
        class DecisionWindow* decisionEditor = DecisionWindow();
        decisionEditor->SetDecision(id);
        if (id != -1)
            decisionEditor->BeforeEditDecision = kSampleTitle;
        decisionEditor->edDecision()->setText(title);
        editor = decisionEditor;
        saveButton = decisionEditor->btnOK();
    }

    // DatabaseHolder opens the file on its own; Hold takes the given lock and lets go after
    // releaseAfterMs, or keeps it while that is 0.
    testsupport::DatabaseHolder other;
    QVERIFY(other.Hold(mDatabasePath, testsupport::DatabaseHolder::Lock(lock), releaseAfterMs));
    // The click blocks until the save has ended, either after waiting for the other lock or after
    // giving up.
    saveButton->click();
    // Release ends the lock still held in the 0 case; in the timed cases the lock is already gone.
    QVERIFY(other.Release());
    DeleteClosedWindows();
    // Waiting or giving up, the save leaves no transaction open.
    QVERIFY(!Globals::DB->InTransaction());

    if (releaseAfterMs == 0) {
        // The error code and SQLite's text are joined by EndOfLine in one message.
        QCOMPARE(presenter.messageTexts(),
                 QStringList{QStringLiteral("Database error: 5") + Globals::EndOfLine
                             + QStringLiteral("database is locked")});
        QVERIFY(editor);
        // Each editor has one QLineEdit, the title field or edReason, and it still holds the
        // user's text.
        QCOMPARE(editor->findChild<QLineEdit*>()->text(), save == QLatin1String("new reason") ? reason : title);
        QCOMPARE(StoredRows(), before);
        return;
    }
    // A lock let go within the wait produces no message at all.
    QCOMPARE(presenter.messageTexts(), QStringList());
    // The editor closed and was deleted after its save.
    QVERIFY(!editor);
    const QList<Row> rows = StoredRows();
    if (save == QLatin1String("new decision")) {
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().decision, title);
    } else if (save == QLatin1String("renamed decision")) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().decision, title);
    } else {
        QCOMPARE(rows.size(), 1);
        // The new reason follows the sample's "They are yummy", with ratings 9 then 8.
        QCOMPARE(rows.first().pros, Lines(QStringLiteral("They are yummy|") + reason));
        QCOMPARE(rows.first().proRatings, Lines(QStringLiteral("9|8")));
    }
}

// --- Rating stars ------------------------------------------------------------

void TestEditors::freshStars()
{
    // A new reason editor that has never been shown or given a rating.
    class ReasonWindow* editor = ReasonWindow();
    // All ten stars have no picture until a rating is set.
    QCOMPARE(Stars(editor), QStringLiteral("----------"));
    QCOMPARE(editor->lblRating()->text(), QStringLiteral("0"));
    // The rating number is hidden until the window is shown.
    QVERIFY(editor->lblRating()->isHidden());
    // A new editor defaults to the pro side.
    QCOMPARE(editor->Pro, true);
    QVERIFY(editor->BeforeEditReason.isEmpty() && editor->BeforeEditRating.isEmpty());
    // QDialog presses a default button on keypad Enter as well as Return; with none, keypad Enter
    // does not save, as decisionKeys and reasonRefusals check.
    for (QPushButton* button : editor->findChildren<QPushButton*>())
        QVERIFY(!button->autoDefault() && !button->isDefault());
}

void TestEditors::designedWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("controls");

    // Fixed at 427 by 391, with the named controls in creation order.
    QTest::newRow("decision editor") << "DecisionWindow" << "Decision" << QSize(427, 391)
                                     << "edDecision btnCancel btnOK Canvas1 Label3 edNotes lblTitle";
    // The star order r1 r2 r4 r3 r8 r7 r6 r5 r10 r9 is the order the window creates them, not
    // numeric order.
    QTest::newRow("reason editor") << "ReasonWindow" << "Reason" << QSize(427, 179)
                                   << "Label2 edReason btnCancel btnOK Canvas1 Label3 lblTitle "
                                      "r1 r2 r4 r3 r8 r7 r6 r5 r10 r9 lblRating "
                                      "Label4 Label5 Label6 Label7 Label8 Label9 Label10 Label11 Label12 Label13 Label1";
}

void TestEditors::designedWindows()
{
    QFETCH(QString, window);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QString, controls);

    // -1 is the value that marks a new record, set before either window is fetched.
    Globals::EditRecNo = -1;
    QDialog* editor = window == QLatin1String("DecisionWindow") ? static_cast<QDialog*>(DecisionWindow())
                                                                : static_cast<QDialog*>(ReasonWindow());
    QCOMPARE(editor->windowTitle(), title);
    // Size equal to both minimum and maximum keeps the window from being resized.
    QCOMPARE(editor->size(), size);
    QCOMPARE(editor->minimumSize(), size);
    QCOMPARE(editor->maximumSize(), size);
    const Qt::WindowFlags flags = editor->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // No maximize button on a fixed-size window.
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The controls in the order the window creates them.
    QStringList names;
    // Direct children come in creation order; unnamed ones are skipped.
    for (const QWidget* child : editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->objectName().isEmpty())
            names.append(child->objectName());
    QCOMPARE(names.join(QLatin1Char(' ')), controls);
    // Checked again here on the freshly fetched window.
    for (const QPushButton* button : editor->findChildren<QPushButton*>())
        QVERIFY(!button->autoDefault() && !button->isDefault());

    // The decision editor shows its bulb from the start; the reason editor
    // shows its side's picture only once it is shown.
    const auto* picture = editor->findChild<PictureCanvas*>(QStringLiteral("Canvas1"));
    // Both windows have Canvas1; only what it shows differs until the window is shown.
    QVERIFY(picture);
    if (window == QLatin1String("DecisionWindow"))
        QCOMPARE(picture->Backdrop().cacheKey(), Bulb48()->cacheKey());
    else
        QVERIFY(picture->Backdrop().isNull());
}

void TestEditors::designedControls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // "heading": bold 14 point; "rating": bold 14 point, 0x004080, hidden;
    // "number": small, grey 0x999999, centred; "hint": small, italic.
    QTest::addColumn<QString>("style");

    // Each row is one control: window, object name, exact class, geometry, text and style.
    const QString d = QStringLiteral("DecisionWindow");
    // The heading of a window that is fetched but not yet shown reads "Create a new decision".
    QTest::newRow("decision lblTitle") << d << "lblTitle" << "QLabel" << QRect(20, 14, 323, 20) << "Create a new decision" << "heading";
    QTest::newRow("decision edDecision") << d << "edDecision" << "QLineEdit" << QRect(20, 40, 323, 22) << "" << "";
    QTest::newRow("decision Label3") << d << "Label3" << "QLabel" << QRect(20, 74, 130, 20) << "Notes (optional)" << "";
    QTest::newRow("decision edNotes") << d << "edNotes" << "QPlainTextEdit" << QRect(20, 97, 387, 242) << "" << "";
    QTest::newRow("decision Canvas1") << d << "Canvas1" << "PictureCanvas" << QRect(359, 14, 48, 48) << "" << "";
    QTest::newRow("decision btnOK") << d << "btnOK" << "QPushButton" << QRect(235, 351, 80, 20) << "Save" << "";
    QTest::newRow("decision btnCancel") << d << "btnCancel" << "QPushButton" << QRect(327, 351, 80, 20) << "Cancel" << "";

    const QString r = QStringLiteral("ReasonWindow");
    QTest::newRow("reason Label2") << r << "Label2" << "QLabel" << QRect(20, 96, 48, 20) << "Reason" << "";
    QTest::newRow("reason edReason") << r << "edReason" << "QLineEdit" << QRect(76, 96, 331, 22) << "" << "";
    QTest::newRow("reason btnCancel") << r << "btnCancel" << "QPushButton" << QRect(327, 138, 80, 20) << "Cancel" << "";
    QTest::newRow("reason btnOK") << r << "btnOK" << "QPushButton" << QRect(235, 138, 80, 20) << "Save" << "";
    QTest::newRow("reason Canvas1") << r << "Canvas1" << "PictureCanvas" << QRect(359, 14, 48, 48) << "" << "";
    QTest::newRow("reason Label3") << r << "Label3" << "QLabel" << QRect(20, 46, 48, 20) << "Rating" << "";
    // The reason heading reads "Title" until the window is shown, as reasonTitle shows.
    QTest::newRow("reason lblTitle") << r << "lblTitle" << "QLabel" << QRect(20, 14, 323, 20) << "Title" << "heading";
    QTest::newRow("reason lblRating") << r << "lblRating" << "QLabel" << QRect(175, 138, 33, 20) << "0" << "rating";
    QTest::newRow("reason Label1") << r << "Label1" << "QLabel" << QRect(20, 139, 132, 20) << "hover mouse over stars" << "hint";
    // Stars and their number labels step 24 pixels from x 76: r1 at 76, r10 at 76 + 24 * 9 = 292;
    // stars are 25 wide, so each overlaps the next by one pixel.
    for (int n = 1; n <= 10; ++n) {
        const int left = 76 + 24 * (n - 1);
        QTest::addRow("reason r%d", n) << r << QStringLiteral("r%1").arg(n) << "PictureCanvas" << QRect(left, 46, 25, 25)
                                       << "" << "";
        // Label4 to Label13 carry the numbers 1 to 10 under the stars, each named n + 3.
        QTest::addRow("reason Label%d", n + 3) << r << QStringLiteral("Label%1").arg(n + 3) << "QLabel"
                                               << QRect(left, 72, 25, 16) << QString::number(n) << "number";
    }
}

void TestEditors::designedControls()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, style);

    Globals::EditRecNo = -1;
    QDialog* editor = window == QLatin1String("DecisionWindow") ? static_cast<QDialog*>(DecisionWindow())
                                                                : static_cast<QDialog*>(ReasonWindow());
    // Only direct children, so a same-named widget nested deeper would not be found.
    QWidget* control = editor->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    // className gives the exact class, so a subclass or base class would fail.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        // A QLineEdit limits text to 32767 characters by default, so 40000 characters kept whole
        // shows that the limit has been raised.
        QCOMPARE(field->text(), text);
        // No length limit: a long pasted text is kept whole.
        const QString longText(40000, QLatin1Char('x'));
        field->setText(longText);
        QCOMPARE(field->text().size(), longText.size());
        field->clear();
    }
    else if (auto* area = qobject_cast<QPlainTextEdit*>(control))
        QCOMPARE(area->toPlainText(), text);
    // Only lblRating starts hidden.
    QCOMPARE(control->isHidden(), style == QLatin1String("rating"));
    // Pictures and labels never take focus, so tabbing reaches only fields and buttons.
    if (qobject_cast<PictureCanvas*>(control) || qobject_cast<QLabel*>(control))
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);

    const QFont font = control->font();
    const QFont standard = editor->font();
    // Alpha is masked off so the colour compares as 0xRRGGBB.
    const QRgb colour = control->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
    if (style == QLatin1String("heading") || style == QLatin1String("rating")) {
        QVERIFY(font.bold());
        QCOMPARE(font.pointSize(), 14);
    } else {
        QVERIFY(!font.bold());
    }
    if (style == QLatin1String("rating"))
        QCOMPARE(colour, 0x004080u);
    if (style == QLatin1String("number")) {
        QCOMPARE(colour, 0x999999u);
        QVERIFY(qobject_cast<QLabel*>(control)->alignment().testFlag(Qt::AlignHCenter));
    }
    if (style == QLatin1String("number") || style == QLatin1String("hint"))
        QVERIFY(font.pointSizeF() < standard.pointSizeF());
    // Only the hint is italic.
    QCOMPARE(font.italic(), style == QLatin1String("hint"));
}

void TestEditors::setRating_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("stars");
    QTest::addColumn<QString>("label");

    QTest::newRow("5") << qint64(5) << "1111100000" << "5";
    QTest::newRow("10") << qint64(10) << "1111111111" << "10";
    QTest::newRow("1") << qint64(1) << "1000000000" << "1";
    // 0, -3 and 11 are out of range and fall back to 1: one filled star and label "1".
    QTest::newRow("0") << qint64(0) << "1000000000" << "1";
    QTest::newRow("-3") << qint64(-3) << "1000000000" << "1";
    QTest::newRow("11") << qint64(11) << "1000000000" << "1";
}

void TestEditors::setRating()
{
    QFETCH(qint64, n);
    QFETCH(QString, stars);
    QFETCH(QString, label);
    // Sound on, to show that SetRating itself never plays one; only hovering a star does.
    Globals::RatingSound = true;

    class ReasonWindow* editor = ReasonWindow();
    editor->SetRating(n);
    // Stars up to the rating are filled and the rest empty: 5 gives "1111100000".
    QCOMPARE(Stars(editor), stars);
    QCOMPARE(editor->lblRating()->text(), label);
    QCOMPARE(presenter.soundsPlayed, 0);
}

void TestEditors::enterStars_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("stars");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("sounds");

    QTest::newRow("r1") << "r1" << true << "1000000000" << "1" << 1;
    QTest::newRow("r10") << "r10" << true << "1111111111" << "10" << 1;
    // Entering the same star twice plays twice, so every enter plays, not only a change of rating.
    QTest::newRow("same star again") << "r6 r6" << true << "1111110000" << "6" << 2;
    // Hovering from r10 down to r6 ends at 6: each hover sets the rating exactly, lowering it too.
    QTest::newRow("down from the right end") << "r10 r9 r8 r7 r6" << true << "1111110000" << "6" << 5;
    QTest::newRow("sweep") << "r1 r2 r3 r4 r5 r6 r7 r8 r9 r10" << true << "1111111111" << "10" << 10;
    // With sound off the hovers still set the rating, to 8 after r3 and r8, but nothing plays.
    QTest::newRow("sound off") << "r3 r8" << false << "1111111100" << "8" << 0;
}

void TestEditors::enterStars()
{
    QFETCH(QString, entered);
    QFETCH(bool, sound);
    QFETCH(QString, stars);
    QFETCH(QString, label);
    QFETCH(int, sounds);
    // Pop() must return a non-null value before any star is hovered.
    QVERIFY(Pop());
    Globals::RatingSound = sound;

    class ReasonWindow* editor = ReasonWindow();
    // Starting from 5, so each row's result comes from the hovers, not the start value.
    editor->SetRating(5);
    for (const QString& name : entered.split(QLatin1Char(' ')))
        EnterStar(editor, name);
    QCOMPARE(Stars(editor), stars);
    QCOMPARE(editor->lblRating()->text(), label);
    QCOMPARE(presenter.soundsPlayed, sounds);
    // Hovering never draws the side picture; Canvas1 stays empty until the window is shown.
    QVERIFY(editor->Canvas1()->Backdrop().isNull());
}

void TestEditors::reasonTitle_data()
{
    QTest::addColumn<bool>("pro");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("title");

    QTest::newRow("add pro") << true << false << "Create a new pro reason";
    QTest::newRow("add con") << false << false << "Create a new con reason";
    QTest::newRow("edit pro") << true << true << "Edit pro reason";
    QTest::newRow("edit con") << false << true << "Edit con reason";
}

void TestEditors::reasonTitle()
{
    QFETCH(bool, pro);
    QFETCH(bool, editing);
    QFETCH(QString, title);

    class ReasonWindow* editor = ReasonWindow();
    editor->Pro = pro;
    // Setting the before-edit text and rating makes the editor read as editing an existing reason.
    if (editing) {
        editor->BeforeEditReason = QStringLiteral("Cheap");
        editor->BeforeEditRating = QStringLiteral("4");
    }
    // Heading, its colour and the side picture are set when the window is shown, not when the
    // fields are assigned.
    editor->show();
    QCOMPARE(editor->lblTitle()->text(), title);
    // Pro and con headings differ in colour, with alpha masked off.
    QCOMPARE(editor->lblTitle()->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF,
             pro ? 0x008040u : 0x800000u);
    // The side picture matches Pro48 or Con48 by cache key.
    QCOMPARE(editor->Canvas1()->Backdrop().cacheKey(), (pro ? Pro48() : Con48())->cacheKey());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Reason"));
    // Showing does not change the fixed size.
    QCOMPARE(editor->size(), QSize(427, 179));
}

// --- Reason editor opened by the main window ----------------------------------

void TestEditors::addReason_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::newRow("pro") << true;
    QTest::newRow("con") << false;
}

void TestEditors::addReason()
{
    QFETCH(bool, isPro);
    class MainWindow* main = MainWindow();
    QListWidget* list = isPro ? main->ProList() : main->ConList();
    QListWidget* other = isPro ? main->ConList() : main->ProList();
    // A row no reload would keep shows whether the other list was reloaded.
    other->addItem(QStringLiteral("marker"));
    // Snapshot of the sample, to check that the other side's columns do not change.
    const Row before = StoredRow(kSampleId);

    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class ReasonWindow*>(modal);
        QVERIFY(editor);
        QCOMPARE(editor->Pro, isPro);
        // A new reason opens at rating 5.
        QCOMPARE(editor->lblRating()->text(), QStringLiteral("5"));
        QVERIFY(editor->edReason()->text().isEmpty());
        QCOMPARE(editor->lblTitle()->text(), isPro ? QStringLiteral("Create a new pro reason")
                                                    : QStringLiteral("Create a new con reason"));
        // Saved as "Cheap on Tuesdays": the line break becomes a blank and the ends are trimmed.
        editor->edReason()->setText(QStringLiteral("  Cheap\non Tuesdays "));
        // Hovering r7 sets the rating to 7.
        EnterStar(editor, QStringLiteral("r7"));
        editor->btnOK()->click();
    });
    // Shows the editor modally and returns after the save.
    main->ReasonAdd(isPro);

    QVERIFY(presenter.messages.isEmpty());
    // EditRecNo is left at the decision the reason was added to.
    QCOMPARE(Globals::EditRecNo, kSampleId);
    const Row after = StoredRow(kSampleId);
    if (isPro) {
        // The new reason is appended after the stored one: texts "They are yummy" and "Cheap on
        // Tuesdays", ratings 9 and 7.
        QCOMPARE(after.pros, Lines(QStringLiteral("They are yummy|Cheap on Tuesdays")));
        QCOMPARE(after.proRatings, Lines(QStringLiteral("9|7")));
        QCOMPARE(after.cons, before.cons);
        QCOMPARE(after.conRatings, before.conRatings);
    } else {
        QCOMPARE(after.cons, Lines(QStringLiteral("Fattening and expensive|Cheap on Tuesdays")));
        QCOMPARE(after.conRatings, Lines(QStringLiteral("7|7")));
        QCOMPARE(after.pros, before.pros);
        QCOMPARE(after.proRatings, before.proRatings);
    }
    // The list was reloaded with both reasons.
    QCOMPARE(list->count(), 2);
    QVERIFY(ListTexts(list).contains(QStringLiteral("Cheap on Tuesdays")));
    // After an add nothing is selected in the reloaded list.
    QVERIFY(list->selectedItems().isEmpty());
    // The marker is still last, so only the edited side's list was reloaded.
    QCOMPARE(ListTexts(other).last(), QStringLiteral("marker"));
    QVERIFY(!Globals::DB->InTransaction());
}

void TestEditors::editReason_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("shownRating");
    QTest::addColumn<QString>("newText");   // empty: keep
    QTest::addColumn<QString>("star");      // empty: keep
    QTest::addColumn<QString>("storedTexts");
    QTest::addColumn<QString>("storedRatings");

    // Listed by rating: B 9, C 5, A 3.
    QTest::newRow("pro, new text and rating") << true << "A|B|C" << "3|9|5" << 1 << "C" << "5" << "Dear" << "r2"
                                              << "A|B|Dear" << "3|9|2";
    // Row 2 is A; saved unchanged, it is still taken out and appended, giving "B|C|A" and "9|5|3".
    QTest::newRow("con, unchanged moves to the end") << false << "A|B|C" << "3|9|5" << 2 << "A" << "3" << "" << ""
                                                     << "B|C|A" << "9|5|3";
    // Row 0 is B rated 9; renamed to "b" it moves to the end with its rating: "A|C|b", "3|5|9".
    QTest::newRow("pro, letter case only") << true << "A|B|C" << "3|9|5" << 0 << "B" << "9" << "b" << ""
                                           << "A|C|b" << "3|5|9";
    // A rated 10 lists first; hovering r1 rates it 1 and moves it to the end: "B|A" with "4|1".
    QTest::newRow("con, rating 10") << false << "A|B" << "10|4" << 0 << "A" << "10" << "" << "r1"
                                    << "B|A" << "4|1";
    // Of two reasons that differ only in case, the second listed, "cheap", is the one replaced, so
    // "Cheap" is kept.
    QTest::newRow("pro, one of two case variants") << true << "Cheap|cheap" << "4|4" << 1 << "cheap" << "4"
                                                   << "dear" << "" << "Cheap|dear" << "4|4";
    // A stored rating of 11 shows as 1 and is written back as 1 even though nothing was changed.
    QTest::newRow("pro, rating out of range") << true << "A" << "11" << 0 << "A" << "1" << "" << ""
                                              << "A" << "1";
}

void TestEditors::editReason()
{
    QFETCH(bool, isPro);
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(int, row);
    QFETCH(QString, shownText);
    QFETCH(QString, shownRating);
    QFETCH(QString, newText);
    QFETCH(QString, star);
    QFETCH(QString, storedTexts);
    QFETCH(QString, storedRatings);

    // The side is stored first and the window reloaded, so the list shows these reasons sorted by
    // rating.
    QVERIFY(SetSide(kSampleId, isPro, texts, ratings));
    class MainWindow* main = MainWindow();
    main->DisplayData();
    QListWidget* list = isPro ? main->ProList() : main->ConList();
    QListWidget* other = isPro ? main->ConList() : main->ProList();
    other->addItem(QStringLiteral("marker"));
    // The selected row is the one ReasonEdit opens.
    list->item(row)->setSelected(true);
    const Row before = StoredRow(kSampleId);

    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class ReasonWindow*>(modal);
        QVERIFY(editor);
        QCOMPARE(editor->Pro, isPro);
        // The editor keeps the listed text it started from, so the save can tell which stored
        // reason is being edited.
        QCOMPARE(editor->BeforeEditReason, shownText);
        QCOMPARE(editor->edReason()->text(), shownText);
        QCOMPARE(editor->lblRating()->text(), shownRating);
        QCOMPARE(editor->lblTitle()->text(), isPro ? QStringLiteral("Edit pro reason") : QStringLiteral("Edit con reason"));
        if (!newText.isEmpty())
            editor->edReason()->setText(newText);
        if (!star.isEmpty())
            EnterStar(editor, star);
        editor->btnOK()->click();
    });
    main->ReasonEdit(isPro);

    QVERIFY(presenter.messages.isEmpty());
    const Row after = StoredRow(kSampleId);
    QCOMPARE(isPro ? after.pros : after.cons, Lines(storedTexts));
    QCOMPARE(isPro ? after.proRatings : after.conRatings, Lines(storedRatings));
    QCOMPARE(isPro ? after.cons : after.pros, isPro ? before.cons : before.pros);
    QCOMPARE(isPro ? after.conRatings : after.proRatings, isPro ? before.conRatings : before.proRatings);
    // The reloaded list selects the row at the edited row's index.
    QCOMPARE(MainWindow::CurrentRow(list), row);
    // The other side's list was not reloaded.
    QCOMPARE(ListTexts(other).last(), QStringLiteral("marker"));
}

void TestEditors::reasonRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("message");

    QTest::newRow("blank") << "   " << "save" << true << "You need to supply a reason.";
    // A paragraph separator and a line feed alone count as blank, like spaces.
    QTest::newRow("line breaks only") << "\u2029\n" << "save" << true << "You need to supply a reason.";
    // Return in the reason field saves, like Save.
    QTest::newRow("Return saves") << "Crispy" << "return" << false << "";
    QTest::newRow("Escape") << "Crispy" << "escape" << false << "";
    // Keypad Enter neither saves nor closes, and shows no message.
    QTest::newRow("keypad Enter does not save") << "Crispy" << "enter" << true << "";
    QTest::newRow("Cancel") << "Crispy" << "cancel" << false << "";
}

void TestEditors::reasonRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(bool, open);
    QFETCH(QString, message);
    class MainWindow* main = MainWindow();
    const Row before = StoredRow(kSampleId);

    WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<class ReasonWindow*>(modal);
        QVERIFY(editor);
        // Typed into a new pro reason at the default rating.
        editor->edReason()->setText(typed);
        EndEditor(action, editor->edReason(), editor->btnOK(), editor->btnCancel());
        QCOMPARE(editor->isVisible(), open);
        // After a refusal the field is empty and focused, and the message belongs to the editor.
        if (open && !message.isEmpty()) {
            QVERIFY(editor->edReason()->text().isEmpty());
            QCOMPARE(editor->focusWidget(), static_cast<QWidget*>(editor->edReason()));
            QCOMPARE(presenter.messages.first().parent, static_cast<QWidget*>(editor));
        }
    });
    // ReasonAdd for the pro side, rating 5 by default, so Return stores "Crispy" rated 5.
    main->ReasonAdd(true);

    QCOMPARE(presenter.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    const Row after = StoredRow(kSampleId);
    if (action == QLatin1String("return")) {
        QCOMPARE(after.pros, Lines(QStringLiteral("They are yummy|Crispy")));
        QCOMPARE(after.proRatings, Lines(QStringLiteral("9|5")));
        QCOMPARE(main->ProList()->count(), 2);
    } else {
        // Every other action leaves the stored row exactly as before.
        QCOMPARE(after, before);
        QCOMPARE(main->ProList()->count(), 1);
    }
}

void TestEditors::reasonWriteFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<qint64>("recNo");
    QTest::addColumn<QString>("messageStart");

    QTest::newRow("update refused") << "update" << kSampleId << "Database error: ";
    QTest::newRow("commit fails") << "commit" << kSampleId << "Database error: ";
    // ID 999 was never stored, so the save finds no row to change.
    QTest::newRow("row gone") << "" << qint64(999) << ReasonWindow::RowMissingMessage();
    QTest::newRow("update changes nothing") << "update ignored" << kSampleId << ReasonWindow::RowMissingMessage();
}

void TestEditors::reasonWriteFailures()
{
    QFETCH(QString, failure);
    QFETCH(qint64, recNo);
    QFETCH(QString, messageStart);
    QVERIFY(InjectFailure(failure));
    const QList<Row> before = StoredRows();

    Globals::EditRecNo = recNo;
    QPointer<class ReasonWindow> editor = ReasonWindow();
    editor->SetDecision(recNo);
    // Con side, rating 8; the editor is set up by hand and never shown.
    editor->Pro = false;
    editor->edReason()->setText(QStringLiteral("Too late at night"));
    editor->SetRating(8);
    SaveKeepsTheEditor(editor, editor->btnOK(), [] { return ReasonWindow(); }, messageStart, before);
    if (QTest::currentTestFailed())
        return;

    // The reason and rating typed by the user survive the failed save.
    QCOMPARE(editor->edReason()->text(), QStringLiteral("Too late at night"));
    QCOMPARE(editor->lblRating()->text(), QStringLiteral("8"));
}

// --- Deleting reasons -----------------------------------------------------------

void TestEditors::deleteQuestion_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("question");

    // One selected row: the question names the side and quotes the reason; two rows: a general
    // question.
    QTest::newRow("one pro row") << true << QList<int>{0} << "Delete pro reason \"They are yummy\"?";
    QTest::newRow("one con row") << false << QList<int>{0} << "Delete con reason \"Fattening and expensive\"?";
    QTest::newRow("two con rows") << false << QList<int>{0, 1} << "Delete the selected con reasons?";
    QTest::newRow("two pro rows") << true << QList<int>{0, 1} << "Delete the selected pro reasons?";
}

void TestEditors::deleteQuestion()
{
    QFETCH(bool, isPro);
    QFETCH(QList<int>, rows);
    QFETCH(QString, question);
    // A second reason on the chosen side so two rows can be selected; the first listed is still
    // the sample's reason, rated highest.
    QVERIFY(SetSide(kSampleId, isPro, isPro ? QStringLiteral("They are yummy|Hot") : QStringLiteral("Fattening and expensive|Late"),
                    isPro ? QStringLiteral("9|2") : QStringLiteral("7|2")));
    class MainWindow* main = MainWindow();
    main->DisplayData();
    QListWidget* list = isPro ? main->ProList() : main->ConList();
    for (int row : rows)
        list->item(row)->setSelected(true);
    const Row before = StoredRow(kSampleId);

    // The presenter answers with button index 1, which is "No" given the Yes, No order checked
    // below.
    presenter.buttonAnswers.enqueue(1);  // "No"
    main->ReasonDelete(isPro);

    QCOMPARE(presenter.messageTexts(), QStringList{question});
    const RecordingPresenter::Shown& asked = presenter.messages.first();
    QCOMPARE(asked.icon, Presenter::Icon::Question);
    QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    // The question belongs to the main window.
    QCOMPARE(asked.parent, static_cast<QWidget*>(main));
    // Answering No deletes nothing, from the list or the row.
    QCOMPARE(list->count(), 2);
    QCOMPARE(StoredRow(kSampleId), before);
}

void TestEditors::deleteReasons_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QStringList>("listedBefore");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("storedTexts");
    QTest::addColumn<QString>("storedRatings");
    QTest::addColumn<QStringList>("listed");

    // Stored A 3, B 9, C 5; listed B, C, A.
    const QStringList bca{"B", "C", "A"};
    // Deleting listed row 1, C, from stored A|B|C leaves "B|A" with "9|3", the listed order.
    QTest::newRow("pro, one of three, asked") << true << "True" << "A|B|C" << "3|9|5" << bca << QList<int>{1}
                                              << "B|A" << "9|3" << QStringList{"B", "A"};
    // With ConfirmDeletes False the delete goes ahead without a question.
    QTest::newRow("con, one of three, no question") << false << "False" << "A|B|C" << "3|9|5" << bca << QList<int>{1}
                                                    << "B|A" << "9|3" << QStringList{"B", "A"};
    // ConfirmDeletes set to an empty value asks nothing, like False.
    QTest::newRow("pro, key missing: no question") << true << "" << "A|B|C" << "3|9|5" << bca << QList<int>{0}
                                                   << "C|A" << "5|3" << QStringList{"C", "A"};
    // All three deleted: both columns become empty strings and the list is empty.
    QTest::newRow("con, all of them") << false << "True" << "A|B|C" << "3|9|5" << bca << QList<int>{0, 1, 2}
                                      << "" << "" << QStringList{};
    // Rows without a rating (the rating column is short) are listed last and
    // written back as empty rating entries after the others.
    const QStringList abc{"A", "B", "C"};
    // Only A has a rating, so it lists first; deleting B leaves A rated 9, then C with an empty
    // rating entry: "9|".
    QTest::newRow("pro, rows without rating kept") << true << "False" << "A|B|C" << "9" << abc << QList<int>{1}
                                                   << "A|C" << "9|" << QStringList{"A", "C"};
    // Deleting A leaves B and C, neither rated; the ratings column is written as an empty string.
    QTest::newRow("con, only rows without rating left") << false << "False" << "A|B|C" << "9" << abc << QList<int>{0}
                                                        << "B|C" << "" << QStringList{"B", "C"};
}

void TestEditors::deleteReasons()
{
    QFETCH(bool, isPro);
    QFETCH(QString, confirm);
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(QStringList, listedBefore);
    QFETCH(QList<int>, rows);
    QFETCH(QString, storedTexts);
    QFETCH(QString, storedRatings);
    QFETCH(QStringList, listed);
    // Set per row; the value is what the window reads when asked to delete.
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), confirm);
    QVERIFY(SetSide(kSampleId, isPro, texts, ratings));
    class MainWindow* main = MainWindow();
    main->DisplayData();
    QListWidget* list = isPro ? main->ProList() : main->ConList();
    // Confirms the listing order each row's indices refer to.
    QCOMPARE(ListTexts(list), listedBefore);
    for (int row : rows)
        list->item(row)->setSelected(true);
    const Row before = StoredRow(kSampleId);

    main->ReasonDelete(isPro);

    // A question is shown only when asked for; with no answer queued the delete still goes ahead.
    QCOMPARE(presenter.messages.size(), confirm == QLatin1String("True") ? 1 : 0);
    const Row after = StoredRow(kSampleId);
    QCOMPARE(isPro ? after.pros : after.cons, Lines(storedTexts));
    QCOMPARE(isPro ? after.proRatings : after.conRatings, Lines(storedRatings));
    QCOMPARE(isPro ? after.cons : after.pros, isPro ? before.cons : before.pros);
    QCOMPARE(isPro ? after.conRatings : after.proRatings, isPro ? before.conRatings : before.proRatings);
    QCOMPARE(ListTexts(list), listed);
    // Nothing is selected in the reloaded list.
    QVERIFY(list->selectedItems().isEmpty());
    // The delete was committed, not left in an open transaction.
    QVERIFY(!Globals::DB->InTransaction());
}

void TestEditors::deleteFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("update refused") << "update";
    QTest::newRow("update changes nothing") << "update ignored";
    QTest::newRow("commit fails") << "commit";
    QTest::newRow("row gone") << "row gone";
}

void TestEditors::deleteFailures()
{
    QFETCH(QString, failure);
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
    QVERIFY(SetSide(kSampleId, true, QStringLiteral("A|B|C"), QStringLiteral("3|9|5")));
    class MainWindow* main = MainWindow();
    main->DisplayData();
    // Every decision is deleted after the lists were filled, so the window still lists B, C, A for
    // a row that no longer exists.
    if (failure == QLatin1String("row gone"))
        QVERIFY(Sql({QStringLiteral("DELETE FROM Decisions")}));
    else
        QVERIFY(InjectFailure(failure));
    // Snapshot taken after the injection, so it holds exactly what a failed delete must leave.
    const QList<Row> before = StoredRows();
    // Row 1 of the listing B, C, A is C, rated 5.
    main->ProList()->item(1)->setSelected(true);

    QStringList listedWhenTold;
    // onMessage runs while the message is being shown, capturing the pro list at that moment.
    presenter.onMessage = [&](const RecordingPresenter::Shown&) { listedWhenTold = ListTexts(main->ProList()); };
    main->ReasonDelete(true);
    presenter.onMessage = nullptr;

    // Every failure kind gives the same general message.
    QCOMPARE(presenter.messageTexts(), QStringList{QStringLiteral("There were errors while deleting reasons.")});
    QCOMPARE(presenter.messages.first().parent, static_cast<QWidget*>(main));
    // While the user is told, no row looks deleted.
    QCOMPARE(listedWhenTold, (QStringList{"B", "C", "A"}));
    QVERIFY(!Globals::DB->InTransaction());
    QCOMPARE(StoredRows(), before);
    if (failure == QLatin1String("row gone")) {
        // With no stored row both lists reload as empty.
        QCOMPARE(main->ProList()->count(), 0);
        QCOMPARE(main->ConList()->count(), 0);
    } else {
        // Both lists come back from the stored row, first row selected.
        QCOMPARE(ListTexts(main->ProList()), (QStringList{"B", "C", "A"}));
        QCOMPARE(MainWindow::CurrentRow(main->ProList()), 0);
        QCOMPARE(ListTexts(main->ConList()), QStringList{QStringLiteral("Fattening and expensive")});
        QCOMPARE(MainWindow::CurrentRow(main->ConList()), 0);
    }
    // A later write is not caught in a transaction left behind.
    QVERIFY(Sql({QStringLiteral("DROP TRIGGER IF EXISTS refuse"), QStringLiteral("DROP TRIGGER IF EXISTS orphanU")}));
}

// Another program changes the side after the window has listed it; the delete
// takes out only the selected reasons from the side as it is stored then.
void TestEditors::deleteAfterAnotherProgram_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QString>("otherProgram");  // SQL run on the file by a process of its own
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("storedTexts");
    QTest::addColumn<QString>("storedRatings");
    QTest::addColumn<QStringList>("listed");

    // The other program appends "external" rated 9; deleting beta leaves "alpha|external" with
    // "5|9", listed external then alpha.
    QTest::newRow("pro, a reason appended")
        << true << "alpha|beta" << "5|6"
        << "UPDATE Decisions SET Pros = Pros || char(10) || 'external', "
           "ProRatings = ProRatings || char(10) || '9' WHERE ID = 1"
        << QStringList{"beta"} << "alpha|external" << "5|9" << QStringList{"external", "alpha"};
    // The other program removed gamma; deleting beta leaves only alpha, and gamma does not come
    // back.
    QTest::newRow("con, a kept reason taken out")
        << false << "alpha|beta|gamma" << "5|6|7"
        << "UPDATE Decisions SET Cons = 'alpha' || char(10) || 'beta', ConRatings = '5' || char(10) || '6' "
           "WHERE ID = 1"
        << QStringList{"beta"} << "alpha" << "5" << QStringList{"alpha"};
    // The other program already removed beta; the delete still ends with alpha and gamma, stored
    // as "gamma|alpha" with "7|5".
    QTest::newRow("pro, the deleted reason taken out")
        << true << "alpha|beta|gamma" << "5|6|7"
        << "UPDATE Decisions SET Pros = 'alpha' || char(10) || 'gamma', ProRatings = '5' || char(10) || '7' "
           "WHERE ID = 1"
        << QStringList{"beta"} << "gamma|alpha" << "7|5" << QStringList{"gamma", "alpha"};
    // Beta now appears twice; deleting the one selected beta removes one copy and leaves
    // "alpha|beta".
    QTest::newRow("con, a copy of the deleted reason appended")
        << false << "alpha|beta" << "5|6"
        << "UPDATE Decisions SET Cons = Cons || char(10) || 'beta', "
           "ConRatings = ConRatings || char(10) || '6' WHERE ID = 1"
        << QStringList{"beta"} << "alpha|beta" << "5|6" << QStringList{"beta", "alpha"};
    // The other program removed alpha and appended "new" rated 1; deleting delta and beta leaves
    // "gamma|new" with "7|1".
    QTest::newRow("pro, two deleted, one kept taken out, one appended")
        << true << "alpha|beta|gamma|delta" << "5|6|7|8"
        << "UPDATE Decisions SET Pros = 'beta' || char(10) || 'gamma' || char(10) || 'delta' || char(10) || 'new', "
           "ProRatings = '6' || char(10) || '7' || char(10) || '8' || char(10) || '1' WHERE ID = 1"
        << QStringList{"delta", "beta"} << "gamma|new" << "7|1" << QStringList{"gamma", "new"};
}

void TestEditors::deleteAfterAnotherProgram()
{
    QFETCH(bool, isPro);
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(QString, otherProgram);
    QFETCH(QStringList, deleted);
    QFETCH(QString, storedTexts);
    QFETCH(QString, storedRatings);
    QFETCH(QStringList, listed);
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
    // "Trip", the decision after the sample one, with one reason on the other side.
    const QString otherTexts = QStringLiteral("cost");
    const QString otherRatings = QStringLiteral("4");
    // "Trip" gets ID 1 explicitly; the tested side holds the row's texts and the other side holds
    // "cost" rated 4.
    QVERIFY(Sql({QStringLiteral("INSERT INTO Decisions (ID, Decision, Pros, ProRatings, Cons, ConRatings) "
                                "VALUES (1, 'Trip', ?, ?, ?, ?)")},
                {isPro ? Lines(texts) : otherTexts, isPro ? Lines(ratings) : otherRatings,
                 isPro ? otherTexts : Lines(texts), isPro ? otherRatings : Lines(ratings)}));
    // Selects Trip through the pref, checked by the selector's text after DisplayData.
    SupPrefs::SetPref(QStringLiteral("Decision"), QStringLiteral("1"));
    class MainWindow* main = MainWindow();
    main->DisplayData();
    QCOMPARE(main->pmDecisions()->currentText(), QStringLiteral("Trip"));
    QListWidget* list = isPro ? main->ProList() : main->ConList();
    QListWidget* otherList = isPro ? main->ConList() : main->ProList();
    // Each reason to delete must be listed exactly once, so the selection is unambiguous.
    for (const QString& text : deleted) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.first()->setSelected(true);
    }
    const Row sampleBefore = StoredRow(kSampleId);

    // The change lands after the window listed the side and before ReasonDelete reads it.
    QVERIFY(testsupport::DatabaseHolder::Change(mDatabasePath, otherProgram));
    main->ReasonDelete(isPro);

    // The outside change causes no message.
    QCOMPARE(presenter.messageTexts(), QStringList());
    QVERIFY(!Globals::DB->InTransaction());
    const Row after = StoredRow(1);
    QCOMPARE(isPro ? after.pros : after.cons, Lines(storedTexts));
    QCOMPARE(isPro ? after.proRatings : after.conRatings, Lines(storedRatings));
    QCOMPARE(isPro ? after.cons : after.pros, otherTexts);
    QCOMPARE(isPro ? after.conRatings : after.proRatings, otherRatings);
    // A delete on Trip leaves the sample row untouched.
    QCOMPARE(StoredRow(kSampleId), sampleBefore);
    QCOMPARE(ListTexts(list), listed);
    QVERIFY(list->selectedItems().isEmpty());
    // The other side's list still shows its one reason.
    QCOMPARE(ListTexts(otherList), QStringList{otherTexts});
}

// The list reloaded after a delete stays scrolled where it was, as far as the
// rows left reach.
void TestEditors::deleteKeepsScrolling_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("scrolled");  // -1: at the end

    // Scroll 7 with row 10 deleted: 19 rows left and the bar stays at 7.
    QTest::newRow("one row deleted") << 7 << QList<int>{10} << 7;
    QTest::newRow("at the top") << 0 << QList<int>{0} << 0;
    // Scroll 12 with rows 15 to 19 deleted: 15 rows left, the maximum falls below 12 and the bar
    // sits at the new maximum.
    QTest::newRow("rows deleted below: at the new end") << 12 << QList<int>{15, 16, 17, 18, 19} << -1;
}

void TestEditors::deleteKeepsScrolling()
{
    QFETCH(int, scroll);
    QFETCH(QList<int>, rows);
    QFETCH(int, scrolled);
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
    QStringList texts;
    QStringList ratings;
    // Twenty reasons named r0 to r19, all rated 5, enough rows to scroll.
    for (int i = 0; i < 20; ++i) {
        texts.append(QStringLiteral("r%1").arg(i));
        ratings.append(QStringLiteral("5"));
    }
    QVERIFY(SetSide(kSampleId, true, texts.join(QLatin1Char('|')), ratings.join(QLatin1Char('|'))));
    class MainWindow* main = MainWindow();
    main->DisplayData();
    QListWidget* list = main->ProList();
    QScrollBar* bar = list->verticalScrollBar();
    // Lays the rows out now so the scroll bar has its range before setValue.
    list->doItemsLayout();
    bar->setValue(scroll);
    // Confirms the range allows the start position.
    QCOMPARE(bar->value(), scroll);
    for (int row : rows)
        list->item(row)->setSelected(true);

    main->ReasonDelete(true);
    // Lays out the reloaded rows so the bar's range reflects the rows left.
    list->doItemsLayout();

    // Only the selected rows were deleted.
    QCOMPARE(list->count(), 20 - rows.size());
    if (scrolled >= 0) {
        QCOMPARE(bar->value(), scrolled);
    } else {
        QVERIFY(bar->maximum() > 0);
        // The new maximum lies between 0 and the old position, so the bar could not stay where it
        // was.
        QVERIFY(bar->maximum() < scroll);
        QCOMPARE(bar->value(), bar->maximum());
    }
}

// --- The controls that start the operations ------------------------------------

void TestEditors::nothingSelected_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("decisionSelected");
    // The row selected beforehand: "pro", "con" or "" for none.
    QTest::addColumn<QString>("selectedRow");

    // In every row one precondition of the operation fails: no decision selected, or no row
    // selected on the side it works on.
    QTest::newRow("add pro, no decision") << "add pro" << false << "";
    QTest::newRow("add con, no decision") << "add con" << false << "";
    QTest::newRow("edit pro, no decision") << "edit pro" << false << "pro";
    QTest::newRow("edit pro, only a con row selected") << "edit pro" << true << "con";
    QTest::newRow("edit con, only a pro row selected") << "edit con" << true << "pro";
    QTest::newRow("delete pro, no row") << "delete pro" << true << "con";
    QTest::newRow("delete con, no decision") << "delete con" << false << "con";
    QTest::newRow("edit decision, no decision") << "edit decision" << false << "";
}

void TestEditors::nothingSelected()
{
    QFETCH(QString, operation);
    QFETCH(bool, decisionSelected);
    QFETCH(QString, selectedRow);
    // Confirmation off, so a delete that did start would not stop on a question.
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
    class MainWindow* main = MainWindow();
    if (selectedRow == QLatin1String("pro"))
        main->ProList()->item(0)->setSelected(true);
    else if (selectedRow == QLatin1String("con"))
        main->ConList()->item(0)->setSelected(true);
    if (!decisionSelected) {
        // No decision selected while the lists still show rows.
        const QSignalBlocker blocker(main->pmDecisions());
        main->pmDecisions()->setCurrentIndex(-1);
    }
    const QList<Row> before = StoredRows();
    // EditRecNo set to 12345, so any operation that began would show by changing it.
    Globals::EditRecNo = 12345;

    // seen starts true; only a timer that finds no modal window clears it.
    bool seen = true;
    WhenModal([](QWidget*) {}, &seen);
    const bool isPro = operation.endsWith(QLatin1String("pro"));
    if (operation.startsWith(QLatin1String("add")))
        main->ReasonAdd(isPro);
    else if (operation == QLatin1String("edit decision"))
        main->DecisionEdit();
    else if (operation.startsWith(QLatin1String("edit")))
        main->ReasonEdit(isPro);
    else
        main->ReasonDelete(isPro);
    QTRY_VERIFY(!seen);

    QVERIFY(presenter.messages.isEmpty());
    // No operation started, so EditRecNo kept its value.
    QCOMPARE(Globals::EditRecNo, qint64(12345));
    QCOMPARE(StoredRows(), before);
    // The lists still show the sample's one row each: nothing reloaded them.
    QCOMPARE(main->ProList()->count(), 1);
    QCOMPARE(main->ConList()->count(), 1);
}

void TestEditors::controlsOpenEditors_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("editorClass");
    QTest::addColumn<QString>("heading");

    QTest::newRow("decision plus") << "btnDecision" << "DecisionWindow" << "Create a new decision";
    QTest::newRow("Edit button") << "btnEdit" << "DecisionWindow" << "Edit decision";
    QTest::newRow("pro plus") << "btnPro" << "ReasonWindow" << "Create a new pro reason";
    QTest::newRow("con plus") << "btnCon" << "ReasonWindow" << "Create a new con reason";
    QTest::newRow("pro double-click") << "ProList" << "ReasonWindow" << "Edit pro reason";
    QTest::newRow("con double-click") << "ConList" << "ReasonWindow" << "Edit con reason";
}

void TestEditors::controlsOpenEditors()
{
    QFETCH(QString, control);
    QFETCH(QString, editorClass);
    QFETCH(QString, heading);
    class MainWindow* main = MainWindow();
    // Shown so the list rows have real positions for the mouse clicks.
    main->show();

    QString shownClass;
    QString shownHeading;
    bool seen = false;
    WhenModal(
        [&](QWidget* modal) {
            shownClass = QString::fromLatin1(modal->metaObject()->className());
            if (auto* label = modal->findChild<QLabel*>(QStringLiteral("lblTitle")))
                shownHeading = label->text();
        },
        &seen);
    // Add buttons are driven by emitting their Add signal, the one the window reacts to; btnEdit
    // is clicked.
    if (control == QLatin1String("btnDecision"))
        emit main->btnDecision()->Add();
    else if (control == QLatin1String("btnEdit"))
        main->btnEdit()->click();
    else if (control == QLatin1String("btnPro"))
        emit main->btnPro()->Add();
    else if (control == QLatin1String("btnCon"))
        emit main->btnCon()->Add();
    else {
        QListWidget* list = control == QLatin1String("ProList") ? main->ProList() : main->ConList();
        // The first row is clicked to select it, then double-clicked to open it for editing.
        const QPoint centre = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }
    // QTRY_VERIFY spins the event loop until WhenModal's timer has run.
    QTRY_VERIFY(seen);
    QCOMPARE(shownClass, editorClass);
    QCOMPARE(shownHeading, heading);
    // Hidden again so later tests run with the main window off screen.
    main->hide();
}

void TestEditors::removeButtonsDelete_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::newRow("pro minus") << true;
    QTest::newRow("con minus") << false;
}

void TestEditors::removeButtonsDelete()
{
    QFETCH(bool, isPro);
    SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
    class MainWindow* main = MainWindow();
    QListWidget* list = isPro ? main->ProList() : main->ConList();
    // Selects the side's only reason, the sample's.
    list->item(0)->setSelected(true);

    // Remove is the minus button's signal; with confirmation off the reason is deleted at once.
    emit (isPro ? main->btnPro() : main->btnCon())->Remove();

    QCOMPARE(list->count(), 0);
    const Row after = StoredRow(kSampleId);
    // The side's columns are empty and the other side still holds the sample's reason.
    QVERIFY((isPro ? after.pros : after.cons).isEmpty());
    QCOMPARE(isPro ? after.cons : after.pros, isPro ? QStringLiteral("Fattening and expensive")
                                                    : QStringLiteral("They are yummy"));
}

int main(int argc, char** argv)
{
    // "class" is spelled out because App also names a function here; the application exists before
    // the test object and for the whole run.
    class App app(argc, argv);
    TestEditors test;
    // Runs every slot of the test object with the command-line options and returns the number of
    // failures.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editors.moc"
