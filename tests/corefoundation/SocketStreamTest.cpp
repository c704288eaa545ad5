// Socket stream pairs, in one thread: over a socket the caller has, to a
// host and port on 127.0.0.1, and to a local-domain socket named by a
// signature. Bytes go both ways; a peer that goes away gives the end of the
// stream and a write error, never SIGPIPE; the pair's own socket is closed
// once both streams are.
#include "CFTestSupport.h"
#include "support/SocketListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using testsupport::SocketListener;

// Both streams of one pair, each owned by its CFOwned member. Resetting a member or reassigning
// the whole Pair is how the tests free the streams, and a default Pair holds neither.
struct Pair {
    CFOwned<CFReadStreamRef> read;
    CFOwned<CFWriteStreamRef> write;
};

// The out-parameters start as nullptr, so a call that rejects its arguments without writing them
// still gives an empty Pair. The argument tests compare both halves with nullptr.
Pair hostPair(CFStringRef host, UInt32 port) {
    CFReadStreamRef read = nullptr;
    CFWriteStreamRef write = nullptr;
    CFStreamCreatePairWithSocketToHost(nullptr, host, port, &read, &write);
    return Pair{CFOwned<CFReadStreamRef>(read), CFOwned<CFWriteStreamRef>(write)};
}

Pair signaturePair(const CFSocketSignature* signature) {
    // Filled with something, to see that both are set.
    auto read = reinterpret_cast<CFReadStreamRef>(1);
    auto write = reinterpret_cast<CFWriteStreamRef>(1);
    // Because of the seed above, a nullptr in the result shows the call cleared that out-parameter
    // itself, which the failing-signature tests depend on.
    CFStreamCreatePairWithPeerSocketSignature(nullptr, signature, &read, &write);
    return Pair{CFOwned<CFReadStreamRef>(read), CFOwned<CFWriteStreamRef>(write)};
}

// Reads at most `length` bytes with one call. A count of zero or below comes back in angle
// brackets instead of text, so end of stream reads as "<0>" and an error as "<-1>", and tests can
// compare either with plain strings.
std::string readOnce(CFReadStreamRef stream, CFIndex length) {
    std::vector<UInt8> buffer(static_cast<size_t>(length));
    const CFIndex count = CFReadStreamRead(stream, buffer.data(), length);
    if (count <= 0) return "<" + std::to_string(count) + ">";
    return std::string(buffer.begin(), buffer.begin() + count);
}

// Passes the string's exact byte count, so embedded NULs and high bytes are written as well. It
// returns the stream's count, which is -1 on failure.
CFIndex writeText(CFWriteStreamRef stream, const std::string& text) {
    return CFWriteStreamWrite(stream, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// Writes until the stream fails (a peer that went away may take one write
// to notice); the count of the failed write.
CFIndex writeUntilFailure(CFWriteStreamRef stream) {
    // Capped at 64 writes of 4 bytes each. If every write succeeds the result is 0, which fails
    // the caller's expectation of -1 instead of looping forever.
    for (int i = 0; i < 64; ++i) {
        const CFIndex count = writeText(stream, "data");
        if (count < 0) return count;
    }
    return 0;
}

std::string stringValue(CFTypeRef string) {
    if (!string || CFGetTypeID(string) != CFStringGetTypeID()) return "<none>";
    return utf8Of(static_cast<CFStringRef>(string));
}

// -1 serves as the answer for both a missing value and a non-number, which no valid port equals.
SInt64 numberValue(CFTypeRef number) {
    SInt64 value = -1;
    if (!number || CFGetTypeID(number) != CFNumberGetTypeID()) return -1;
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value);
    return value;
}

// The descriptor a stream's native-handle property holds; -1 for none.
int nativeHandle(CFWriteStreamRef stream) {
    // The property must be a CFData exactly the size of CFSocketNativeHandle. Anything else,
    // including no property before Open or after Close, yields -1.
    CFOwned<CFTypeRef> data(CFWriteStreamCopyProperty(stream, kCFStreamPropertySocketNativeHandle));
    if (!data || CFGetTypeID(data.get()) != CFDataGetTypeID() ||
        CFDataGetLength(static_cast<CFDataRef>(data.get())) != sizeof(CFSocketNativeHandle)) {
        return -1;
    }
    CFSocketNativeHandle fd = -1;
    CFDataGetBytes(static_cast<CFDataRef>(data.get()), CFRangeMake(0, sizeof fd), reinterpret_cast<UInt8*>(&fd));
    return fd;
}

// A local-domain address in the layout the signature takes.
CFOwned<CFDataRef> localAddress(const std::string& path) {
    // The first byte counts the whole record: the path plus the length byte, the family byte and
    // the trailing NUL. For "/tmp/s" that is 6 + 3 = 9 bytes in all. The value is narrowed to one
    // char, so a path longer than 252 bytes would wrap.
    std::string bytes;
    bytes += static_cast<char>(path.size() + 3);
    bytes += '\1';
    bytes += path;
    bytes += '\0';
    return CFOwned<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

// Raw bytes with no layout added, for signatures the tests build by hand.
CFOwned<CFDataRef> dataOf(const std::string& bytes) {
    return CFOwned<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

class SocketStreamTest : public CFTest {
protected:
    // Descriptors are closed only here, after the test body's Pairs have been destroyed. So
    // streams that wrap a descriptor are released before the descriptor itself goes.
    void TearDown() override {
        for (int fd : mFds) ::close(fd);
        CFTest::TearDown();
    }
    // A connected pair of local-domain sockets, closed after the test.
    std::pair<int, int> SocketPair() {
        // Both ends are recorded for TearDown even when socketpair fails, in which case both are
        // -1.
        int fds[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        mFds.push_back(fds[0]);
        mFds.push_back(fds[1]);
        return {fds[0], fds[1]};
    }
    // Hands TearDown a descriptor the test opened itself, so an ASSERT that returns early does not
    // leak it.
    void CloseAfterTheTest(int fd) { mFds.push_back(fd); }

private:
    // Every descriptor TearDown closes, in the order it was added.
    std::vector<int> mFds;
};

// F_GETFD fails with -1 only when the descriptor is not open, so this checks existence without
// touching the socket's data.
bool isOpenDescriptor(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST_F(SocketStreamTest, NativeSocketPairTalksBothWaysAndLeavesTheSocketOpen) {
    const auto [mine, theirs] = SocketPair();
    CFReadStreamRef read = nullptr;
    CFWriteStreamRef write = nullptr;
    // `mine` goes to the streams while `theirs` stays raw, so the test can check with plain recv
    // and send what the streams put on the wire.
    CFStreamCreatePairWithSocket(nullptr, mine, &read, &write);
    Pair pair{CFOwned<CFReadStreamRef>(read), CFOwned<CFWriteStreamRef>(write)};
    ASSERT_NE(pair.read, nullptr);
    ASSERT_NE(pair.write, nullptr);
    ASSERT_TRUE(CFReadStreamOpen(pair.read.get()));
    ASSERT_TRUE(CFWriteStreamOpen(pair.write.get()));
    EXPECT_EQ(CFWriteStreamGetStatus(pair.write.get()), kCFStreamStatusOpen);
    EXPECT_EQ(nativeHandle(pair.write.get()), mine);
    EXPECT_TRUE(CFWriteStreamCanAcceptBytes(pair.write.get()));

    // The payload holds a NUL and a 0xff byte, to show the write passes binary data through
    // unchanged.
    EXPECT_EQ(writeText(pair.write.get(), std::string("ping\0\xff", 6)), 6);
    char received[8] = {};
    EXPECT_EQ(::recv(theirs, received, sizeof received, 0), 6);
    EXPECT_EQ(std::string(received, 6), std::string("ping\0\xff", 6));

    // Nothing has been sent yet, so availability must be false here and turn true only after the
    // send below.
    EXPECT_FALSE(CFReadStreamHasBytesAvailable(pair.read.get()));
    ASSERT_EQ(::send(theirs, "pong", 4, 0), 4);
    EXPECT_TRUE(CFReadStreamHasBytesAvailable(pair.read.get()));
    EXPECT_EQ(readOnce(pair.read.get(), 16), "pong");

    CFReadStreamClose(pair.read.get());
    CFWriteStreamClose(pair.write.get());
    // Releases both streams before the check, since closing them alone would not show that freeing
    // also leaves the descriptor open.
    pair = Pair{};
    EXPECT_TRUE(isOpenDescriptor(mine)) << "the caller's socket stays open";
}

TEST_F(SocketStreamTest, APeerThatWentAwayGivesTheEndAndAWriteErrorWithoutSignal) {
    struct Case {
        const char* name;
        bool overTCP;
    };
    // The same scenario runs over a local-domain listener reached by signature and over loopback
    // TCP reached by host and port.
    for (const Case& c : {Case{"local domain", false}, Case{"TCP", true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SocketListener> listener =
            c.overTCP ? SocketListener::LoopbackTCP() : SocketListener::LocalDomain();
        Pair pair;
        CFSocketSignature signature{};
        // Declared outside the if, so the CFData that `signature` points at lives for the whole
        // iteration and not just the branch.
        CFOwned<CFDataRef> address;
        if (c.overTCP) {
            pair = hostPair(CFSTR("127.0.0.1"), static_cast<UInt32>(listener->Port()));
        } else {
            address = localAddress(listener->Path());
            signature = CFSocketSignature{1, 1, 0, address.get()};
            pair = signaturePair(&signature);
        }
        ASSERT_TRUE(CFReadStreamOpen(pair.read.get()));
        ASSERT_TRUE(CFWriteStreamOpen(pair.write.get()));
        // The write happens before Accept; the kernel queues the connection on the listener, so it
        // completes without the peer being accepted.
        EXPECT_EQ(writeText(pair.write.get(), "hello"), 5);
        auto peer = listener->Accept();
        ASSERT_TRUE(peer->IsValid());
        EXPECT_EQ(peer->ReceiveAll(5), "hello");
        peer->Close();

        // The peer has closed, so the single read returns 0, which readOnce turns into "<0>".
        EXPECT_EQ(readOnce(pair.read.get(), 16), "<0>");
        EXPECT_EQ(CFReadStreamGetStatus(pair.read.get()), kCFStreamStatusAtEnd);
        // The first write after the close may still succeed, which is why writeUntilFailure
        // retries. Reaching the checks after it also shows the process was not stopped by SIGPIPE.
        EXPECT_EQ(writeUntilFailure(pair.write.get()), -1);
        EXPECT_EQ(CFWriteStreamGetStatus(pair.write.get()), kCFStreamStatusError);
        const CFStreamError error = CFWriteStreamGetError(pair.write.get());
        EXPECT_EQ(error.domain, kCFStreamErrorDomainPOSIX);
        EXPECT_TRUE(error.error == EPIPE || error.error == ECONNRESET) << error.error;
    }
}

TEST_F(SocketStreamTest, HostPairConnectsWhenOpenedAndAnswersItsProperties) {
    auto listener = SocketListener::LoopbackTCP();
    Pair pair = hostPair(CFSTR("127.0.0.1"), static_cast<UInt32>(listener->Port()));
    ASSERT_NE(pair.read, nullptr);
    ASSERT_NE(pair.write, nullptr);
    EXPECT_EQ(CFWriteStreamGetStatus(pair.write.get()), kCFStreamStatusNotOpen);
    // A host pair has no socket until it is opened, so the handle property is absent.
    EXPECT_EQ(nativeHandle(pair.write.get()), -1) << "no socket before Open";

    ASSERT_TRUE(CFWriteStreamOpen(pair.write.get()));
    const CFStreamStatus opened = CFWriteStreamGetStatus(pair.write.get());
    // Open may return while the connect is still in progress, so either status is accepted. The
    // read half stays NotOpen until it is opened itself.
    EXPECT_TRUE(opened == kCFStreamStatusOpening || opened == kCFStreamStatusOpen) << opened;
    EXPECT_EQ(CFReadStreamGetStatus(pair.read.get()), kCFStreamStatusNotOpen);
    ASSERT_TRUE(CFReadStreamOpen(pair.read.get()));

    // The write waits for the connection; the kernel completes it.
    EXPECT_EQ(writeText(pair.write.get(), "request"), 7);
    // Once the write has gone through, the shared connection is established and both halves report
    // Open.
    EXPECT_EQ(CFWriteStreamGetStatus(pair.write.get()), kCFStreamStatusOpen);
    EXPECT_EQ(CFReadStreamGetStatus(pair.read.get()), kCFStreamStatusOpen);
    auto peer = listener->Accept();
    ASSERT_TRUE(peer->IsValid());
    EXPECT_EQ(peer->ReceiveAll(7), "request");
    ASSERT_TRUE(peer->Send("reply"));
    EXPECT_EQ(readOnce(pair.read.get(), 5), "reply");

    CFOwned<CFTypeRef> host(CFReadStreamCopyProperty(pair.read.get(), kCFStreamPropertySocketRemoteHostName));
    CFOwned<CFTypeRef> port(CFWriteStreamCopyProperty(pair.write.get(), kCFStreamPropertySocketRemotePortNumber));
    EXPECT_EQ(stringValue(host.get()), "127.0.0.1");
    EXPECT_EQ(numberValue(port.get()), listener->Port());
    const int fd = nativeHandle(pair.write.get());
    EXPECT_GE(fd, 0);
    CFOwned<CFTypeRef> handle(CFWriteStreamCopyProperty(pair.write.get(), kCFStreamPropertySocketNativeHandle));
    // The read-only handle property cannot be written, even with the value just read from it.
    EXPECT_FALSE(CFWriteStreamSetProperty(pair.write.get(), kCFStreamPropertySocketNativeHandle, handle.get()))
        << "read only";

    // The pair's socket is closed once both streams are.
    CFReadStreamClose(pair.read.get());
    // Closing only the read half leaves the shared socket open, so the peer does not yet see the
    // end of the stream.
    EXPECT_FALSE(peer->SeesEnd());
    CFWriteStreamClose(pair.write.get());
    // An empty receive means the peer got end-of-file, which happens only after the second stream
    // closed.
    EXPECT_EQ(peer->Receive(1), "");
    EXPECT_EQ(nativeHandle(pair.write.get()), -1);
}

TEST_F(SocketStreamTest, FreeingBothStreamsClosesThePairsSocket) {
    auto listener = SocketListener::LoopbackTCP();
    Pair pair = hostPair(CFSTR("127.0.0.1"), static_cast<UInt32>(listener->Port()));
    ASSERT_TRUE(CFWriteStreamOpen(pair.write.get()));
    EXPECT_EQ(writeText(pair.write.get(), "x"), 1);
    auto peer = listener->Accept();
    ASSERT_TRUE(peer->IsValid());
    EXPECT_EQ(peer->Receive(1), "x");
    // Freeing the write stream without closing it keeps the socket, because the read stream still
    // refers to the pair.
    pair.write.reset();
    EXPECT_FALSE(peer->SeesEnd()) << "the read stream still holds it";
    pair.read.reset();
    // Freeing the last stream closes the socket, and the peer reads end-of-file.
    EXPECT_EQ(peer->Receive(1), "");
}

TEST_F(SocketStreamTest, ARefusedConnectionIsAnError) {
    // A port held by a socket that does not listen: connections to it are
    // refused, and no one else can take it meanwhile.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    CloseAfterTheTest(holder);
    // The port is left zero, so bind picks a free one, and getsockname then reads back which port
    // was chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    Pair pair = hostPair(CFSTR("127.0.0.1"), ntohs(address.sin_port));
    ASSERT_NE(pair.write, nullptr);
    // Open's result is not checked, because the refusal may be reported here or only on the first
    // write.
    CFWriteStreamOpen(pair.write.get());  // may fail at once, or start connecting
    EXPECT_EQ(writeText(pair.write.get(), "x"), -1);
    EXPECT_EQ(CFWriteStreamGetStatus(pair.write.get()), kCFStreamStatusError);
    EXPECT_EQ(CFWriteStreamGetError(pair.write.get()).error, ECONNREFUSED);
    // The other stream of the pair shares the failed connection.
    EXPECT_FALSE(CFReadStreamOpen(pair.read.get()));
    EXPECT_EQ(CFReadStreamGetStatus(pair.read.get()), kCFStreamStatusError);
}

// Each case must make neither stream. The third case shows that a port above 65535 is rejected
// instead of being truncated to 16 bits.
TEST_F(SocketStreamTest, HostPairArguments) {
    struct Case {
        const char* name;
        CFStringRef host;
        UInt32 port;
    };
    const Case cases[] = {
        {"port 0", CFSTR("127.0.0.1"), 0},
        {"port above 65535", CFSTR("127.0.0.1"), 65536},
        {"port that wraps to a valid one", CFSTR("127.0.0.1"), 65536 + 80},
        {"no host", nullptr, 80},
        {"empty host", CFSTR(""), 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair = hostPair(c.host, c.port);
        EXPECT_EQ(pair.read, nullptr);
        EXPECT_EQ(pair.write, nullptr);
    }
    // Either half alone.
    CFReadStreamRef read = nullptr;
    // Passing nullptr for the write half still produces a read stream.
    CFStreamCreatePairWithSocketToHost(nullptr, CFSTR("127.0.0.1"), 80, &read, nullptr);
    EXPECT_NE(CFOwned<CFReadStreamRef>(read), nullptr);
    CFWriteStreamRef write = nullptr;
    // A descriptor of -1 is refused even when only one half is asked for.
    CFStreamCreatePairWithSocket(nullptr, -1, nullptr, &write);
    EXPECT_EQ(write, nullptr) << "no descriptor";
}

TEST_F(SocketStreamTest, SignaturePairReachesALocalDomainListener) {
    auto listener = SocketListener::LocalDomain();
    auto address = localAddress(listener->Path());
    // Type 0 stands for the stream type.
    const CFSocketSignature signature{1, 0, 0, address.get()};
    Pair pair = signaturePair(&signature);
    ASSERT_NE(pair.read, nullptr);
    ASSERT_NE(pair.write, nullptr);
    ASSERT_TRUE(CFWriteStreamOpen(pair.write.get()));
    ASSERT_TRUE(CFReadStreamOpen(pair.read.get()));
    EXPECT_EQ(writeText(pair.write.get(), "to"), 2);
    auto peer = listener->Accept();
    ASSERT_TRUE(peer->IsValid());
    EXPECT_EQ(peer->ReceiveAll(2), "to");
    ASSERT_TRUE(peer->Send("fro"));
    EXPECT_EQ(readOnce(pair.read.get(), 8), "fro");
    CFOwned<CFTypeRef> host(CFReadStreamCopyProperty(pair.read.get(), kCFStreamPropertySocketRemoteHostName));
    // The remote host name property is absent, not empty, for a peer with no host.
    EXPECT_EQ(host, nullptr) << "a local-domain peer has no host";
}

TEST_F(SocketStreamTest, SignaturesThatNameNoUsableSocketMakeNoPair) {
    // One slash plus 108 letters makes a path of 109 characters.
    const std::string longPath = "/" + std::string(108, 'p');
    auto local = localAddress("/tmp/s");
    auto empty = localAddress("");
    auto tooLong = dataOf(std::string("\xff\x01", 2) + longPath + std::string(1, '\0'));
    auto claimsMore = dataOf(std::string("\x20\x01/tmp/s", 8));
    auto ipv4 = dataOf(std::string("\x10\x02\x00\x50\x7f\x00\x00\x01", 8) + std::string(8, '\0'));
    auto shortIPv4 = dataOf(std::string("\x08\x02\x00\x50\x7f\x00\x00\x01", 8));
    auto unknownFamily = dataOf(std::string("\x10\x07", 2) + std::string(14, '\0'));
    // A CFString passed where CFData is expected, so the pair must check the address's type before
    // reading it.
    const CFDataRef notData = reinterpret_cast<CFDataRef>(CFSTR("/tmp/s"));
    struct Case {
        const char* name;
        CFSocketSignature signature;
    };
    const Case cases[] = {
        {"family differs from the address's", {2, 1, 0, local.get()}},
        {"unknown protocol family", {7, 1, 0, local.get()}},
        {"raw socket type", {1, 3, 0, local.get()}},
        {"socket type with flag bits", {1, 1 | 04000, 0, local.get()}},
        {"empty local path (abstract name)", {1, 1, 0, empty.get()}},
        {"local path too long", {1, 1, 0, tooLong.get()}},
        {"length byte beyond the data", {1, 1, 0, claimsMore.get()}},
        {"IPv4 address too short", {2, 1, 6, shortIPv4.get()}},
        {"unknown address family", {7, 1, 0, unknownFamily.get()}},
        {"no address", {1, 1, 0, nullptr}},
        {"address that is no data", {1, 1, 0, notData}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair = signaturePair(&c.signature);
        EXPECT_EQ(pair.read, nullptr);
        EXPECT_EQ(pair.write, nullptr);
    }
    // A null signature pointer also yields no read stream.
    Pair none = signaturePair(nullptr);
    EXPECT_EQ(none.read, nullptr);
    // A translatable IPv4 signature makes a pair (which connects only when
    // opened).
    const CFSocketSignature usable{2, 1, 6, ipv4.get()};
    // Only the pair's creation is checked; the streams are never opened, so nothing connects to
    // the address.
    Pair pair = signaturePair(&usable);
    EXPECT_NE(pair.read, nullptr);
    EXPECT_NE(pair.write, nullptr);
}

}  // namespace
