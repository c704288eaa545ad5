#pragma once

// A private X server for the tests that need a real window system: Xvfb on a
// display number that it picks itself (-displayfd), ended with this object.
// Nothing here waits on the clock except for a bound on how long the server
// may take to say that it is ready.

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class VirtualXServer {
public:
    VirtualXServer() = default;
    ~VirtualXServer() { Stop(); }
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    // Starts the server with one screen of the given size. False, with
    // Error() saying why, when there is no Xvfb or it does not come up
    // within `readyWithinMs`.
    bool Start(int width = 1280, int height = 1024, int readyWithinMs = 60000)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return Fail(QStringLiteral("Xvfb is not installed (package xvfb)"));
        int fds[2];
        if (::pipe(fds) != 0)
            return Fail(QStringLiteral("no pipe for the display number"));
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);

        std::vector<std::string> args{program.toStdString(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                      "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        const pid_t parent = ::getpid();
        mPid = ::fork();
        if (mPid == 0) {
            // The server ends with the test process, however that ends (a
            // crash or an exit() passes this object's destructor by).
            if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
                ::_exit(127);
            // The server's own messages would only clutter the test's output.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (mPid < 0) {
            ::close(fds[0]);
            return Fail(QStringLiteral("cannot start Xvfb"));
        }

        // The server writes its display number and a line end once it
        // accepts connections; it closes the pipe unwritten when it fails.
        QByteArray number;
        pollfd ready{fds[0], POLLIN, 0};
        while (!number.endsWith('\n')) {
            const int polled = ::poll(&ready, 1, readyWithinMs);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                break;
            char buffer[32];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            number.append(buffer, got);
        }
        ::close(fds[0]);
        number = number.trimmed();
        if (number.isEmpty()) {
            Stop();
            return Fail(QStringLiteral("Xvfb did not come up"));
        }
        mDisplay = ':' + number;
        return true;
    }

    // ":<n>", once started.
    QByteArray Display() const { return mDisplay; }
    QString Error() const { return mError; }

    void Stop()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
        }
        mPid = -1;
        mDisplay.clear();
    }

private:
    bool Fail(const QString& why)
    {
        mError = why;
        return false;
    }

    pid_t mPid = -1;
    QByteArray mDisplay;
    QString mError;
};

}  // namespace testsupport
