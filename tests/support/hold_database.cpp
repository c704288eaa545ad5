// Another program at the database file, for the tests: it holds a lock on a
// database the way a database browser or a backup tool does, in a process of
// its own, so that the locks are between two programs as they are for the
// user.
//
//   hold_database <file> write [<milliseconds>]
//       Begins an exclusive transaction and changes the first 300 decisions'
//       notes with a page cache of two pages, so that the changed pages are
//       already written into the file and the old ones wait in the journal
//       beside it: the file is in the middle of a change. Cut off there, it
//       leaves a hot journal that the next program to open the file plays
//       back.
//   hold_database <file> reserve [<milliseconds>]
//       Begins a write transaction and changes nothing yet: the file is
//       whole, but no other program may begin a change.
//   hold_database <file> read [<milliseconds>]
//       Reads the table inside a transaction and keeps it open: no other
//       program may commit a change.
//   hold_database <file> exclusive [<milliseconds>]
//       Begins an exclusive transaction and changes nothing: no other
//       program may even read the file.
//   hold_database <file> log [<milliseconds>]
//       Switches the file to write-ahead logging with automatic checkpoints
//       off and commits a change of the first 300 decisions' notes: the
//       change is only in the log beside the file. Cut off there, it leaves
//       a log that the next program to open the file reads as part of it.
//
// Once it holds the lock it prints "held" (with " spilled" when changed
// pages are in the file) on a line of its own. It lets go (rolling back)
// after the given milliseconds, or else when a line arrives on its standard
// input or that input ends; then it prints "released" and exits with 0.
//
//   hold_database <file> change <sql>
//       Runs the statements, each committed as it runs, and exits with 0.
//
// Any failure is printed on the standard error, with exit code 1.

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

bool Run(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::cerr << sql << ": " << (error ? error : "failed") << '\n';
    sqlite3_free(error);
    return false;
}

// Runs a statement that answers one text; true when it answers `expected`.
bool Answers(sqlite3* db, const char* sql, const char* expected)
{
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW;
    const unsigned char* text = ok ? sqlite3_column_text(statement, 0) : nullptr;
    ok = text && std::strcmp(reinterpret_cast<const char*>(text), expected) == 0;
    if (!ok)
        std::cerr << sql << ": " << (text ? reinterpret_cast<const char*>(text) : sqlite3_errmsg(db)) << '\n';
    sqlite3_finalize(statement);
    return ok;
}

int Usage()
{
    std::cerr << "usage: hold_database <file> write|reserve|read|exclusive|log [<milliseconds>]\n"
                 "       hold_database <file> change <sql>\n";
    return 1;
}

const char* const kChangeNotes = "UPDATE Decisions SET Notes = hex(randomblob(100)) WHERE ID < 300";

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return Usage();
    const char* path = argv[1];
    const std::string mode = argv[2];
    if (mode != "write" && mode != "reserve" && mode != "read" && mode != "exclusive" && mode != "log"
        && mode != "change")
        return Usage();
    if (mode == "change" && argc != 4)
        return Usage();

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::cerr << path << ": " << sqlite3_errmsg(db) << '\n';
        return 1;
    }
    // Its own lock is taken with a wait, as the application's is.
    sqlite3_busy_timeout(db, 5000);

    if (mode == "change") {
        const bool changed = Run(db, argv[3]);
        sqlite3_close(db);
        return changed ? 0 : 1;
    }

    bool ok = true;
    bool spilled = false;
    // Whether a transaction stays open until the lock is let go.
    bool open = true;
    if (mode == "write") {
        ok = Run(db, "PRAGMA cache_size = 2") && Run(db, "BEGIN EXCLUSIVE") && Run(db, kChangeNotes);
        // (The file is not read here to see the change: closing any
        // descriptor of it would drop this process's locks on it.)
        int written = 0;
        int highest = 0;
        ok = ok && sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_SPILL, &written, &highest, 0) == SQLITE_OK;
        spilled = written > 0;
    } else if (mode == "reserve") {
        ok = Run(db, "BEGIN IMMEDIATE");
    } else if (mode == "read") {
        ok = Run(db, "BEGIN") && Run(db, "SELECT count(*) FROM Decisions");
    } else if (mode == "exclusive") {
        ok = Run(db, "BEGIN EXCLUSIVE");
    } else {
        ok = Answers(db, "PRAGMA journal_mode = WAL", "wal") && Run(db, "PRAGMA wal_autocheckpoint = 0")
            && Run(db, kChangeNotes);
        open = false;
    }
    if (!ok) {
        sqlite3_close(db);
        return 1;
    }
    std::cout << "held" << (spilled ? " spilled" : "") << std::endl;

    if (argc == 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(argv[3], nullptr, 10)));
    } else {
        std::string line;
        std::getline(std::cin, line);
    }
    ok = !open || Run(db, "ROLLBACK");
    sqlite3_close(db);
    std::cout << "released" << std::endl;
    return ok ? 0 : 1;
}
