#include "dialogs/DatabaseBackup.h"

#include "model/Database.h"
#include "model/DecisionStore.h"
#include "shell/DecisionDatabase.h"
#include "shell/Globals.h"
#include "shell/QuitRequest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace {

const QString kOldSuffix = QStringLiteral(" old");
// Where the chosen file is copied and checked before it is restored.
const QString kStagedSuffix = QStringLiteral(" restore");
// Where a copy is written before it replaces a file that is not a database.
const QString kPartialSuffix = QStringLiteral(".partial");
// The folder, in the application-data folder, that keeps data a failed
// restore could not put back; the date and time of the restore follow.
const QString kKeptFolder = QStringLiteral("Previous database ");

const QString kBackupFailed = QStringLiteral("Unable to backup the database.");
const QString kCopyFailed = QStringLiteral("Unable to copy selected database to new location.");
const QString kSetAsideFailed = QStringLiteral("Unable to set aside the current database.");
const QString kRestoreFailed = QStringLiteral("Unable to retore the database.");
const QString kInvalidMessage = QStringLiteral("That file is not a Trevalune database, or it is damaged.");
const QString kKeptExplanation = QStringLiteral("Your current database was left as it was.");
const QString kTheDatabase = QStringLiteral("the database");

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

QString InUse(const QString& what)
{
    return QStringLiteral("Another program is using %1. Try again when it has finished with it.").arg(what);
}

// Why a copy through `db` failed, for the message's explanation; `other`
// names the other file of the copy.
QString CopyFailure(const Database& db, const QString& other)
{
    if (db.Locked())
        return InUse(db.OtherFileFailed() ? other : kTheDatabase);
    return db.ErrorMessage();
}

// Whether a file or a link stands at `path`.
bool Exists(const QString& path)
{
    const QFileInfo item(path);
    return item.exists() || item.isSymLink();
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

// Deletes the files SQLite keeps beside a database file: a journal or log
// left there is played into the next file that bears the database's name.
bool RemoveCompanions(const QString& path, std::error_code& error)
{
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        if (!RemoveFile(path + QLatin1String(companion), error))
            return false;
    }
    return true;
}

// Deletes a database file of our own (a copy in the making, the staged or
// the set-aside copy) with the files SQLite keeps beside it.
bool RemoveDatabaseFile(const QString& path, std::error_code& error)
{
    return RemoveCompanions(path, error) && RemoveFile(path, error);
}

bool RemoveDatabaseFile(const QString& path)
{
    std::error_code ignored;
    return RemoveDatabaseFile(path, ignored);
}

// Why the backup `db` made could not be written as `file` in `folder`: a
// failure at the file that is not a lock is put down to the folder when no
// file can be made there.
QString BackupFailure(const Database& db, const QString& folder, const QString& file)
{
    if (db.OtherFileFailed() && !db.Locked()) {
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Trevalune-XXXXXX")));
        if (!probe.open())
            return QStringLiteral("The folder %1 cannot be written: %2").arg(Native(folder), probe.errorString());
    }
    return CopyFailure(db, Native(file));
}

// Whether the file at `path` may hold a database: it begins as an SQLite
// database does, or it cannot be read to tell.
bool MayHoldDatabase(const QString& path)
{
    static const QByteArray kMagic("SQLite format 3\0", 16);
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || file.read(kMagic.size()) == kMagic;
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

// ---------------------------------------------------------------------------
// Backup

void DatabaseBackup::Backup(const QString& folder)
{
    if (RefuseDataFolder(folder))
        return;

    const QString target = QDir(folder).filePath(FileName());
    if (Exists(target)
        && !Globals::AskUser(QStringLiteral("Database already exists in that location, overwrite?"), QString(),
                             mParent))
        return;

    if (const std::optional<QString> failure = WriteBackup(folder, target)) {
        Globals::ShowErrorMsg(kBackupFailed, *failure, mParent);
        return;
    }
    Globals::ShowInfoMsg(QStringLiteral("Backup was successful."), QString(), mParent);
}

std::optional<QString> DatabaseBackup::WriteBackup(const QString& folder, const QString& target)
{
    if (!Globals::DB || !Globals::DB->IsConnected())
        return QStringLiteral("The database is not open.");
    Database& live = *Globals::DB;
    // A link, or a file that is not a database, is replaced whole, as a
    // file; a database is written into.
    if (QFileInfo(target).isSymLink())
        return ReplaceWithCopy(live, folder, target);
    const bool existed = Exists(target);
    if (live.BackupTo(target))
        return std::nullopt;
    if (live.OtherFileFailed() && live.NotADatabase())
        return ReplaceWithCopy(live, folder, target);
    // A file made for the copy goes again; an older backup was rolled back.
    if (!existed)
        RemoveDatabaseFile(target);
    return BackupFailure(live, folder, target);
}

std::optional<QString> DatabaseBackup::ReplaceWithCopy(Database& live, const QString& folder, const QString& target)
{
    // The copy is complete before it takes the file's place.
    const QString partial = target + kPartialSuffix;
    std::error_code error;
    if (!RemoveDatabaseFile(partial, error))
        return FileFailure(QStringLiteral("%1 could not be written: %2"), partial, error);
    std::optional<QString> failure;
    if (!live.BackupTo(partial)) {
        failure = BackupFailure(live, folder, partial);
    } else if (!RemoveCompanions(target, error)) {
        // What lay beside a file that is no database belongs to none of ours.
        failure = FileFailure(QStringLiteral("%1 could not be replaced: %2"), target, error);
    } else {
        std::filesystem::rename(FsPath(partial), FsPath(target), error);
        if (error)
            failure = FileFailure(QStringLiteral("%1 could not be replaced: %2"), target, error);
    }
    if (failure)
        RemoveDatabaseFile(partial);
    return failure;
}

// ---------------------------------------------------------------------------
// Restore

void DatabaseBackup::Restore(const QString& folder)
{
    if (RefuseDataFolder(folder))
        return;
    // Opening the restored data may fail and request the quit: the user
    // hears what became of the restore before the application ends.
    const QuitRequest::SayFirst sayFirst;
    QString setAside;
    if (const Outcome failure = RestoreSteps(QDir(folder).filePath(FileName()), setAside)) {
        Globals::ShowErrorMsg(failure->message, failure->explanation, mParent);
        return;
    }

    if (displayData)
        displayData();
    if (!RemoveDatabaseFile(setAside))
        Globals::ShowInfoMsg(QStringLiteral("Unable to delete old backup."),
                             QStringLiteral("This may prevent another restore."), mParent);
    Globals::ShowInfoMsg(QStringLiteral("Restore was successful."), QString(), mParent);
}

DatabaseBackup::Outcome DatabaseBackup::RestoreSteps(const QString& source, QString& setAside)
{
    if (!QFileInfo(source).exists())
        return Failure{QStringLiteral("No database found in that location."),
                       QStringLiteral("You're looking for Trevalune.db")};
    if (!Globals::DB || !Globals::DB->IsConnected())
        return Failure{kRestoreFailed, QStringLiteral("The database is not open.")};
    const std::shared_ptr<Database> live = Globals::DB;
    const QString livePath = LiveDatabasePath();
    const QString staged = livePath + kStagedSuffix;

    Outcome failure = StageChosenFile(source, staged);
    if (!failure)
        failure = ReplaceData(*live, staged, setAside);
    RemoveDatabaseFile(staged);
    if (!failure)
        failure = OpenRestoredData(livePath, setAside);
    return failure;
}

DatabaseBackup::Outcome DatabaseBackup::StageChosenFile(const QString& source, const QString& staged)
{
    const Failure invalid{kInvalidMessage, kKeptExplanation};
    if (!QFileInfo(source).isFile())
        return invalid;
    std::error_code error;
    if (!RemoveDatabaseFile(staged, error))
        return Failure{kCopyFailed, FileFailure(QStringLiteral("%1 could not be written: %2"), staged, error)};

    // The chosen file is read as any program reads it, under its own locks
    // and with what another program left beside it settled; the copy, which
    // nothing else can change, is what is checked and restored.
    Database copy;
    copy.SetDatabaseFile(staged);
    if (!copy.CreateDatabaseFile())
        return Failure{kCopyFailed, copy.ErrorMessage()};
    if (!copy.RestoreFrom(source)) {
        if (copy.OtherFileFailed() && copy.NotADatabase())
            return invalid;
        return Failure{kCopyFailed, CopyFailure(copy, QStringLiteral("the chosen file"))};
    }
    if (DecisionStore(copy).Check() != DecisionStore::Fitness::Usable)
        return invalid;
    return std::nullopt;
}

DatabaseBackup::Outcome DatabaseBackup::ReplaceData(Database& live, const QString& staged, QString& setAside)
{
    // The current data is set aside as a consistent copy, then the restored
    // data is copied into the database in one transaction. Each waits for
    // another program's lock; when the database stays in use past the wait,
    // each fails with the database as it was. Once the restored data has
    // been committed, nothing here fails any more: the set-aside copy stays
    // until the restored data has been opened and checked.
    const std::optional<QString> free = FreeSetAsidePath();
    if (!free)
        return Failure{kSetAsideFailed, QStringLiteral("Earlier databases kept beside it take every name for its copy.")};
    setAside = *free;
    Outcome failure;
    if (!live.BackupTo(setAside))
        failure = Failure{kSetAsideFailed, CopyFailure(live, Native(setAside))};
    else if (!live.RestoreFrom(staged))
        failure = Failure{kCopyFailed, CopyFailure(live, Native(staged))};
    if (failure)
        RemoveDatabaseFile(setAside);
    return failure;
}

DatabaseBackup::Outcome DatabaseBackup::OpenRestoredData(const QString& livePath, const QString& setAside)
{
    CloseDatabase();
    if (ReopenDatabase() && DecisionStore(*Globals::DB).Check() == DecisionStore::Fitness::Usable)
        return std::nullopt;

    // The restored data did not open (another program may have locked it
    // the moment it was written) or does not read whole: the current data
    // goes back. The user hears what became of the restore before anything
    // else, also when the failed opening has asked the application to quit.
    CloseDatabase();
    const bool putBack = PutBack(setAside, livePath);
    const QString explanation = putBack ? kKeptExplanation : KeepPrevious(setAside);
    if (putBack)
        RemoveDatabaseFile(setAside);
    if (!QuitRequested() && ReopenDatabase() && !putBack && displayData) {
        // The window shows what the database now holds.
        displayData();
    }
    return Failure{kRestoreFailed, explanation};
}

std::optional<QString> DatabaseBackup::FreeSetAsidePath() const
{
    const QString first = LiveDatabasePath() + kOldSuffix;
    for (int n = 1; n <= 100; ++n) {
        const QString path = n == 1 ? first : first + QLatin1Char(' ') + QString::number(n);
        if (MayHoldDatabase(path))
            continue;
        // Whatever else stands there, and whatever lies beside it, belongs to
        // no data of the user's; what cannot go makes the copy fail there.
        RemoveDatabaseFile(path);
        return path;
    }
    return std::nullopt;
}

bool DatabaseBackup::PutBack(const QString& setAside, const QString& live)
{
    Database database;
    database.SetDatabaseFile(live);
    return database.Connect() && database.RestoreFrom(setAside);
}

QString DatabaseBackup::KeepPrevious(const QString& setAside)
{
    // The set-aside file is our own copy, closed, with nothing beside it:
    // it can move. It goes into a folder of its own, where no restore
    // deletes it and from which it can be restored.
    const QDir dataFolder = QFileInfo(setAside).absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    for (int n = 1; n <= 100; ++n) {
        const QString name = kKeptFolder + stamp + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n));
        if (dataFolder.exists(name))
            continue;
        if (!dataFolder.mkdir(name))
            break;
        const QString kept = QDir(dataFolder.filePath(name)).filePath(FileName());
        std::error_code error;
        std::filesystem::rename(FsPath(setAside), FsPath(kept), error);
        if (!error)
            return QStringLiteral("Your previous database is kept as %1. To bring it back, restore from the "
                                  "folder that holds it.")
                .arg(Native(kept));
        dataFolder.rmdir(name);
        break;
    }
    return QStringLiteral("Your previous database is kept as %1.").arg(Native(setAside));
}
