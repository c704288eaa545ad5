#pragma once

// Decision databases for the benchmarks, written straight through the
// sqlite3 C API so that making them costs no time of the code measured.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <functional>

namespace bench {

// Writes a new database file at `path` (any file there is replaced) with the
// Decisions table and `count` rows in one transaction. `columns` names the
// columns each row sets, and `row(i)` gives their texts for row i, in that
// order; the IDs are left to SQLite.
inline void WriteDecisionsFile(const QString& path, const QList<QByteArray>& columns, int count,
                               const std::function<QList<QByteArray>(int)>& row)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "create table Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, "
                 "ProRatings varchar, ConRatings varchar, ID integer NOT NULL PRIMARY KEY); BEGIN",
                 nullptr, nullptr, nullptr);
    const QByteArray insert = "INSERT INTO Decisions (" + columns.join(", ") + ") VALUES (?"
                              + QByteArray(", ?").repeated(columns.size() - 1) + ")";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, insert.constData(), -1, &statement, nullptr);
    for (int i = 0; i < count; ++i) {
        const QList<QByteArray> values = row(i);
        for (qsizetype c = 0; c < values.size(); ++c)
            sqlite3_bind_text(statement, int(c + 1), values[c].constData(), int(values[c].size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace bench
