#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class Database;

// Backs the database file up into a folder and restores it from one.
//
// Another program may have the database open while this runs (a database
// browser in the middle of a change, a sync or backup tool reading it), so
// the file is never copied, renamed or replaced by hand: every copy goes
// through SQLite's online backup, which reads and writes under SQLite's own
// locks and waits for another program's lock as every operation does. When
// the database stays in use past that wait, the operation says so and
// changes nothing. Neither operation can lose the user's data:
// - a backup is a consistent copy of the open database, written beside the
//   old backup and renamed over it only once it is complete;
// - a restore first checks the chosen file (a readable SQLite database with
//   the Decisions table and its seven columns, ID its INTEGER PRIMARY KEY,
//   passing "PRAGMA quick_check"), copies it beside the current file and
//   checks the copy; it then keeps a copy of the current data under the
//   file's name followed by " old", and copies the restored data into the
//   database in one transaction. Once the database is open again, the
//   restore counts only when it reads whole; otherwise, or when it does not
//   open, the current data is put back;
// - the application-data folder itself is refused for both.
// The connection stays open throughout a backup. A restore opens the
// database again (the caller's openDatabase) once the restored data is in
// place, and the caller's displayData shows it, before any message.
// Every message is shown within the parent window.
class DatabaseBackup {
public:
    explicit DatabaseBackup(QWidget* parent);

    // Copies the database into `folder` (an existing folder).
    void Backup(const QString& folder);
    // Replaces the database with `folder`/Trevalune.db.
    void Restore(const QString& folder);

    // Opens the database again after a restore (into Globals::DB).
    std::function<void()> openDatabase;
    // Shows the decisions of the restored database.
    std::function<void()> displayData;

private:
    QString LiveDatabasePath() const;
    bool IsDataFolder(const QString& folder) const;
    // Refuses the application-data folder; true when it was refused.
    bool RefuseDataFolder(const QString& folder);
    void CloseDatabase();
    // Opens the database through openDatabase; true when a connection is open.
    bool ReopenDatabase();
    bool QuitRequested() const;
    // Copies the set-aside data back into the database file.
    bool PutBack(const QString& setAside, const QString& live);

    QPointer<QWidget> mParent;
};
