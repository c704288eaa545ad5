#pragma once

// Another program at a database file: tests/support/hold_database.cpp, run in
// a process of its own, holding a lock on the file the way a database
// browser or a backup tool does, or making one change to it.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class DatabaseHolder {
public:
    // The lock held (see hold_database.cpp): a change in the middle of being
    // written, a write transaction that has changed nothing yet, a read, an
    // exclusive lock with nothing changed, or a change committed into a
    // write-ahead log that is never checkpointed.
    enum class Lock { Write, Reserve, Read, Exclusive, Log };

    DatabaseHolder() = default;
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;
    ~DatabaseHolder() { Release(); }

    // Starts the program on `file`; true once it holds the lock. It lets go
    // by itself after `releaseAfterMs` milliseconds, or at Release() when
    // that is 0.
    bool Hold(const QString& file, Lock lock, int releaseAfterMs = 0)
    {
        static const char* const kModes[] = {"write", "reserve", "read", "exclusive", "log"};
        QStringList arguments{file, QString::fromLatin1(kModes[static_cast<int>(lock)])};
        if (releaseAfterMs > 0)
            arguments.append(QString::number(releaseAfterMs));
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(QStringLiteral(TREVALUNE_HOLD_DATABASE), arguments);
        if (!mProcess.waitForStarted(30000))
            return false;
        while (!mProcess.canReadLine()) {
            if (!mProcess.waitForReadyRead(30000))
                return false;
        }
        const QByteArray line = mProcess.readLine().trimmed();
        mSpilled = line == "held spilled";
        return line.startsWith("held");
    }

    // Whether changed pages of the held change are already in the file.
    bool Spilled() const { return mSpilled; }

    // Lets go of the lock (unless the program did so by itself) and waits for
    // the program's end; true when it rolled back and ended normally.
    bool Release()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return mProcess.exitStatus() == QProcess::NormalExit && mProcess.exitCode() == 0;
        mProcess.write("release\n");
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(30000)) {
            mProcess.kill();
            mProcess.waitForFinished();
            return false;
        }
        return mProcess.exitStatus() == QProcess::NormalExit && mProcess.exitCode() == 0;
    }

    // Cuts the program off where it stands, as a crash or a power cut would:
    // whatever it kept beside the file (a journal, a log) stays there. True
    // once it has ended.
    bool Kill()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return false;
        mProcess.kill();
        return mProcess.waitForFinished(30000);
    }

    // Another program's one change: runs `sql` on `file` in a process of its
    // own, each statement committed; true when it succeeded.
    static bool Change(const QString& file, const QString& sql)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TREVALUNE_HOLD_DATABASE), {file, QStringLiteral("change"), sql});
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private:
    QProcess mProcess;
    bool mSpilled = false;
};

}  // namespace testsupport
