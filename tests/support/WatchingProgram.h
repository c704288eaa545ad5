#pragma once

// Another program that watches a database file and takes an exclusive lock
// on it the moment the file holds new data, as a sync tool or a database
// browser that polls the file may.
//
// The moment is found from inside this process: every SQLite connection it
// opens once TraceConnections() has run traces its statements (call it
// before the connections to watch are opened), and as the first
// statement on the watched file starts once the file's size or time of
// change differs from when the watch began, the other program (a process of
// its own, DatabaseHolder) takes its exclusive lock and holds it. Between two
// statements no connection here holds a lock on the file, so the other
// program has it at once: the statement that started is the first to wait.

#include "support/DatabaseHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>
#include <sys/stat.h>

namespace testsupport {

class WatchingProgram {
public:
    // Starts watching `file`.
    explicit WatchingProgram(const QString& file)
        : mFile(QFileInfo(file).absoluteDir().canonicalPath() + QLatin1Char('/') + QFileInfo(file).fileName())
    {
        mBefore = Look(mFile);
        TraceConnections();
        Current() = this;
    }
    WatchingProgram(const WatchingProgram&) = delete;
    WatchingProgram& operator=(const WatchingProgram&) = delete;
    ~WatchingProgram()
    {
        if (Current() == this)
            Current() = nullptr;
        Release();
    }

    // Makes every SQLite connection opened from now on trace its statements
    // for the watch.
    static void TraceConnections()
    {
        static const bool registered =
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&OnConnection)) == SQLITE_OK;
        (void)registered;
    }

    // Whether the program has taken its lock.
    bool Locked() const { return mLocked; }

    // Lets go of the lock; true when the program ended normally (or never
    // took it).
    bool Release() { return !mLocked || mHolder.Release(); }

private:
    struct State {
        bool exists = false;
        qint64 size = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
        bool operator==(const State&) const = default;
    };

    static State Look(const QString& file)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(file).constData(), &info) != 0)
            return {};
        return {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    }

    static WatchingProgram*& Current()
    {
        static WatchingProgram* current = nullptr;
        return current;
    }

    static int OnStatement(unsigned, void*, void* statement, void*)
    {
        WatchingProgram* watcher = Current();
        if (!watcher || watcher->mLocked || watcher->mFailed)
            return 0;
        const char* name = sqlite3_db_filename(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement)), "main");
        if (!name || QFileInfo(QString::fromUtf8(name)).canonicalFilePath() != watcher->mFile)
            return 0;
        const State now = Look(watcher->mFile);
        if (!now.exists || now.size == 0 || now == watcher->mBefore)
            return 0;
        watcher->mLocked = watcher->mHolder.Hold(watcher->mFile, DatabaseHolder::Lock::Exclusive);
        watcher->mFailed = !watcher->mLocked;
        return 0;
    }

    static int OnConnection(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &OnStatement, nullptr);
        return SQLITE_OK;
    }

    QString mFile;
    State mBefore;
    DatabaseHolder mHolder;
    bool mLocked = false;
    // Taking the lock failed: the watch is over.
    bool mFailed = false;
};

}  // namespace testsupport
