#pragma once

// Small helpers shared by the dialog tests: files as bytes, and SQLite
// databases built from a few statements.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "support/DatabaseQuery.h"

#include <sqlite3.h>

namespace DialogTest {

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A database file's bytes with the header's counters blanked (the file
// change counter, the schema cookie, the number the change counter is valid
// for and the SQLite version that wrote it): SQLite bumps them when it
// copies a database, so two files holding the same pages read the same.
inline QByteArray DatabasePages(const QString& path)
{
    QByteArray bytes = ReadBytes(path);
    for (const int offset : {24, 40, 92, 96}) {
        if (bytes.size() >= offset + 4)
            bytes.replace(offset, 4, QByteArray(4, '\0'));
    }
    return bytes;
}

// The journal mode a database file's header records: "rollback", "wal", or
// empty text when the file has no such header. (Bytes 18 and 19, the write
// and read versions of the file format: 1 for a rollback journal, 2 for a
// write-ahead log.)
inline QString HeaderJournalMode(const QString& path)
{
    const QByteArray header = ReadBytes(path).left(20);
    if (header.size() < 20)
        return QString();
    if (header.at(18) == 1 && header.at(19) == 1)
        return QStringLiteral("rollback");
    if (header.at(18) == 2 && header.at(19) == 2)
        return QStringLiteral("wal");
    return QStringLiteral("?");
}

using testsupport::Query;

// Creates the database file at `path` and runs each statement.
inline bool MakeDatabase(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    for (const QString& sql : statements)
        ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

inline const QString kCreateDecisions = QStringLiteral(
    "CREATE TABLE Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, "
    "ProRatings varchar, ConRatings varchar, ID integer NOT NULL PRIMARY KEY)");

// A good backup holding one decision of the given title.
inline bool MakeBackup(const QString& path, const QString& title)
{
    return MakeDatabase(path, {kCreateDecisions,
                               QStringLiteral("INSERT INTO Decisions (Decision, Pros, Cons, ProRatings, ConRatings, ID) "
                                              "VALUES ('%1', 'Cheap', 'Far away', '6', '3', 5)")
                                   .arg(title)});
}

}  // namespace DialogTest
