#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Backs the database file up into a folder and restores it from one.
//
// Around each file operation the connection Globals::DB is closed and then
// opened again through the step the caller hands over (openDatabase); after
// a restore the caller's displayData shows the restored decisions, before
// any message. Neither operation can lose the user's data:
// - a backup is written to a temporary file in the chosen folder and renamed
//   over the old backup only once it is complete;
// - a restore first checks the chosen file (a readable SQLite database with
//   the Decisions table and its seven columns, ID its INTEGER PRIMARY KEY,
//   passing "PRAGMA quick_check"),
//   copies it beside the current file and checks the copy, then keeps a copy
//   of the current file under its name followed by " old" and renames the
//   new file over the current one; any failure from there on puts the
//   current file back and opens it again;
// - the application-data folder itself is refused for both.
// Every message is shown within the parent window.
class DatabaseBackup {
public:
    explicit DatabaseBackup(QWidget* parent);

    // Copies the database file into `folder` (an existing folder).
    void Backup(const QString& folder);
    // Replaces the database file with `folder`/Trevalune.db.
    void Restore(const QString& folder);

    // Opens the database again after a file operation (into Globals::DB).
    std::function<void()> openDatabase;
    // Shows the decisions of the restored database.
    std::function<void()> displayData;

private:
    QString LiveDatabasePath() const;
    bool IsDataFolder(const QString& folder) const;
    void CloseDatabase();
    // Opens the database through openDatabase; true when a connection is open.
    bool ReopenDatabase();
    bool QuitRequested() const;
    // Brings the set-aside file back under the database file's name.
    bool PutBack(const QString& setAside, const QString& live);

    QPointer<QWidget> mParent;
};
