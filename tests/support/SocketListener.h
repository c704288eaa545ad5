// A listening socket for tests of socket clients, in one thread: a client
// connects (the kernel completes the connection on its own), then the test
// accepts it and talks to the client through the accepted peer. Over TCP on
// 127.0.0.1 with an ephemeral port, or in the local domain at a short path
// in a private folder (mode 0700) of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

class SocketListener {
public:
    // One accepted connection, closed when dropped.
    class Peer {
    public:
        explicit Peer(int fd) : mFd(fd) {}
        ~Peer() { Close(); }
        Peer(const Peer&) = delete;
        Peer& operator=(const Peer&) = delete;

        bool IsValid() const { return mFd >= 0; }
        int Fd() const { return mFd; }
        void Close() {
            if (mFd >= 0) ::close(mFd);
            mFd = -1;
        }
        // Sends every byte; false on a failure.
        bool Send(const std::string& bytes) const {
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<size_t>(n);
            }
            return true;
        }
        // Up to `count` bytes as soon as some are there (empty at the end, or
        // when nothing comes within a generous bound).
        std::string Receive(size_t count) const {
            if (!Wait(POLLIN)) return {};
            std::string bytes(count, '\0');
            const ssize_t n = ::recv(mFd, bytes.data(), count, 0);
            bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
            return bytes;
        }
        // Exactly `count` bytes, or fewer when the connection ends first.
        std::string ReceiveAll(size_t count) const {
            std::string all;
            while (all.size() < count) {
                const std::string part = Receive(count - all.size());
                if (part.empty()) break;
                all += part;
            }
            return all;
        }
        // Whether the client has ended the connection: the end of the stream
        // is there to be read now.
        bool SeesEnd() const {
            char byte;
            return ::recv(mFd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
        }

    private:
        bool Wait(short events) const {
            pollfd p{mFd, events, 0};
            return ::poll(&p, 1, kBoundMilliseconds) > 0;
        }
        int mFd;
    };

    ~SocketListener() {
        if (mFd >= 0) ::close(mFd);
        if (!mPath.empty()) ::unlink(mPath.c_str());
        if (!mFolder.empty()) ::rmdir(mFolder.c_str());
    }
    SocketListener(const SocketListener&) = delete;
    SocketListener& operator=(const SocketListener&) = delete;

    // Listening on 127.0.0.1 at a port the system picks.
    static std::unique_ptr<SocketListener> LoopbackTCP() {
        std::unique_ptr<SocketListener> listener(new SocketListener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener->mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener->mFd, 4) != 0 ||
            ::getsockname(listener->mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        listener->mPort = ntohs(address.sin_port);
        return listener;
    }

    // Listening in the local domain at "<private folder>/s". The folder is
    // made in /tmp, so that the path stays short wherever the tests run.
    static std::unique_ptr<SocketListener> LocalDomain() {
        std::unique_ptr<SocketListener> listener(new SocketListener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)));
        std::string folder = "/tmp/tvsock-XXXXXX";
        if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a socket folder");
        listener->mFolder = folder;
        listener->mPath = folder + "/s";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, listener->mPath.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener->mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener->mFd, 4) != 0) {
            throw std::runtime_error("cannot listen at " + listener->mPath);
        }
        return listener;
    }

    int Port() const { return mPort; }
    const std::string& Path() const { return mPath; }

    // The next connection; an invalid peer when none comes within a
    // generous bound.
    std::unique_ptr<Peer> Accept() const {
        pollfd p{mFd, POLLIN, 0};
        if (::poll(&p, 1, kBoundMilliseconds) <= 0) return std::make_unique<Peer>(-1);
        return std::make_unique<Peer>(::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    // Only a bound against a test that would otherwise hang: every wait
    // here ends as soon as the kernel has what it waits for.
    static constexpr int kBoundMilliseconds = 20000;

    explicit SocketListener(int fd) : mFd(fd) {
        if (mFd < 0) throw std::runtime_error("cannot make a socket");
    }

    int mFd;
    int mPort = 0;
    std::string mFolder;
    std::string mPath;
};

}  // namespace testsupport
