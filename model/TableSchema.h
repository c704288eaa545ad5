#pragma once

#include <QString>

struct sqlite3;

// What the schema of an open SQLite file says about one of its tables.
class TableSchema {
public:
    // The name as an SQL identifier: between double quotes, each double
    // quote in it doubled.
    static QString QuoteIdentifier(const QString& name);

    // The name of the table's column that holds the row id: its INTEGER
    // PRIMARY KEY, declared with exactly that type as the one key column of
    // a table that has row ids. Empty text when there is none, also for a
    // key declared "INTEGER PRIMARY KEY DESC" or in a WITHOUT ROWID table,
    // which SQLite keeps as an ordinary column with an index of its own.
    static QString RowIdAlias(sqlite3* db, const QString& table);
};
