#pragma once

#include <QString>

// Opening the decision database Trevalune.db in the application-data folder
// into Globals::DB. Each failure is shown to the user and ends in the quit
// request (QuitRequest).
class DecisionDatabase {
public:
    // The database file's name.
    static QString FileName();

    // Replaces Globals::DB with a new connection on Trevalune.db, creating
    // the file with its table and sample decision when it is missing. A file
    // that holds nothing at all (zero bytes, or left empty by a first start
    // that was cut short or a full disk) is taken like a missing one: it gets
    // the table and the sample decision. A file holding anything else is
    // used as it stands.
    static void Open();
    // Creates the file of Globals::DB with its table and sample decision.
    static void Create();

private:
    // Writes the table and the sample decision into the open, empty file.
    static void CreateTable();
};
