#pragma once

// A decisions database file damaged as a disk, a bad copy or a sync tool
// damages one: rows written through SQLite, then one page of the Decisions
// table overwritten with garbage behind SQLite's back.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace testsupport {

// Which page of the table is overwritten: its root (no row can be read) or
// its last leaf (the rows with the highest IDs).
enum class DamagedPage { Root, LastLeaf };

// Writes a new file at `path` holding the Decisions table with `rows`
// decisions, IDs 0 to rows - 1, titled "Decision 0", ..., each with one pro
// reason; false on failure.
inline bool WriteDecisions(const QString& path, int rows)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    auto run = [&](const QByteArray& sql) {
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    run("BEGIN");
    run("CREATE TABLE Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, ProRatings varchar, "
        "ConRatings varchar, ID integer NOT NULL PRIMARY KEY)");
    for (int id = 0; id < rows; ++id)
        run("INSERT INTO Decisions (ID, Decision, Pros, ProRatings, Cons, ConRatings) VALUES (" + QByteArray::number(id)
            + ", 'Decision " + QByteArray::number(id) + "', 'Reason " + QByteArray::number(id) + "', '5', '', '')");
    run("COMMIT");
    sqlite3_close(db);
    return ok;
}

// The number of the chosen page of the Decisions table in the file at
// `path`, and the page size; 0 when it cannot be found. The table's pages
// come from dbstat where SQLite has it; else the root is the table's root
// page and the last leaf the file's last page (true of a file holding only
// the table, written in ID order).
inline int FindPage(const QString& path, DamagedPage which, int* pageSize)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    auto number = [db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        int value = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    *pageSize = number("PRAGMA page_size");
    int page = 0;
    if (which == DamagedPage::Root) {
        page = number("SELECT rootpage FROM sqlite_master WHERE name = 'Decisions'");
    } else {
        page = number("SELECT pageno FROM dbstat WHERE name = 'Decisions' AND pagetype = 'leaf' "
                      "ORDER BY path DESC LIMIT 1");
        if (page == 0)
            page = number("PRAGMA page_count");
    }
    sqlite3_close(db);
    return page;
}

// Overwrites the chosen page of the Decisions table with garbage; false when
// the page cannot be found or written.
inline bool DamagePage(const QString& path, DamagedPage which)
{
    int pageSize = 0;
    const int page = FindPage(path, which, &pageSize);
    if (page < 2 || pageSize <= 0)
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(qint64(page - 1) * pageSize)
           && file.write(QByteArray(pageSize, '\xFF')) == pageSize;
}

}  // namespace testsupport
