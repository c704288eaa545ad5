// Another program at the database file, for the tests: it holds a lock on a
// database the way a database browser or a backup tool does, in a process of
// its own, so that the locks are between two programs as they are for the
// user.
//
//   hold_database <file> write [<milliseconds>]
//       Begins an exclusive transaction and changes the first 300 decisions'
//       notes with a page cache of two pages, so that the changed pages are
//       already written into the file and the old ones wait in the journal
//       beside it: the file is in the middle of a change.
//   hold_database <file> reserve [<milliseconds>]
//       Begins a write transaction and changes nothing yet: the file is
//       whole, but no other program may begin a change.
//   hold_database <file> read [<milliseconds>]
//       Reads the table inside a transaction and keeps it open: no other
//       program may commit a change.
//
// Once it holds the lock it prints "held" (with " spilled" when changed
// pages are in the file) on a line of its own. It lets go (rolling back)
// after the given milliseconds, or else when a line arrives on its standard
// input or that input ends; then it prints "released" and exits with 0.
// Any failure is printed on the standard error, with exit code 1.

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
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

int Usage()
{
    std::cerr << "usage: hold_database <file> write|reserve|read [<milliseconds>]\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return Usage();
    const char* path = argv[1];
    const std::string mode = argv[2];
    if (mode != "write" && mode != "reserve" && mode != "read")
        return Usage();

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::cerr << path << ": " << sqlite3_errmsg(db) << '\n';
        return 1;
    }
    // Its own lock is taken with a wait, as the application's is.
    sqlite3_busy_timeout(db, 5000);

    bool ok = true;
    bool spilled = false;
    if (mode == "write") {
        ok = Run(db, "PRAGMA cache_size = 2") && Run(db, "BEGIN EXCLUSIVE")
            && Run(db, "UPDATE Decisions SET Notes = hex(randomblob(100)) WHERE ID < 300");
        // (The file is not read here to see the change: closing any
        // descriptor of it would drop this process's locks on it.)
        int written = 0;
        int highest = 0;
        ok = ok && sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_SPILL, &written, &highest, 0) == SQLITE_OK;
        spilled = written > 0;
    } else if (mode == "reserve") {
        ok = Run(db, "BEGIN IMMEDIATE");
    } else {
        ok = Run(db, "BEGIN") && Run(db, "SELECT count(*) FROM Decisions");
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
    ok = Run(db, "ROLLBACK");
    sqlite3_close(db);
    std::cout << "released" << std::endl;
    return ok ? 0 : 1;
}
