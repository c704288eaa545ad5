#pragma once

// Decision databases for the tests of the connection and of what stands on
// it: the statement that makes the Decisions table, and new database files
// made through the connection, empty or with a few rows.

#include "model/Database.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace testsupport {

// The Decisions table as the application makes it.
inline const QString kCreateDecisions = QStringLiteral(
    "create table Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, ProRatings varchar, "
    "ConRatings varchar, ID integer NOT NULL PRIMARY KEY)");

// A connection to a new database file at `path` (a file already there is
// removed first); null when the file cannot be made.
inline std::unique_ptr<Database> NewDatabaseFile(const QString& path)
{
    QFile::remove(path);
    auto db = std::make_unique<Database>();
    db->SetDatabaseFile(path);
    if (!db->CreateDatabaseFile())
        return nullptr;
    return db;
}

// A new database file in `folder`, named after the running test function,
// with the Decisions table and the rows 0 to 2 titled "d0" to "d2",
// committed; null when the file cannot be made.
inline std::unique_ptr<Database> ScratchDatabase(const QTemporaryDir& folder)
{
    auto db = NewDatabaseFile(folder.filePath(QStringLiteral("scratch-%1.db").arg(QTest::currentTestFunction())));
    if (!db)
        return nullptr;
    db->Execute(kCreateDecisions);
    for (int id = 0; id < 3; ++id)
        db->InsertRecord(QStringLiteral("Decisions"), {{QStringLiteral("Decision"), QStringLiteral("d%1").arg(id)},
                                                     {QStringLiteral("ID"), QString::number(id)}});
    db->Commit();
    return db;
}

}  // namespace testsupport
