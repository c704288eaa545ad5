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
    // the file with its table and sample decision when it is missing.
    static void Open();
    // Creates the file of Globals::DB with its table and sample decision.
    static void Create();
};
