#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Database;

// Backs the database file up into a folder and restores it from one.
//
// Another program may have the database, the backup or the chosen file open
// while this runs (a database browser in the middle of a change, a sync or
// backup tool reading it), or may have been cut off while it had one open,
// leaving its journal or write-ahead log beside it. So no database file is
// copied, renamed over or replaced by hand: every copy goes through SQLite's
// online backup, which reads and writes under SQLite's own locks, settles
// what another program left beside a file before it reads or writes it, and
// waits for another program's lock as every operation does. When a file
// stays in use past that wait, the operation says which and changes nothing.
// Neither operation can lose the user's data:
// - a backup writes the copy of the open database into the backup in the
//   chosen folder in one transaction, so that a failed copy leaves the older
//   backup as it was; a file there that is not a database is replaced whole
//   by a copy written beside it;
// - a restore copies the chosen file beside the current one and checks the
//   copy (a SQLite database with the Decisions table and its seven columns,
//   ID its INTEGER PRIMARY KEY, passing "PRAGMA quick_check"); it then keeps
//   a copy of the current data under the file's name followed by " old"
//   (" old 2", ... while a database that an earlier restore kept stands
//   there), and copies the restored data into the database in one
//   transaction. Once the database is open again, the restore counts only
//   when it passes the same check; otherwise, or when it does not open, the
//   current data is put back, or, when even that cannot be done, kept in a
//   folder of its own in the application-data folder, or failing that where
//   it was set aside; the message names where. The copy of the current data
//   goes only once the restored data has passed the check or the current
//   data is back, and no restore deletes a copy a message named;
// - the user hears what became of a restore before the application quits,
//   also when opening the restored data failed and requested the quit;
// - the application-data folder itself is refused for both.
// The database keeps its rollback journal whatever the chosen file's journal
// mode, and a backup is one file, whole on its own.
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
    // A failed restore as the user is told of it.
    struct Failure {
        QString message;
        QString explanation;
    };
    using Outcome = std::optional<Failure>;

    QString LiveDatabasePath() const;
    bool IsDataFolder(const QString& folder) const;
    // Refuses the application-data folder; true when it was refused.
    bool RefuseDataFolder(const QString& folder);
    void CloseDatabase();
    // Opens the database through openDatabase; true when a connection is open.
    bool ReopenDatabase();
    bool QuitRequested() const;

    // Writes the backup `target` in `folder`; why it failed, or nothing.
    std::optional<QString> WriteBackup(const QString& folder, const QString& target);
    // Replaces `target`, which is not a database, with a copy written beside
    // it.
    std::optional<QString> ReplaceWithCopy(Database& live, const QString& folder, const QString& target);

    // The steps of a restore from `source`, each taking over from the one
    // before only when it succeeded.
    // `setAside` is where the current data was kept.
    Outcome RestoreSteps(const QString& source, QString& setAside);
    // Copies the chosen file into `staged` and checks the copy.
    Outcome StageChosenFile(const QString& source, const QString& staged);
    // Keeps the current data in `setAside` (a free set-aside name, which it
    // chooses), then copies `staged` into the database.
    Outcome ReplaceData(Database& live, const QString& staged, QString& setAside);
    // The first of the database's name followed by " old", " old 2", " old
    // 3", ... at which no database stands (a file that cannot be read counts
    // as one), with anything else there cleared away; nothing when every
    // one holds a database. A database
    // found there may be the only copy of data a failed restore told the
    // user of: no restore deletes it or writes into it.
    std::optional<QString> FreeSetAsidePath() const;
    // Opens the restored database and checks it; when it does not pass, puts
    // the data of `setAside` back.
    Outcome OpenRestoredData(const QString& livePath, const QString& setAside);
    // Copies the set-aside data back into the database file.
    bool PutBack(const QString& setAside, const QString& live);
    // Moves set-aside data that could not be put back where no later restore
    // deletes it; the explanation that tells the user where it is.
    QString KeepPrevious(const QString& setAside);

    QPointer<QWidget> mParent;
};
