#include "dialogs/DatabaseBackup.h"

#include "model/Database.h"
#include "model/DecisionStore.h"
#include "shell/DecisionDatabase.h"
#include "shell/Globals.h"
#include "shell/QuitRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

const QString kOldSuffix = QStringLiteral(" old");
// Where a copy is written before it is renamed into place.
const QString kPartialSuffix = QStringLiteral(".partial");

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Renames `from` to `to`, replacing a file at `to` in one step.
bool RenameOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(FsPath(from), FsPath(to), error);
    return !error;
}

// Deletes a file or symbolic link at `path`; false when something else is
// there or it cannot be deleted. A missing item counts as deleted.
bool RemoveFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

// Copies `from` into a new file `partial`, flushed to disk, then renames it
// to `to`: `to` is only ever replaced by a complete copy. On failure the
// partial file is deleted and `to` is left as it was.
bool CopyThrough(const QString& from, const QString& partial, const QString& to)
{
    if (!QFileInfo(from).isFile())
        return false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    if (!RemoveFile(partial))
        return false;
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            ok = false;
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    ok = ok && out.error() == QFileDevice::NoError && RenameOver(partial, to);
    if (!ok)
        RemoveFile(partial);
    return ok;
}

QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

}  // namespace

DatabaseBackup::DatabaseBackup(QWidget* parent) : mParent(parent) {}

namespace {
QString FileName() { return DecisionDatabase::FileName(); }
}  // namespace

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
    if (RenameOver(setAside, live))
        return true;
    // The set-aside file stays as a second copy when only copying works.
    return CopyThrough(setAside, live + kPartialSuffix, live);
}

void DatabaseBackup::Backup(const QString& folder)
{
    if (IsDataFolder(folder)) {
        Globals::ShowErrorMsg(QStringLiteral("Please choose a folder other than the application's data folder."),
                              QStringLiteral("That folder holds the database in use."), mParent);
        return;
    }

    const QString target = QDir(folder).filePath(FileName());
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        if (!Globals::AskUser(QStringLiteral("Database already exists in that location, overwrite?"), QString(),
                              mParent))
            return;
    }

    // The old backup stays until the new copy is complete and renamed over it.
    const QString live = LiveDatabasePath();
    CloseDatabase();
    const bool copied = CopyThrough(live, target + kPartialSuffix, target);
    const bool open = ReopenDatabase();
    if (QuitRequested())
        return;
    if (copied && open)
        Globals::ShowInfoMsg(QStringLiteral("Backup was successful."), QString(), mParent);
    else
        Globals::ShowErrorMsg(QStringLiteral("Unable to backup the database."), QString(), mParent);
}

void DatabaseBackup::Restore(const QString& folder)
{
    if (IsDataFolder(folder)) {
        Globals::ShowErrorMsg(QStringLiteral("Please choose a folder other than the application's data folder."),
                              QStringLiteral("That folder holds the database in use."), mParent);
        return;
    }

    const QString source = QDir(folder).filePath(FileName());
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists()) {
        Globals::ShowErrorMsg(QStringLiteral("No database found in that location."),
                              QStringLiteral("You're looking for Trevalune.db"), mParent);
        return;
    }
    const QString invalidMessage = QStringLiteral("That file is not a Trevalune database, or it is damaged.");
    const QString invalidExplanation = QStringLiteral("Your current database was left as it was.");
    if (!DecisionStore::IsUsableDatabase(source)) {
        Globals::ShowErrorMsg(invalidMessage, invalidExplanation, mParent);
        return;
    }

    // The chosen file is copied beside the current one while the current one
    // is still in use, and the copy is checked again: the chosen file may have
    // changed since it was checked.
    const QString live = LiveDatabasePath();
    const QString staged = live + QStringLiteral(" restore");
    if (!CopyThrough(source, staged + kPartialSuffix, staged)) {
        Globals::ShowErrorMsg(QStringLiteral("Unable to copy selected database to new location."), QString(),
                              mParent);
        return;
    }
    if (!DecisionStore::IsUsableDatabase(staged)) {
        RemoveFile(staged);
        Globals::ShowErrorMsg(invalidMessage, invalidExplanation, mParent);
        return;
    }

    // Set the current file aside as a complete copy; the current file keeps
    // its name until the restored copy replaces it in one step.
    CloseDatabase();
    const QString setAside = live + kOldSuffix;
    RemoveFile(setAside);
    if (!CopyThrough(live, setAside + kPartialSuffix, setAside)) {
        RemoveFile(staged);
        ReopenDatabase();
        if (QuitRequested())
            return;
        Globals::ShowErrorMsg(QStringLiteral("Unable to rename current database."), QString(), mParent);
        return;
    }
    if (!RenameOver(staged, live)) {
        RemoveFile(staged);
        RemoveFile(setAside);
        ReopenDatabase();
        if (QuitRequested())
            return;
        Globals::ShowErrorMsg(QStringLiteral("Unable to copy selected database to new location."), QString(),
                              mParent);
        return;
    }

    if (!ReopenDatabase()) {
        // The restored file did not open: bring the current data back.
        CloseDatabase();
        const bool putBack = PutBack(setAside, live);
        if (QuitRequested())
            return;
        if (putBack)
            RemoveFile(setAside);
        ReopenDatabase();
        if (QuitRequested())
            return;
        Globals::ShowErrorMsg(QStringLiteral("Unable to retore the database."),
                              putBack ? QString()
                                      : QStringLiteral("Your previous database is kept as %1.")
                                            .arg(QDir::toNativeSeparators(setAside)),
                              mParent);
        return;
    }

    if (displayData)
        displayData();

    if (!RemoveFile(setAside))
        Globals::ShowInfoMsg(QStringLiteral("Unable to delete old backup."),
                             QStringLiteral("This may prevent another restore."), mParent);
    Globals::ShowInfoMsg(QStringLiteral("Restore was successful."), QString(), mParent);
}
