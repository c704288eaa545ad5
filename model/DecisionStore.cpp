/*
 * Runs the statements on the table Decisions through the shared Database, mostly by way of its
 * cursors. Reads turn rows into Decision values or title entries, and each write commits when it
 * succeeds. The one-row edits go through EditRow, which opens a transaction, selects the row, lets
 * a callback set its columns and then updates it. Check works on the raw SQLite handle to judge a
 * file's table shape instead.
 */
#include "model/DecisionStore.h"

#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "model/TableSchema.h"

#include <QStringList>

#include <sqlite3.h>

namespace {

// ID declared INTEGER PRIMARY KEY becomes SQLite's row id alias, which Check demands and by which
// the cursor's Update finds a row again.
const QString kCreateTable = QStringLiteral(
    "create table Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, ProRatings varchar, "
    "ConRatings varchar, ID integer NOT NULL PRIMARY KEY)");
// The sample gives ID 0 itself and leaves Notes out, so its notes are NULL; each reason column
// holds one entry and each rating column a single number.
const QString kSampleInsert = QStringLiteral(
    "Insert into Decisions (Decision, Pros, Cons, ProRatings, ConRatings, ID) values ('Should I order pizza?', "
    "'They are yummy', 'Fattening and expensive', '9', '7', '0')");
const QString kSelectRow = QStringLiteral("SELECT * FROM Decisions WHERE ID = ?");

}  // namespace

DecisionStore::DecisionStore(Database& db) : mDb(db) {}

bool DecisionStore::CreateTable()
{
    // Both run whatever the first gives: the error shown is the last one.
    mDb.Execute(kCreateTable);
    mDb.Execute(kSampleInsert);
    if (mDb.Error())
        return false;
    // A commit that fails (the file is locked, the disk is full) has rolled
    // the table back.
    return mDb.Commit();
}

DecisionStore::TitleList DecisionStore::Titles()
{
    TitleList titles;
    std::unique_ptr<DatabaseCursor> cursor = mDb.Select(QStringLiteral("SELECT ID, Decision FROM Decisions"));
    if (!cursor) {
        titles.complete = false;
        return titles;
    }
    for (; !cursor->AtEnd(); cursor->MoveNext())
        titles.entries.append({cursor->Int64(0), cursor->Text(1)});
    titles.complete = !cursor->Failed();
    return titles;
}

std::optional<Decision> DecisionStore::Read(qint64 id)
{
    std::unique_ptr<DatabaseCursor> cursor = mDb.Select(kSelectRow, {id});
    if (!cursor || cursor->AtEnd())
        return std::nullopt;
    Decision decision;
    // Columns are read by name because SELECT * returns them in the table's own order, which a
    // replacement file that passes Check need not share.
    decision.id = cursor->Int64(QStringLiteral("ID"));
    decision.title = cursor->Text(QStringLiteral("Decision"));
    decision.notes = cursor->Text(QStringLiteral("Notes"));
    // Text reads a NULL as empty text, so the NULL is recorded separately.
    decision.notesNull = cursor->IsNull(QStringLiteral("Notes"));
    decision.pros = ReasonList(cursor->Text(ReasonList::TextColumn(true)), cursor->Text(ReasonList::RatingColumn(true)));
    decision.cons =
        ReasonList(cursor->Text(ReasonList::TextColumn(false)), cursor->Text(ReasonList::RatingColumn(false)));
    return decision;
}

std::optional<bool> DecisionStore::HasTitle(const QString& title)
{
    std::unique_ptr<DatabaseCursor> cursor = mDb.Select(QStringLiteral("SELECT Decision FROM Decisions"));
    if (!cursor)
        return std::nullopt;
    // Both sides are upper-cased, so "Pizza" matches a stored "PIZZA"; a match returns at once, so
    // a failure on a later row never counts.
    const QString wanted = title.toUpper();
    for (; !cursor->AtEnd(); cursor->MoveNext()) {
        if (cursor->Text(0).toUpper() == wanted)
            return true;
    }
    if (cursor->Failed())
        return std::nullopt;
    return false;
}

std::optional<qint64> DecisionStore::Insert(const QString& title, const QString& notes)
{
    // ID is left out so that SQLite assigns the new row id, which LastRowId fetches on the same
    // connection before the commit.
    const bool inserted = mDb.InsertRecord(QStringLiteral("Decisions"),
                                           {{QStringLiteral("Decision"), title},
                                            {QStringLiteral("Notes"), notes},
                                            {QStringLiteral("Pros"), QString()},
                                            {QStringLiteral("Cons"), QString()},
                                            {QStringLiteral("ProRatings"), QString()},
                                            {QStringLiteral("ConRatings"), QString()}});
    if (!inserted || mDb.Error())
        return std::nullopt;
    const qint64 id = mDb.LastRowId();
    if (!mDb.Commit())
        return std::nullopt;
    return id;
}

// An open transaction is reused rather than begun again, and it is still committed or rolled back
// here.
DecisionStore::Outcome DecisionStore::EditRow(qint64 id, const std::function<void(DatabaseCursor&)>& change)
{
    // The row is read inside the write's transaction: another program can
    // neither change it between the read and the write, nor make the write
    // fail at once by starting a change of its own in between.
    if (!mDb.InTransaction() && !mDb.Begin())
        return Outcome::Failed;
    std::unique_ptr<DatabaseCursor> cursor = mDb.Select(kSelectRow, {id});
    // The error state is checked before the cursor, because a failed select may leave a null
    // cursor that would otherwise count as Missing.
    if (mDb.Error()) {
        mDb.RollbackAfterFailure();
        return Outcome::Failed;
    }
    // No row is not an error, so a plain rollback ends the transaction begun above.
    if (!cursor || cursor->AtEnd()) {
        mDb.Rollback();
        return Outcome::Missing;
    }
    // Edit must come before the callback's SetText calls; Update then writes only the columns the
    // callback changed.
    cursor->Edit();
    change(*cursor);
    if (!cursor->Update() || mDb.Error()) {
        if (mDb.ErrorCode() == SQLITE_NOTFOUND) {
            // The row went away after it was read.
            mDb.Rollback();
            return Outcome::Missing;
        }
        // A failed Update has already rolled back the open transaction, so there is none left to
        // end here.
        return Outcome::Failed;
    }
    if (!mDb.Commit())
        return Outcome::Failed;
    cursor->Close();
    return Outcome::Done;
}

DecisionStore::Outcome DecisionStore::UpdateTitleAndNotes(qint64 id, const QString& title, const QString& notes)
{
    // The lambda runs before EditRow returns, so capturing title and notes by reference keeps them
    // valid.
    return EditRow(id, [&](DatabaseCursor& cursor) {
        cursor.SetText(QStringLiteral("Decision"), title);
        cursor.SetText(QStringLiteral("Notes"), notes);
    });
}

DecisionStore::Outcome DecisionStore::ChangeSide(qint64 id, bool isPro,
                                                 const std::function<void(ReasonList&)>& change)
{
    const QString textColumn = ReasonList::TextColumn(isPro);
    const QString ratingColumn = ReasonList::RatingColumn(isPro);
    // Both columns are written back even when `change` alters only one, so the texts and the
    // ratings come from the same ReasonList.
    return EditRow(id, [&](DatabaseCursor& cursor) {
        ReasonList side(cursor.Text(textColumn), cursor.Text(ratingColumn));
        change(side);
        cursor.SetText(textColumn, side.Texts());
        cursor.SetText(ratingColumn, side.Ratings());
    });
}

bool DecisionStore::Delete(qint64 id)
{
    if (!mDb.Execute(QStringLiteral("DELETE FROM Decisions WHERE ID = ?"), {id}) || mDb.Error())
        return false;
    // A commit that fails has rolled the delete back: the row is still stored.
    return mDb.Commit();
}

DecisionStore::Fitness DecisionStore::Check()
{
    if (!mDb.IsConnected())
        return Fitness::Unusable;
    sqlite3* db = mDb.Handle();
    bool inUse = false;
    // Runs one statement and hands each row's first column to `row`.
    auto query = [db, &inUse](const char* sql, auto&& row) {
        sqlite3_stmt* statement = nullptr;
        int step = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (step == SQLITE_OK) {
            while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                row(QString::fromUtf8(text ? reinterpret_cast<const char*>(text) : ""));
            }
        }
        sqlite3_finalize(statement);
        // The low byte is the primary result code, so an extended code such as
        // SQLITE_BUSY_SNAPSHOT still counts as busy.
        const int primary = step & 0xff;
        inUse = inUse || primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        // Success means the rows ran out; a failed prepare leaves its own code in step, and
        // finalizing a null statement does nothing.
        return step == SQLITE_DONE;
    };

    bool usable = true;

    QStringList check;
    // Each step runs only while every step before it has passed; quick_check must return the
    // single row "ok", and any other rows mean damage.
    usable = usable && query("PRAGMA quick_check", [&](const QString& s) { check.append(s); });
    usable = usable && check == QStringList{QStringLiteral("ok")};

    int tables = 0;
    usable = usable && query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Decisions' COLLATE NOCASE",
                             [&](const QString&) { ++tables; });
    usable = usable && tables == 1;

    QStringList columns;
    usable = usable && query("SELECT name FROM pragma_table_info('Decisions')",
                             [&](const QString& s) { columns.append(s.toLower()); });
    for (const char* wanted : {"id", "decision", "notes", "pros", "cons", "proratings", "conratings"})
        usable = usable && columns.contains(QLatin1String(wanted));

    // ID is the row id, as the application makes the table: unique, given by
    // SQLite to a new row, and what finds a row again to change or delete it.
    usable = usable
        && TableSchema::RowIdAlias(db, QStringLiteral("Decisions")).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
    if (usable)
        return Fitness::Usable;
    // A failed check counts as InUse when a query ran into SQLITE_BUSY or SQLITE_LOCKED:
    // quick_check failing with SQLITE_BUSY yields InUse, while a missing column yields Unusable.
    return inUse ? Fitness::InUse : Fitness::Unusable;
}
