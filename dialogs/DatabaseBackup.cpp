#include "dialogs/DatabaseBackup.h"

#include "model/Database.h"
#include "model/DecisionStore.h"
#include "shell/DecisionDatabase.h"
#include "shell/Globals.h"
#include "shell/QuitRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

const QString kOldSuffix = QStringLiteral(" old");
// Where the chosen file is copied and checked before it is restored.
const QString kStagedSuffix = QStringLiteral(" restore");
// Where a backup is written before it is renamed into place.
const QString kPartialSuffix = QStringLiteral(".partial");

const QString kInvalidMessage = QStringLiteral("That file is not a Trevalune database, or it is damaged.");
const QString kKeptExplanation = QStringLiteral("Your current database was left as it was.");

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString FileFailure(const QString& what, const QString& path, const std::error_code& error)
{
    return what.arg(Native(path), QString::fromLocal8Bit(error.message()));
}

// Why a copy through `db` failed, for the message's explanation.
QString CopyFailure(const Database& db, const QString& whoseLock)
{
    if (db.Locked())
        return QStringLiteral("Another program is using %1. Try again when it has finished with it.").arg(whoseLock);
    return db.ErrorMessage();
}

// Deletes a file or symbolic link at `path`; false, with the reason, when
// something else is there or it cannot be deleted. A missing item counts as
// deleted.
bool RemoveFile(const QString& path, std::error_code& error)
{
    const std::filesystem::path item = FsPath(path);
    const std::filesystem::file_status status = std::filesystem::symlink_status(item, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        error.clear();
        return true;
    }
    if (error)
        return false;
    if (status.type() == std::filesystem::file_type::directory) {
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    std::filesystem::remove(item, error);
    return !error;
}

// Deletes a database file of our own (a copy in the making, the staged or
// the set-aside copy) with the files SQLite keeps beside it: a journal left
// by an interrupted copy would otherwise be played back into the next file
// made under that name.
bool RemoveDatabaseFile(const QString& path, std::error_code& error)
{
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        if (!RemoveFile(path + QLatin1String(companion), error))
            return false;
    }
    return RemoveFile(path, error);
}

bool RemoveDatabaseFile(const QString& path)
{
    std::error_code ignored;
    return RemoveDatabaseFile(path, ignored);
}

QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString FileName()
{
    return DecisionDatabase::FileName();
}

}  // namespace

DatabaseBackup::DatabaseBackup(QWidget* parent) : mParent(parent) {}

QString DatabaseBackup::LiveDatabasePath() const
{
    if (Globals::DB && !Globals::DB->DatabaseFile().isEmpty())
        return Globals::DB->DatabaseFile();
    return QDir(Globals::ContainerFolder()).filePath(FileName());
}

bool DatabaseBackup::IsDataFolder(const QString& folder) const
{
    const QString chosen = Canonical(folder);
    if (chosen.isEmpty())
        return false;
    const QString container = Globals::ContainerFolder();
    if (!container.isEmpty() && chosen == Canonical(container))
        return true;
    return chosen == Canonical(QFileInfo(LiveDatabasePath()).absolutePath());
}

bool DatabaseBackup::RefuseDataFolder(const QString& folder)
{
    if (!IsDataFolder(folder))
        return false;
    Globals::ShowErrorMsg(QStringLiteral("Please choose a folder other than the application's data folder."),
                          QStringLiteral("That folder holds the database in use."), mParent);
    return true;
}

void DatabaseBackup::CloseDatabase()
{
    if (Globals::DB)
        Globals::DB->Close();
}

bool DatabaseBackup::QuitRequested() const
{
    return QuitRequest::Requested();
}

bool DatabaseBackup::ReopenDatabase()
{
    if (openDatabase)
        openDatabase();
    return !QuitRequested() && Globals::DB && Globals::DB->IsConnected();
}

bool DatabaseBackup::PutBack(const QString& setAside, const QString& live)
{
    Database database;
    database.SetDatabaseFile(live);
    return database.Connect() && database.RestoreFrom(setAside);
}

void DatabaseBackup::Backup(const QString& folder)
{
    if (RefuseDataFolder(folder))
        return;

    const QString target = QDir(folder).filePath(FileName());
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        if (!Globals::AskUser(QStringLiteral("Database already exists in that location, overwrite?"), QString(),
                              mParent))
            return;
    }

    // The old backup stays as it was until the new copy is complete and
    // renamed over it.
    const QString partial = target + kPartialSuffix;
    QString failure;
    std::error_code error;
    if (!Globals::DB || !Globals::DB->IsConnected()) {
        failure = QStringLiteral("The database is not open.");
    } else if (!RemoveDatabaseFile(partial, error)) {
        failure = FileFailure(QStringLiteral("%1 could not be written: %2"), partial, error);
    } else if (!Globals::DB->BackupTo(partial)) {
        failure = CopyFailure(*Globals::DB, QStringLiteral("the database"));
    } else {
        std::filesystem::rename(FsPath(partial), FsPath(target), error);
        if (error)
            failure = FileFailure(QStringLiteral("%1 could not be replaced: %2"), target, error);
    }
    if (failure.isEmpty()) {
        Globals::ShowInfoMsg(QStringLiteral("Backup was successful."), QString(), mParent);
        return;
    }
    RemoveDatabaseFile(partial);
    Globals::ShowErrorMsg(QStringLiteral("Unable to backup the database."), failure, mParent);
}

void DatabaseBackup::Restore(const QString& folder)
{
    if (RefuseDataFolder(folder))
        return;

    const QString source = QDir(folder).filePath(FileName());
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists()) {
        Globals::ShowErrorMsg(QStringLiteral("No database found in that location."),
                              QStringLiteral("You're looking for Trevalune.db"), mParent);
        return;
    }
    if (!DecisionStore::IsUsableDatabase(source)) {
        Globals::ShowErrorMsg(kInvalidMessage, kKeptExplanation, mParent);
        return;
    }
    if (!Globals::DB || !Globals::DB->IsConnected()) {
        Globals::ShowErrorMsg(QStringLiteral("Unable to retore the database."),
                              QStringLiteral("The database is not open."), mParent);
        return;
    }
    const std::shared_ptr<Database> live = Globals::DB;
    const QString livePath = LiveDatabasePath();

    // The chosen file is copied beside the current one, and the copy is
    // checked again: the chosen file may have changed since it was checked.
    const QString staged = livePath + kStagedSuffix;
    const auto failed = [&](const QString& message, const QString& explanation) {
        RemoveDatabaseFile(staged);
        Globals::ShowErrorMsg(message, explanation, mParent);
    };
    const QString copyMessage = QStringLiteral("Unable to copy selected database to new location.");
    std::error_code error;
    if (!RemoveDatabaseFile(staged, error)) {
        failed(copyMessage, FileFailure(QStringLiteral("%1 could not be written: %2"), staged, error));
        return;
    }
    {
        Database copy;
        copy.SetDatabaseFile(staged);
        if (!copy.CreateDatabaseFile() || !copy.RestoreFrom(source)) {
            failed(copyMessage, CopyFailure(copy, QStringLiteral("the chosen file")));
            return;
        }
    }
    if (!DecisionStore::IsUsableDatabase(staged)) {
        failed(kInvalidMessage, kKeptExplanation);
        return;
    }

    // The current data is set aside as a consistent copy, then the restored
    // data is copied into the database in one transaction. Each waits for
    // another program's lock; when the database stays in use past the wait,
    // each fails with the database as it was.
    const QString setAside = livePath + kOldSuffix;
    RemoveDatabaseFile(setAside);
    if (!live->BackupTo(setAside)) {
        const QString reason = CopyFailure(*live, QStringLiteral("the database"));
        RemoveDatabaseFile(setAside);
        failed(QStringLiteral("Unable to rename current database."), reason);
        return;
    }
    if (!live->RestoreFrom(staged)) {
        const QString reason = CopyFailure(*live, QStringLiteral("the database"));
        RemoveDatabaseFile(setAside);
        failed(copyMessage, reason);
        return;
    }
    RemoveDatabaseFile(staged);

    CloseDatabase();
    const bool opened = ReopenDatabase();
    if (!opened || !DecisionStore(*Globals::DB).IsUsable()) {
        // The restored data did not open, or does not read whole: bring the
        // current data back.
        CloseDatabase();
        const bool putBack = PutBack(setAside, livePath);
        if (putBack)
            RemoveDatabaseFile(setAside);
        if (QuitRequested())
            return;
        ReopenDatabase();
        if (QuitRequested())
            return;
        Globals::ShowErrorMsg(QStringLiteral("Unable to retore the database."),
                              putBack ? kKeptExplanation
                                      : QStringLiteral("Your previous database is kept as %1.").arg(Native(setAside)),
                              mParent);
        return;
    }

    if (displayData)
        displayData();

    if (!RemoveDatabaseFile(setAside))
        Globals::ShowInfoMsg(QStringLiteral("Unable to delete old backup."),
                             QStringLiteral("This may prevent another restore."), mParent);
    Globals::ShowInfoMsg(QStringLiteral("Restore was successful."), QString(), mParent);
}
