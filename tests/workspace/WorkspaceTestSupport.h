#pragma once

// Helpers shared by the workspace tests: a clean data folder, a decisions
// database with chosen rows, and the preference file's lines.

#include "model/Database.h"
#include "model/Settings.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "support/ScratchDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <memory>

namespace WorkspaceTest {

// The folder that holds the maker's folder ("Halvorn").
inline QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

inline QString MakerFolder() { return QDir(DataHome()).filePath(QStringLiteral("Halvorn")); }

// Removes the maker's folder (or a file standing in its place).
inline void RemoveDataFolder()
{
    const QString path = MakerFolder();
    QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

inline QString DatabasePath()
{
    return QDir(Globals::ContainerFolder()).filePath(QStringLiteral("Trevalune.db"));
}

// The preference file's lines, empty when there is none.
inline QStringList PrefLines()
{
    const QString path = SupPrefs::PrefFileName();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

inline void RemovePrefFile()
{
    const QString path = SupPrefs::PrefFileName();
    if (!path.isEmpty())
        QFile::remove(path);
    // Removed behind the application's back: it reads the file again.
    SupPrefs::Reload();
}

// A new, empty decisions database at the usual place, installed as
// Globals::DB.
inline std::shared_ptr<Database> MakeEmptyDatabase()
{
    if (Globals::DB)
        Globals::DB->Close();
    Globals::DB.reset();
    std::shared_ptr<Database> db = testsupport::NewDatabaseFile(DatabasePath());
    if (!db)
        return nullptr;
    db->Execute(testsupport::kCreateDecisions);
    db->Commit();
    Globals::DB = db;
    return db;
}

// Adds a decision; the reason columns are given as their stored texts.
inline qint64 AddDecision(const QString& title, const QString& pros = QString(),
                          const QString& proRatings = QString(), const QString& cons = QString(),
                          const QString& conRatings = QString())
{
    Database& db = *Globals::DB;
    const bool ok = db.InsertRecord(QStringLiteral("Decisions"),
                                    {{QStringLiteral("Decision"), title},
                                     {QStringLiteral("Pros"), pros},
                                     {QStringLiteral("ProRatings"), proRatings},
                                     {QStringLiteral("Cons"), cons},
                                     {QStringLiteral("ConRatings"), conRatings}});
    const qint64 id = db.LastRowId();
    db.Commit();
    return ok ? id : -1;
}

// n entries joined by the line ending, made by `entry(i)` for i = 0..n-1.
template <typename F>
QString Joined(int n, F entry)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items.append(entry(i));
    return items.join(Globals::EndOfLine);
}

}  // namespace WorkspaceTest
