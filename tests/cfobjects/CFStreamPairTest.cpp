// Bound stream pairs, in one thread: the client's streams connect (the
// kernel completes the connection), then the test accepts it.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFReadStream.h"
#include "cfobjects/system/CFSocketSignature.h"
#include "cfobjects/system/CFStream.h"
#include "cfobjects/system/CFWriteStream.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"
#include "support/SocketListener.h"

namespace {

using CoreFoundation::CFData;
using CoreFoundation::CFNumber;
using CoreFoundation::CFReadStream;
using CoreFoundation::CFSocketNativeHandle;
using CoreFoundation::CFSocketSignature;
using CoreFoundation::CFStream;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::CFWriteStream;
using cftest::CFObjectsTest;
using testsupport::SocketListener;

class CFStreamPairTest : public CFObjectsTest {};

// The two halves of a bound pair, filled in through the out parameters of the NewBoundPair
// functions.
struct Pair {
    std::shared_ptr<CFReadStream> read;
    std::shared_ptr<CFWriteStream> write;
};

// Writes until the stream fails (a peer that went away may take one write
// to notice); the count of the failed write.
std::int64_t WriteUntilFailure(CFWriteStream& stream) {
    // Capped at 64 writes. If none fails it returns 0, so the caller's check for -1 fails instead
    // of the loop running forever.
    for (int i = 0; i < 64; ++i) {
        const std::int64_t count = stream.Write("data");
        if (count < 0) return count;
    }
    return 0;
}

// Both ways over a pair connected to the listener, then the peer goes away:
// the end of the stream, and a write error instead of SIGPIPE.
void Converse(const Pair& pair, const SocketListener& listener) {
    ASSERT_TRUE(pair.read->HoldsReference());
    ASSERT_TRUE(pair.write->HoldsReference());
    ASSERT_TRUE(pair.write->Open());
    ASSERT_TRUE(pair.read->Open());
    // Written before the listener accepts. The four bytes include a zero byte and 0xff, which
    // shows nothing is cut short or re-encoded on the way.
    EXPECT_EQ(pair.write->Write(fw::Text::FromBytes(std::string("hi\0\xff", 4))), 4);
    EXPECT_TRUE(pair.write->IsOpen());
    auto peer = listener.Accept();
    ASSERT_TRUE(peer->IsValid());
    EXPECT_EQ(peer->ReceiveAll(4), std::string("hi\0\xff", 4));
    ASSERT_TRUE(peer->Send("there"));
    fw::Text text;
    std::string received;
    while (received.size() < 5 && pair.read->Read(16, text) && !text.IsEmpty()) received += text.Bytes();
    EXPECT_EQ(received, "there");

    peer->Close();
    // Once the peer has closed, a read still succeeds but returns nothing, and the stream reports
    // its end.
    EXPECT_TRUE(pair.read->Read(16, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(pair.read->IsAtEnd());
    EXPECT_EQ(WriteUntilFailure(*pair.write), -1);
    EXPECT_TRUE(pair.write->HadError());
}

TEST_F(CFStreamPairTest, HostPairOverLoopbackTCP) {
    auto listener = SocketListener::LoopbackTCP();
    // What the out parameters held before is replaced.
    auto oldRead = CFType::Allocate<CFReadStream>();
    auto oldWrite = CFType::Allocate<CFWriteStream>();
    Pair pair{oldRead, oldWrite};
    // The out parameters start as unrelated wrappers. After the call, each holds a new wrapper
    // that is the only owner of its platform stream.
    CFStream::NewBoundPairFromHostAddress("127.0.0.1", listener->Port(), pair.read, pair.write);
    ASSERT_NE(pair.read, nullptr);
    ASSERT_NE(pair.write, nullptr);
    EXPECT_NE(pair.read, oldRead);
    EXPECT_NE(pair.write, oldWrite);
    EXPECT_EQ(pair.read->RefCount(), 1);
    EXPECT_EQ(pair.write->RefCount(), 1);

    ASSERT_TRUE(pair.write->Open());
    EXPECT_EQ(pair.write->Write("x"), 1);
    // The remote host name comes from the read stream and the port from the write stream, each as
    // a new wrapper holding one reference.
    auto host = std::dynamic_pointer_cast<CFString>(pair.read->GetProperty(CFStream::kPropertySocketRemoteHostName()));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->StringValue().ToUTF8(), "127.0.0.1");
    EXPECT_EQ(host->RefCount(), 1);
    auto port = std::dynamic_pointer_cast<CFNumber>(pair.write->GetProperty(CFStream::kPropertySocketRemotePortNumber()));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Int64Value(), listener->Port());
    auto handle = std::dynamic_pointer_cast<CFData>(pair.write->GetProperty(CFStream::kPropertySocketNativeHandle()));
    ASSERT_NE(handle, nullptr);
    // The native handle comes back as data four bytes long.
    EXPECT_EQ(handle->Length(), 4);
    {
        // The peer goes out of scope before the streams are released below; the one byte written
        // earlier has arrived.
        auto peer = listener->Accept();
        EXPECT_EQ(peer->Receive(1), "x");
    }

    // Each platform stream is released once, when its wrapper goes.
    const CFTypeRef read = pair.read->Handle();
    // The wrapper holds the only reference, so resetting it destroys the read stream at once,
    // while the write stream lives until its own wrapper goes.
    EXPECT_EQ(cftest::RetainCount(read), 1);
    pair.read.reset();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFReadStreamGetTypeID()), 0);
    EXPECT_EQ(::TVCFLiveObjectCount(::CFWriteStreamGetTypeID()), 1);
    pair.write.reset();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFWriteStreamGetTypeID()), 0);
}

TEST_F(CFStreamPairTest, HostPairTalksBothWays) {
    auto listener = SocketListener::LoopbackTCP();
    Pair pair;
    CFStream::NewBoundPairFromHostAddress("127.0.0.1", listener->Port(), pair.read, pair.write);
    Converse(pair, *listener);
}

TEST_F(CFStreamPairTest, SignaturePairToALocalDomainListener) {
    auto listener = SocketListener::LocalDomain();
    Pair pair;
    // The signature's address is made from the listener's path.
    CFStream::NewBoundPairFromSocket(CFSocketSignature::New(fw::Text(listener->Path())), pair.read, pair.write);
    Converse(pair, *listener);
}

TEST_F(CFStreamPairTest, NativeSocketPairAndHalves) {
    int fds[2] = {-1, -1};
    // A connected pair of local sockets: the stream pair uses one end, and the test drives the
    // other end with raw send and recv.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    {
        Pair pair;
        CFStream::NewBoundPairFromNativeSocket(CFSocketNativeHandle{fds[0]}, pair.read, pair.write);
        ASSERT_TRUE(pair.read->Open());
        ASSERT_TRUE(pair.write->Open());
        EXPECT_EQ(pair.write->Write("ab"), 2);
        char bytes[2] = {};
        EXPECT_EQ(::recv(fds[1], bytes, 2, 0), 2);
        ASSERT_EQ(::send(fds[1], "cd", 2, 0), 2);
        fw::Text text;
        EXPECT_TRUE(pair.read->Read(2, text));
        EXPECT_EQ(text.Bytes(), "cd");

        // Each half alone, over the other end.
        auto reader = CFType::New<CFReadStream>(CFSocketNativeHandle{fds[1]});
        auto writer = CFType::New<CFWriteStream>(CFSocketNativeHandle{fds[0]});
        ASSERT_TRUE(reader->Open());
        ASSERT_TRUE(writer->Open());
        EXPECT_EQ(writer->Write("ef"), 2);
        EXPECT_TRUE(reader->Read(2, text));
        EXPECT_EQ(text.Bytes(), "ef");
    }
    EXPECT_EQ(::send(fds[0], "g", 1, MSG_NOSIGNAL), 1) << "the caller's sockets stay open";
    ::close(fds[0]);
    ::close(fds[1]);
    // A default-constructed handle gives a wrapper without a platform stream.
    auto none = CFType::New<CFReadStream>(CFSocketNativeHandle{});
    EXPECT_FALSE(none->HoldsReference());
}

TEST_F(CFStreamPairTest, PortsOutsideTheRangeMakeNoStreams) {
    // The last value's low 32 bits are 80, a valid port, so the range must be checked on the full
    // 64-bit value. None of these values reaches the platform call.
    for (std::int64_t port : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{65536},
                              (std::int64_t{1} << 32) + 80}) {
        SCOPED_TRACE(port);
        ::TVCFResetCallCounts();
        Pair pair;
        CFStream::NewBoundPairFromHostAddress("127.0.0.1", port, pair.read, pair.write);
        // Rejected ports still fill both out parameters, with wrappers that hold no stream.
        ASSERT_NE(pair.read, nullptr);
        ASSERT_NE(pair.write, nullptr);
        EXPECT_FALSE(pair.read->HoldsReference());
        EXPECT_FALSE(pair.write->HoldsReference());
        EXPECT_EQ(::TVCFCallCount("CFStreamCreatePairWithSocketToHost"), 0);
    }
}

TEST_F(CFStreamPairTest, ANilSignatureLeavesTheOutParameters) {
    auto oldRead = CFType::Allocate<CFReadStream>();
    auto oldWrite = CFType::Allocate<CFWriteStream>();
    // Both a null signature and one without a record throw before anything is assigned. The old
    // wrappers stay in place, and the platform is never asked.
    for (const auto& signature : {std::shared_ptr<CFSocketSignature>(), CFSocketSignature::New()}) {
        Pair pair{oldRead, oldWrite};
        EXPECT_THROW(CFStream::NewBoundPairFromSocket(signature, pair.read, pair.write), fw::NilObjectException);
        EXPECT_EQ(pair.read, oldRead);
        EXPECT_EQ(pair.write, oldWrite);
    }
    EXPECT_EQ(::TVCFCallCount("CFStreamCreatePairWithPeerSocketSignature"), 0);
}

TEST_F(CFStreamPairTest, ASignatureThePlatformCannotUseGivesWrappersWithoutStreams) {
    // An empty path: no local-domain socket has it.
    Pair pair;
    // The platform refuses this signature, yet both out parameters still get wrappers, each
    // without a stream.
    CFStream::NewBoundPairFromSocket(CFSocketSignature::New(fw::Text()), pair.read, pair.write);
    ASSERT_NE(pair.read, nullptr);
    ASSERT_NE(pair.write, nullptr);
    EXPECT_FALSE(pair.read->HoldsReference());
    EXPECT_FALSE(pair.write->HoldsReference());
}

}  // namespace
