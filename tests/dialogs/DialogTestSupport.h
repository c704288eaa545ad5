#pragma once

// Small helpers shared by the dialog tests: files as bytes, and SQLite
// databases built from a few statements.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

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
