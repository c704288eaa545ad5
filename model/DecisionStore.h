#pragma once

#include "model/Decision.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class Database;
struct sqlite3;

// Every statement on the table Decisions, over one connection. Each write is
// committed when it succeeds; when it fails the connection's error state
// (ErrorCode/ErrorMessage of the Database) tells why, and no transaction is
// left open. A row's ID enters a statement only as a bound parameter.
class DecisionStore {
public:
    // How a write that addresses one row went.
    enum class Outcome {
        Done,
        Missing,  // the row is not stored (or went away during the write)
        Failed,   // the database reported an error
    };

    // One entry of the decision selector.
    struct Entry {
        qint64 id = -1;
        QString title;
        bool operator==(const Entry&) const = default;
    };

    explicit DecisionStore(Database& db);

    // Creates the table with the sample decision (ID 0, "Should I order
    // pizza?", one pro reason rated 9, one con reason rated 7, no notes) and
    // commits. False when a statement or the commit fails.
    bool CreateTable();

    // The IDs and titles of every decision, in the order the table returns
    // them. Not complete when the table could not be read to its end (the
    // connection's error state tells why): the entries are then those read
    // before the failure, none when the query itself failed.
    struct TitleList {
        QVector<Entry> entries;
        bool complete = true;
    };
    TitleList Titles();

    // The decision with that ID; nothing when it is not stored or the table
    // cannot be read (the connection's error state tells which).
    std::optional<Decision> Read(qint64 id);

    // Whether some decision has this title, ignoring letter case; nothing
    // when the table cannot be read to its end (unless the title was found
    // before the failure).
    std::optional<bool> HasTitle(const QString& title);

    // Adds a decision with these title and notes and no reasons; its new ID,
    // or nothing when the insert or the commit fails.
    std::optional<qint64> Insert(const QString& title, const QString& notes);

    // Rewrites the title and the notes of one decision.
    Outcome UpdateTitleAndNotes(qint64 id, const QString& title, const QString& notes);

    // Reads one side's reasons of a decision, lets `change` alter them and
    // writes the side back.
    Outcome ChangeSide(qint64 id, bool isPro, const std::function<void(ReasonList&)>& change);

    // Deletes one decision (its reasons go with its row). False when the
    // delete or its commit fails.
    bool Delete(qint64 id);

    // How a database stands up to the check it passes before it may replace
    // the database in use, and again once it has: its table Decisions has the
    // columns ID, Decision, Notes, Pros, Cons, ProRatings and ConRatings,
    // with ID its INTEGER PRIMARY KEY (the row id), and "PRAGMA quick_check"
    // says "ok". InUse when another program kept the file locked past the
    // wait, so that it could not be read.
    enum class Fitness { Usable, InUse, Unusable };
    Fitness Check();

private:
    // Edits one stored row: `change` sets its columns through the cursor.
    Outcome EditRow(qint64 id, const std::function<void(class DatabaseCursor&)>& change);

    Database& mDb;
};

Q_DECLARE_TYPEINFO(DecisionStore::Entry, Q_RELOCATABLE_TYPE);
