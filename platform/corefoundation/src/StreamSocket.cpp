// Streams over sockets, made in pairs: over a socket the caller has, to a
// host and port, or to the socket a signature names. Both streams of a pair
// share one link to the socket; a link that made its socket closes it once
// both streams are closed.
//
// A link connects without waiting when the first of its streams is opened;
// the status asks the socket whether the connection is made, and reads and
// writes wait for it. Transfers wait for the socket (poll) whenever it has
// nothing to give or no room, so each runs to its end on the caller's
// thread, whatever the socket's blocking mode. Sends never raise SIGPIPE.
#include "SocketAddress.h"
#include "StreamImpl.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tv::streams {

namespace {

// One address to try, with the socket to make for it.
struct Target {
    int family;
    int type;
    int protocol;
    sockaddr_storage address;
    socklen_t length;
};

// Waits for the events on the socket (timeout as poll's: 0 only asks, -1
// waits). The events that came, or 0.
short waitFor(int fd, short events, int timeout) noexcept {
    pollfd p{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 ? p.revents : 0;
}

bool wouldBlock(int error) noexcept {
    return error == EAGAIN || error == EWOULDBLOCK;
}

class SocketLink {
public:
    // A link over the caller's socket, connected already; never closed here.
    explicit SocketLink(int fd) : fd_(fd), owned_(false), state_(Connection::Ready), started_(true) {}
    // A link to a host and port, looked up when it is started.
    SocketLink(std::string host, UInt16 port) : host_(std::move(host)), port_(port), owned_(true) {}
    // A link to one address.
    explicit SocketLink(const Target& target) : owned_(true) { targets_.push_back(target); }

    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;
    ~SocketLink() { closeSocket(); }

    // A stream of the pair was made / closed. The socket is closed when
    // every stream made is closed.
    void addStream() noexcept { ++streams_; }
    void streamClosed() noexcept {
        if (++closedStreams_ == streams_) closeSocket();
    }

    // Starts connecting unless started already: false (errno set) when no
    // connection can be started.
    bool start() noexcept {
        if (!started_) {
            started_ = true;
            if (!host_ || lookUp()) {
                connectNext();
            } else {
                fail(error_);
            }
        }
        if (state_ == Connection::Failed) {
            errno = error_;
            return false;
        }
        return true;
    }

    Connection connection(bool wait) noexcept {
        while (state_ == Connection::Pending) {
            const short events = waitFor(fd_, POLLOUT, wait ? -1 : 0);
            if (events == 0) {
                if (wait) continue;
                return Connection::Pending;
            }
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
            if (error == 0) {
                state_ = Connection::Ready;
            } else {
                error_ = error;
                closeSocket();
                connectNext();
            }
        }
        if (state_ == Connection::Failed) errno = error_;
        return state_;
    }

    CFIndex receive(UInt8* buffer, CFIndex length) noexcept {
        for (;;) {
            const ssize_t count = ::recv(fd_, buffer, static_cast<size_t>(length), 0);
            if (count >= 0) return count;
            if (errno == EINTR) continue;
            if (!wouldBlock(errno)) return -1;
            waitFor(fd_, POLLIN, -1);
        }
    }

    CFIndex send(const UInt8* buffer, CFIndex length) noexcept {
        for (;;) {
            const ssize_t count = ::send(fd_, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
            if (count >= 0) return count;
            if (errno == EINTR) continue;
            if (!wouldBlock(errno)) return -1;
            waitFor(fd_, POLLOUT, -1);
        }
    }

    bool readable() const noexcept { return fd_ >= 0 && waitFor(fd_, POLLIN, 0) != 0; }
    bool writable() const noexcept { return fd_ >= 0 && waitFor(fd_, POLLOUT, 0) != 0; }

    int fd() const noexcept { return fd_; }

    // The host and port asked for, or else those of the connected peer
    // (numeric; none for a local-domain peer).
    CFStringRef copyRemoteHost() const {
        if (host_) return createString(*utf16(*host_));
        sockaddr_storage peer{};
        if (!peerAddress(peer)) return nullptr;
        char text[INET6_ADDRSTRLEN] = {};
        const void* address = peer.ss_family == AF_INET
                                  ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(peer).sin_addr)
                                  : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr);
        if (!::inet_ntop(peer.ss_family, address, text, sizeof text)) return nullptr;
        return createString(ascii16(text));
    }

    CFNumberRef copyRemotePort() const {
        SInt32 port = port_;
        if (!host_) {
            sockaddr_storage peer{};
            if (!peerAddress(peer)) return nullptr;
            port = ntohs(peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(peer).sin_port
                                                   : reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
        }
        return CFNumberCreate(nullptr, kCFNumberSInt32Type, &port);
    }

private:
    // The internet address of the connected peer.
    bool peerAddress(sockaddr_storage& peer) const noexcept {
        if (fd_ < 0 || state_ != Connection::Ready) return false;
        socklen_t length = sizeof peer;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) < 0) return false;
        return peer.ss_family == AF_INET || peer.ss_family == AF_INET6;
    }

    // The host's addresses become the targets; false (error_ set) when it
    // has none.
    bool lookUp() noexcept {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port_);
        const int result = ::getaddrinfo(host_->c_str(), service.c_str(), &hints, &found);
        if (result != 0) {
            error_ = result == EAI_SYSTEM && errno != 0 ? errno : EHOSTUNREACH;
            return false;
        }
        const bool listed = guarded(false, [&] {
            for (const addrinfo* a = found; a; a = a->ai_next) {
                if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
                Target target{a->ai_family, a->ai_socktype, a->ai_protocol, {}, a->ai_addrlen};
                std::memcpy(&target.address, a->ai_addr, a->ai_addrlen);
                targets_.push_back(target);
            }
            return true;
        });
        ::freeaddrinfo(found);
        if (!listed) error_ = ENOMEM;
        return listed;
    }

    // Connects to the next target that takes a connection (or starts
    // taking it); Failed when none is left.
    void connectNext() noexcept {
        while (next_ < targets_.size()) {
            const Target& target = targets_[next_++];
            fd_ = ::socket(target.family, target.type | SOCK_NONBLOCK | SOCK_CLOEXEC, target.protocol);
            if (fd_ < 0) {
                error_ = errno;
                continue;
            }
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0) {
                state_ = Connection::Ready;
                return;
            }
            if (errno == EINPROGRESS) {
                state_ = Connection::Pending;
                return;
            }
            error_ = errno;
            closeSocket();
        }
        fail(error_ != 0 ? error_ : ECONNREFUSED);
    }

    void fail(int error) noexcept {
        state_ = Connection::Failed;
        error_ = error;
    }

    void closeSocket() noexcept {
        if (owned_ && fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    std::optional<std::string> host_;
    UInt16 port_ = 0;
    bool owned_;
    std::vector<Target> targets_;
    size_t next_ = 0;
    Connection state_ = Connection::Pending;
    bool started_ = false;
    int error_ = 0;
    int streams_ = 0;
    int closedStreams_ = 0;
};

class SocketStream final : public Stream {
public:
    explicit SocketStream(std::shared_ptr<SocketLink> link) : link_(std::move(link)) { link_->addStream(); }

    CFTypeRef copyProperty(Property property) override {
        switch (property) {
        case Property::SocketNativeHandle: {
            const CFSocketNativeHandle fd = link_->fd();
            if (fd < 0) return nullptr;
            return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(&fd), sizeof fd);
        }
        case Property::SocketRemoteHostName:
            return link_->copyRemoteHost();
        case Property::SocketRemotePortNumber:
            return link_->copyRemotePort();
        default:
            return nullptr;
        }
    }

protected:
    bool openTarget() noexcept override { return link_->start(); }
    void closeTarget() noexcept override { link_->streamClosed(); }
    CFIndex readBytes(UInt8* buffer, CFIndex length) noexcept override { return link_->receive(buffer, length); }
    CFIndex writeBytes(const UInt8* buffer, CFIndex length) noexcept override {
        return link_->send(buffer, length);
    }
    bool readable() noexcept override { return link_->readable(); }
    bool writable() noexcept override { return link_->writable(); }
    Connection connection(bool wait) noexcept override { return link_->connection(wait); }

private:
    std::shared_ptr<SocketLink> link_;
};

// Makes the streams asked for over the link; on failure neither.
void makePair(const std::shared_ptr<SocketLink>& link, CFReadStreamRef* readStream, CFWriteStreamRef* writeStream) {
    CFReadStreamRef read = nullptr;
    if (readStream) read = newReadStream(std::make_unique<SocketStream>(link));
    if (writeStream) {
        try {
            *writeStream = newWriteStream(std::make_unique<SocketStream>(link));
        } catch (...) {
            if (read) CFRelease(read);
            throw;
        }
    }
    if (readStream) *readStream = read;
}

template <class MakeLink>
void createPair(CFAllocatorRef allocator, CFReadStreamRef* readStream, CFWriteStreamRef* writeStream,
                MakeLink&& makeLink) noexcept {
    if (readStream) *readStream = nullptr;
    if (writeStream) *writeStream = nullptr;
    if ((!readStream && !writeStream) || !allocatorCanAllocate(allocator)) return;
    guarded(false, [&] {
        const std::shared_ptr<SocketLink> link = makeLink();
        if (link) makePair(link, readStream, writeStream);
        return true;
    });
}

}  // namespace

}  // namespace tv::streams

extern "C" {

void CFStreamCreatePairWithSocket(CFAllocatorRef allocator, CFSocketNativeHandle sock, CFReadStreamRef* readStream,
                                  CFWriteStreamRef* writeStream) {
    TV_COUNT_CALL();
    using tv::streams::SocketLink;
    tv::streams::createPair(allocator, readStream, writeStream, [&]() -> std::shared_ptr<SocketLink> {
        if (sock < 0) return nullptr;
        return std::make_shared<SocketLink>(sock);
    });
}

void CFStreamCreatePairWithSocketToHost(CFAllocatorRef allocator, CFStringRef host, UInt32 port,
                                        CFReadStreamRef* readStream, CFWriteStreamRef* writeStream) {
    TV_COUNT_CALL();
    using tv::streams::SocketLink;
    tv::streams::createPair(allocator, readStream, writeStream, [&]() -> std::shared_ptr<SocketLink> {
        const auto text = tv::stringText(host, "CFStreamCreatePairWithSocketToHost");
        if (!text || text->empty() || port == 0 || port > std::numeric_limits<UInt16>::max()) return nullptr;
        auto name = tv::utf8(*text);
        if (!name || name->find('\0') != std::string::npos) return nullptr;
        return std::make_shared<SocketLink>(std::move(*name), static_cast<UInt16>(port));
    });
}

void CFStreamCreatePairWithPeerSocketSignature(CFAllocatorRef allocator, const CFSocketSignature* signature,
                                               CFReadStreamRef* readStream, CFWriteStreamRef* writeStream) {
    TV_COUNT_CALL();
    using tv::streams::SocketLink;
    tv::streams::createPair(allocator, readStream, writeStream, [&]() -> std::shared_ptr<SocketLink> {
        if (!signature || !signature->address) return nullptr;
        const auto family = tv::sockets::translateFamily(signature->protocolFamily);
        const auto type = tv::sockets::translateSocketType(signature->socketType);
        if (!family || !type || CFGetTypeID(signature->address) != CFDataGetTypeID()) return nullptr;
        const auto address = tv::sockets::translateAddress(CFDataGetBytePtr(signature->address),
                                                           static_cast<size_t>(CFDataGetLength(signature->address)));
        if (!address || address->family != *family) return nullptr;
        const tv::streams::Target target{*family, *type, signature->protocol, address->storage, address->length};
        return std::make_shared<SocketLink>(target);
    });
}

}  // extern "C"
