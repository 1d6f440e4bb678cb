// The frame codec, and bad frames sent to a real server over a raw socket:
// each gets a status, and the server goes on serving other connections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/wire/frame.h"
#include "engine/wire/netio.h"
#include "remoteSupport.h"

using namespace qvtest;
// Checks the frame codec first in memory and then through a live server. sampleCall builds one
// valid call that the tests encode and then damage in a single place, so each refusal has one
// cause. The in-memory tests hand the bytes straight to the decoders; the RawFrames fixture logs
// in over a socket, sends them with exchange() and looks at the status that comes back. A
// connection must finish its login before it sends calls, and each reply must be read before the
// next frame, or later answers would be matched to the wrong request.
struct PosBlock {
    unsigned char bytes[128] = {};
};
using namespace hvn::engine::wire;
using namespace hvn::db::layout;

namespace {

// The Call only points at the arguments, so the strings and blocks passed in must outlive its use.
// That is why the tests keep record and key in named variables.
Call sampleCall(const unsigned char* clientId, const unsigned char* posblk, const std::string& data,
                const std::string& key)
{
    Call c;
    c.op = 2;
    c.flags = QORP_CALL_POSBLK | QORP_CALL_DATALEN;
    c.keynum = 1;
    // The length and the bytes sent differ on purpose, so a mix-up of the two shows: "record"
    // gives a length of 16 with 6 sent, and "key" gives 6 with 3 sent.
    c.dataLength = static_cast<std::uint32_t>(data.size() + 10);
    c.dataSent = static_cast<std::uint32_t>(data.size());
    c.data = reinterpret_cast<const unsigned char*>(data.data());
    c.keyLength = static_cast<std::uint16_t>(key.size() + 3);
    c.keySent = static_cast<std::uint16_t>(key.size());
    c.key = reinterpret_cast<const unsigned char*>(key.data());
    c.clientId = clientId;
    c.posblk = posblk;
    return c;
}

}  // namespace

TEST(FrameCodec, CallAndReplyRoundTrip)
{
    ClientId id(7);
    PosBlock pb;
    pb.bytes[3] = 0xAB;
    const std::string record = "record", key = "key";
    Bytes frame;
    encodeCall(frame, sampleCall(id.bytes, pb.bytes, record, key));
    FrameHeader h;
    ASSERT_EQ(0, getHeader(frame.data(), h));
    EXPECT_EQ(QORP_FRAME_CALL, h.kind);
    // The header must count exactly the bytes behind it, as a reader of the stream finds the next
    // frame by this number.
    ASSERT_EQ(frame.size() - QORP_HEADER_SIZE, h.bodyLength);
    Call c;
    ASSERT_EQ(0, decodeCall(frame.data() + QORP_HEADER_SIZE, h.bodyLength, c));
    EXPECT_EQ(2, c.op);
    EXPECT_EQ(1, c.keynum);
    EXPECT_EQ(16u, c.dataLength);
    EXPECT_EQ("record", std::string(reinterpret_cast<const char*>(c.data), c.dataSent));
    EXPECT_EQ("key", std::string(reinterpret_cast<const char*>(c.key), c.keySent));
    EXPECT_EQ(0xAB, c.posblk[3]);
    // Byte 14 of the client id carries the low part of the number given to ClientId, here 7.
    EXPECT_EQ(7, c.clientId[14]);

    Reply r;
    r.status = 84;
    r.flags = QORP_REPLY_POSBLK | QORP_REPLY_DATALEN;
    r.clientId = id.bytes;
    r.posblk = pb.bytes;
    r.data = reinterpret_cast<const unsigned char*>("abc");
    r.dataLength = 3;
    // The frame buffer is used again for the reply. The views in c pointed into the old contents,
    // so they must not be read from here on.
    encodeReply(frame, r);
    Reply back;
    ASSERT_EQ(0, decodeReply(frame.data() + QORP_HEADER_SIZE, frame.size() - QORP_HEADER_SIZE, back));
    EXPECT_EQ(84, back.status);
    EXPECT_EQ(3u, back.dataLength);
    EXPECT_EQ(0, back.keySent);
}

TEST(FrameCodec, EveryInconsistentLengthIsRefused)
{
    ClientId id;
    PosBlock pb;
    const std::string record = "record", key = "key";
    Bytes frame;
    encodeCall(frame, sampleCall(id.bytes, pb.bytes, record, key));
    Bytes body(frame.begin() + QORP_HEADER_SIZE, frame.end());
    Call c;
    // Every cut of the body breaks it.
    for (std::size_t n = 0; n < body.size(); ++n)
        EXPECT_EQ(3021, decodeCall(body.data(), n, c)) << "length " << n;

    // Offsets count from the start of the body, with numbers stored low byte first. Data sent is 6
    // at offset 8, so 200 there exceeds the length of 16, and 0xFF at offset 11 makes it
    // 0xFF000006, which could wrap when added to other lengths. Key sent at offset 14 becomes 9
    // against a length of 6.
    static const struct {
        std::size_t offset;
        unsigned char value;
        const char* what;
    } forged[] = {
        {8, 200, "more data sent than its length"},
        {11, 0xFF, "data sent wraps"},
        {14, 9, "more key sent than its length"},
        {2, 0x80, "unknown flag"},
        {7, 0xFF, "data length above the limit"},
    };
    for (const auto& f : forged) {
        // Each case starts from a new copy, so forged bytes do not add up from one to the next.
        Bytes bad = body;
        bad[f.offset] = f.value;
        EXPECT_EQ(3021, decodeCall(bad.data(), bad.size(), c)) << f.what;
    }
    unsigned char header[QORP_HEADER_SIZE];
    FrameHeader h;
    putHeader(header, QORP_FRAME_CALL, 0xFFFFFFFFu);
    EXPECT_EQ(3802, getHeader(header, h));
    // The header is written again with a small length, so that the version byte is the only thing
    // wrong in the next check.
    putHeader(header, QORP_FRAME_CALL, 10);
    header[6] = 9;
    EXPECT_EQ(3021, getHeader(header, h)) << "other protocol version";
}

namespace {

// Starts a server for the test and talks to it over plain sockets, which lets frames through that
// a normal client would not build.
class RawFrames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start(dir.path())); }

    /// A logged-in raw connection.
    Socket login()
    {
        Socket s;
        // EXPECT is used in the helpers that return a value, because a fatal ASSERT needs a
        // function returning void.
        EXPECT_EQ(0, connectTo("127.0.0.1", server.port(), 3000, s));
        Bytes frame;
        encodeHello(frame, Hello());
        EXPECT_EQ(0, sendAll(s, frame.data(), frame.size(), 3000));
        FrameHeader h;
        Bytes body;
        EXPECT_EQ(0, readFrame(s, h, body, 3000));
        HelloReply reply;
        EXPECT_EQ(0, decodeHelloReply(body.data(), body.size(), reply));
        EXPECT_EQ(0, reply.status);
        return s;
    }

    /// Sends raw bytes and reads the reply's status (or the network status).
    short exchange(Socket& s, const Bytes& frame)
    {
        if (short st = sendAll(s, frame.data(), frame.size(), 3000))
            return st;
        FrameHeader h;
        Bytes body;
        if (short st = readFrame(s, h, body, 3000))
            return st;
        Reply r;
        EXPECT_EQ(0, decodeReply(body.data(), body.size(), r));
        return r.status;
    }

    // The header always gives the true body length, whatever the kind or content. The server can
    // then read past a bad body and find the next frame.
    static Bytes withBody(std::uint16_t kind, const Bytes& body)
    {
        Bytes f(QORP_HEADER_SIZE);
        putHeader(f.data(), kind, static_cast<std::uint32_t>(body.size()));
        f.insert(f.end(), body.begin(), body.end());
        return f;
    }

    TempDir dir;
    ServerProcess server;
};

}  // namespace

TEST_F(RawFrames, BadFramesGetAStatusAndTheServerGoesOn)
{
    Socket s = login();
    ClientId id;
    PosBlock pb;
    const std::string record = "record", key = "key";
    Bytes good;
    encodeCall(good, sampleCall(id.bytes, pb.bytes, record, key));
    Bytes body(good.begin() + QORP_HEADER_SIZE, good.end());

    // Twenty bytes are too few for a call's fixed part, but the header says twenty as well, so the
    // stream stays in step.
    EXPECT_EQ(3021, exchange(s, withBody(QORP_FRAME_CALL, Bytes(body.begin(), body.begin() + 20)))) << "short";
    Bytes wrong = body;
    wrong[8] = 100;  // more data bytes claimed than the body has
    EXPECT_EQ(3021, exchange(s, withBody(QORP_FRAME_CALL, wrong))) << "wrong lengths";
    EXPECT_EQ(3021, exchange(s, withBody(77, body))) << "unknown frame kind";

    // An unknown operation and a forged position block reach the core,
    // which refuses them with a status.
    Call unknown = sampleCall(id.bytes, pb.bytes, record, key);
    unknown.op = 63;
    Bytes f;
    encodeCall(f, unknown);
    EXPECT_EQ(41, exchange(s, f)) << "unknown operation";
    PosBlock forgedBlock;
    // Filled with one arbitrary byte, the block does not come from any open call.
    std::memset(forgedBlock.bytes, 0x5A, sizeof forgedBlock.bytes);
    Call forged = sampleCall(id.bytes, forgedBlock.bytes, record, key);
    forged.op = 6;
    encodeCall(f, forged);
    const short st = exchange(s, f);
    EXPECT_NE(0, st);
    EXPECT_LT(st, 3000) << "a status of the engine, not of the network";

    // The connection is still in step after all of these.
    encodeCall(f, unknown);
    EXPECT_EQ(41, exchange(s, f));

    // A body beyond the limit cannot be skipped: a status, then the end of
    // that connection only.
    Socket t = login();
    Bytes huge(QORP_HEADER_SIZE);
    putHeader(huge.data(), QORP_FRAME_CALL, static_cast<std::uint32_t>(QORP_MAX_BODY + 1));
    // Only the header is sent. The server must answer from the length alone, without waiting for a
    // body that never comes.
    EXPECT_EQ(3802, exchange(t, huge));
    FrameHeader h;
    Bytes rest;
    // 3801 is the status for a connection closed by the other side, seen once the refusal has been
    // read.
    EXPECT_EQ(3801, readFrame(t, h, rest, 3000));

    // A login frame that breaks the layout is refused.
    Socket u;
    ASSERT_EQ(0, connectTo("127.0.0.1", server.port(), 3000, u));
    Bytes hello = withBody(QORP_FRAME_HELLO, Bytes(3, 0));
    ASSERT_EQ(0, sendAll(u, hello.data(), hello.size(), 3000));
    ASSERT_EQ(0, readFrame(u, h, rest, 3000));
    HelloReply reply;
    // The refusal arrives as a regular login reply with a status in it, so a client can tell a bad
    // login from a lost connection.
    ASSERT_EQ(0, decodeHelloReply(rest.data(), rest.size(), reply));
    EXPECT_EQ(3021, reply.status);

    encodeCall(f, unknown);
    EXPECT_EQ(41, exchange(s, f)) << "the first connection is served on";
    Socket v = login();
    EXPECT_EQ(41, exchange(v, f)) << "and new ones are taken";
}
