// The server as a hostile or careless client and its operator meet it: no
// server memory in replies or tables, bounded memory and connections,
// timeouts, lock waits, clean stops, one server per data folder, logins and
// the command line.  Every test runs a real qvserver on a free loopback port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/wire/frame.h"
#include "engine/wire/netio.h"
#include "remoteSupport.h"

using namespace qvtest;
using namespace hvn::engine::wire;
using namespace hvn::db::layout;

namespace {

// A byte that the replies checked against it have no reason to hold. The check treats a single
// occurrence as a leak, so records or requests meant to come back in those replies must not
// contain it.
const unsigned char PATTERN = 0xA5;
// Serves as a login password, as the pwd= part of URIs and as the text searched for in replies and
// logs. It is put into URIs unescaped, so it must stay free of characters such as & or ? that
// would split them.
const std::string SECRET = "Pw-Pattern-7Q2Z";

/// A logged-in connection that sends frames built by hand.
class Raw {
public:
    // Connects and logs in within the constructor, which cannot return an error. helloStatus stays
    // -1 when the connection, the sending or the reply fails, and otherwise holds the server's
    // answer, so a test must check it before the first call. A refusal that arrives as a login
    // reply shows its own status, such as 3106 at the connection limit.
    explicit Raw(unsigned short port, const std::string& user = "", const std::string& password = "")
    {
        if (connectTo("127.0.0.1", port, 3000, link))
            return;
        Hello h;
        h.user = user;
        h.password = password;
        Bytes f;
        encodeHello(f, h);
        FrameHeader header;
        HelloReply reply;
        if (sendAll(link, f.data(), f.size(), 3000) == 0 && reader.read(link, header, 64, 3000, 3000) == 0 &&
            decodeHelloReply(reader.body(), reader.bodySize(), reply) == 0)
            helloStatus = reply.status;
    }

    /// One call: `sent` bytes of data out of a declared `dataLength`.
    short call(unsigned short op, signed char keynum, std::uint32_t dataLength, const std::vector<unsigned char>& sent,
               const std::string& key = std::string(), std::uint16_t keyLength = 0)
    {
        Call c;
        c.op = op;
        c.keynum = keynum;
        c.flags = QORP_CALL_POSBLK | QORP_CALL_DATALEN;
        // The declared length and the bytes really sent are set apart on purpose. With dataLength
        // 200 and four bytes in `sent`, the server hears of 200 bytes but receives 4, which an
        // ordinary client library would not normally do.
        c.dataLength = dataLength;
        c.dataSent = static_cast<std::uint32_t>(sent.size());
        c.data = sent.data();
        // A keyLength of 0 means "as long as the key". Any other value is declared as it stands
        // while keySent keeps the true size, so 255 with an empty key announces a key buffer of
        // which no byte is sent.
        c.keyLength = keyLength ? keyLength : static_cast<std::uint16_t>(key.size());
        c.keySent = static_cast<std::uint16_t>(key.size());
        c.key = reinterpret_cast<const unsigned char*>(key.data());
        c.clientId = clientId;
        c.posblk = posblk;
        Bytes f;
        encodeCall(f, c);
        // Errors of the link come back through the same return value as the server's status. On
        // such an early return, data, keyBack, hasData and posblk still hold what the call before
        // left there, so look at the status first.
        if (short st = sendAll(link, f.data(), f.size(), 5000))
            return st;
        FrameHeader header;
        if (short st = reader.read(link, header, QORP_MAX_BODY, 10000, 10000))
            return st;
        Reply r;
        if (decodeReply(reader.body(), reader.bodySize(), r))
            return 3021;
        hasData = (r.flags & QORP_REPLY_DATALEN) != 0;
        // The reply's bytes are copied into members because Reply is a local, and the tests
        // inspect data and keyBack after the call has returned.
        data.assign(r.data, r.data + r.dataLength);
        keyBack.assign(r.key, r.key + r.keySent);
        // The returned position block replaces the one held here and goes out with the next call.
        // That is how an insert after an open reaches the opened table, and why tests zero posblk
        // when they want to start without one.
        if (r.flags & QORP_REPLY_POSBLK)
            std::memcpy(posblk, r.posblk, QORP_POSBLK_WIRE);
        return r.status;
    }

    /// Whether the server closed the link (a read ends within `ms`).
    bool closedWithin(int ms)
    {
        FrameHeader header;
        const short st = reader.read(link, header, QORP_MAX_BODY, ms, ms);
        // Just these two results count as closed. A complete frame arriving instead gives false,
        // so a server that answers when it should hang up fails the test.
        return st == 3801 || st == 3810;
    }

    Socket link;
    FrameReader reader;
    short helloStatus = -1;
    // All Raw objects send the same client id, so the server has to tell them apart by their
    // connections and not by this value.
    unsigned char clientId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'R', 'W', 1, 0};
    unsigned char posblk[QORP_POSBLK_WIRE] = {};
    bool hasData = false;
    std::vector<unsigned char> data, keyBack;
};

// Looks for one filler byte anywhere, not for a run of them, so a leak of a single byte is enough.
// The password is searched for as a whole, since its letters alone could occur in any reply.
bool containsPattern(const std::vector<unsigned char>& bytes)
{
    for (unsigned char b : bytes)
        if (b == PATTERN)
            return true;
    const std::string text(bytes.begin(), bytes.end());
    return text.find(SECRET) != std::string::npos;
}

/// The server's resident memory in KiB.
// Anonymous resident memory only: the tables' memory-mapped pages are file
// pages the kernel may keep or drop and say nothing about the heap.
long rssKib(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The prefix is 8 characters long. atol then skips the blanks after it and stops at the unit,
    // so a line ending in "5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.compare(0, 8, "RssAnon:") == 0)
            return std::atol(line.c_str() + 8);
    // No such line was found, for instance because the process has ended. A caller that subtracts
    // two readings should make sure that the first one is positive.
    return -1;
}

/// Runs qvserver with `args` to its end: the exit status and its output.
struct ServerRun {
    int status = -1;
    std::string out, err;
};
// Forks, sends the child's output to files, runs the program and waits for its end. With
// killAfterMs 0 it waits without limit, which suits only command lines that end by themselves.
// With a positive value a server that is still running then gets SIGTERM, so its orderly shutdown
// can be tested too.
ServerRun runServer(const std::vector<std::string>& args, int killAfterMs = 0)
{
    ServerRun result;
    const std::string program = std::string(std::getenv("QV_TEST_BINARY_DIR")) + "/bin/qvserver";
    TempDir files;
    // Files instead of pipes: nobody reads while the child runs, and a full pipe would block it
    // for good.
    const std::string outFile = files.path() + "/out", errFile = files.path() + "/err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(outFile.c_str(), "w", stdout);
        std::freopen(errFile.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int st = 0;
    // Polls every 10 ms, so 3000 allows 300 rounds. When the child ends early, this waitpid
    // collects it and fills st. The two later calls then find no child, return -1 and leave st
    // alone, so no signal goes to a process id that is no longer ours and the exit status
    // survives.
    for (int i = 0; killAfterMs && i < killAfterMs / 10 && ::waitpid(pid, &st, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (killAfterMs && ::waitpid(pid, &st, WNOHANG) == 0)
        ::kill(pid, SIGTERM);
    ::waitpid(pid, &st, 0);
    // A child ended by a signal gives -1, not an exit code. An expected status of 0 after SIGTERM
    // therefore proves that the server caught the signal and left by itself. 127 means that the
    // program could not be run.
    result.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream o(outFile), e(errFile);
    // Reading up to a NUL character takes in the whole file, line ends included, as text output
    // contains none.
    std::getline(o, result.out, '\0');
    std::getline(e, result.err, '\0');
    return result;
}

class Hardening : public ::testing::Test {
protected:
    // Starts the server with the extra options and creates the database shop over admin's
    // connection. The URI can be built only after the start, because port 0 lets the system choose
    // the port. Tests that need a login or a prepared data folder call server.start() themselves.
    bool start(const std::vector<std::string>& extra = {})
    {
        if (!server.start(dir.path(), 0, extra))
            return false;
        uri = server.uri("shop", "dbfile=t");
        return createDatabase(admin, uri) == 0;
    }
    /// The table t of shop: `reclen`-byte records, key 0 a 4-byte id.
    short createTable(std::uint16_t reclen)
    {
        Spec spec(reclen);
        spec.key({{1, 4, 0x0002, 1}});
        return enginetest::createFile(callEntry(), uri, spec, 0, admin.bytes);
    }
    // Runs after tests that have already stopped admin or the server as well, so the result is
    // ignored.
    void TearDown() override { plain(admin, OP_STOP); }

    // Declared before the server on purpose: members are destroyed in reverse order, so the folder
    // outlives the process object that works in it.
    TempDir dir;
    ServerProcess server;
    ClientId admin{9};
    std::string uri;
};

}  // namespace

TEST_F(Hardening, RepliesCarryOnlyWhatTheEngineWrote)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(0, createTable(RECLEN));
    // Server memory is filled with a pattern first: a login with a known
    // password, records and requests full of it on other connections and on
    // the hostile one itself.
    Raw other(server.port(), "pattern-user", SECRET);
    ASSERT_EQ(0, other.helloStatus);
    Raw raw(server.port());
    ASSERT_EQ(0, raw.helloStatus);
    const std::vector<unsigned char> filler(65536, PATTERN);
    for (Raw* r : {&other, &raw}) {
        // The begin carries 64 KiB of filler into the server's buffers and the abort does it
        // again, while also closing the transaction so that none stays open during the checks
        // below.
        EXPECT_EQ(0, r->call(OP_BEGIN, 0, 65536, filler));
        EXPECT_EQ(0, r->call(OP_ABORT, 0, 65536, filler));
    }
    {
        ClientId writer{3};
        ASSERT_EQ(0, connection(writer, server.uri("shop"), CONNECT_NEW));
        Table t(callEntry(), &writer);
        ASSERT_EQ(0, t.open(uri));
        std::vector<unsigned char> rec(RECLEN, PATTERN);
        for (std::int32_t id = 1; id <= 50; ++id) {
            // The id overwrites the first four filler bytes and makes the 50 keys distinct. The
            // rest of each record stays filler, so stored rows can give a leak away too.
            std::memcpy(rec.data(), &id, 4);
            ASSERT_EQ(0, t.insert(rec));
        }
        plain(writer, OP_STOP);
    }

    // Every operation code with a zeroed position block, no data sent and
    // 64 KiB of room: none answers with bytes it did not write.
    for (unsigned op = 0; op < 100; ++op) {
        // These two act on the connection itself, and the loop needs the same login for each
        // remaining code.
        if (op == OP_STOP || op == OP_CONNECTION)
            continue;
        // call() stores the block that the last reply brought back, so without this an operation
        // would start from the state of the one before it.
        std::memset(raw.posblk, 0, sizeof raw.posblk);
        const short st = raw.call(static_cast<unsigned short>(op), 0, 65536, {}, std::string(), 255);
        // Statuses from 3800 up are taken as a broken link. Once the link is gone the later codes
        // would not be tested at all, hence an assertion that ends the test.
        ASSERT_LT(st, 3800) << "op " << op << ": the link must stay";
        EXPECT_FALSE(containsPattern(raw.data)) << "op " << op << " status " << st;
        EXPECT_FALSE(containsPattern(raw.keyBack)) << "op " << op;
        // Only 0 and 22 may come with data. After any other status even harmless bytes are an
        // error, because the operation produced no result.
        if (st != 0 && st != 22) {
            EXPECT_TRUE(raw.data.empty()) << "op " << op << " status " << st << " answered "
                                          << raw.data.size() << " bytes";
        }
    }
    static const struct {
        unsigned short op;
        std::uint32_t room;
        const char* what;
    } cases[] = {
        {33, 65536, "step first on a zeroed block"},
        {OP_BEGIN, 1000, "begin"},
        {OP_END, 1000, "end without a transaction"},
        {OP_GET_POSITION, 4096, "get position on a zeroed block"},
    };
    for (const auto& c : cases) {
        std::memset(raw.posblk, 0, sizeof raw.posblk);
        raw.call(c.op, 0, c.room, {});
        EXPECT_TRUE(raw.data.empty()) << c.what << ": " << raw.data.size() << " bytes back";
        EXPECT_FALSE(raw.hasData && !raw.data.empty()) << c.what;
    }
    plain(admin, OP_STOP);
}

TEST_F(Hardening, ACreateNamesAPageSizeTheFormatKnows)
{
    ASSERT_TRUE(start());
    // A page size of 0, 256, 1000 or 32768 must give status 25, while 512, 4096 and 16384 must
    // pass with the same 32-byte record. The failures therefore come from the page size and not
    // from the record or the key.
    static const struct {
        std::uint16_t recordLength, pageSize;
        short status;
    } cases[] = {
        {65535, 0, 25}, {32, 0, 25}, {32, 1000, 25}, {32, 256, 25}, {32, 32768, 25},
        {32, 512, 0}, {32, 4096, 0}, {32, 16384, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        Spec spec(c.recordLength, 0, c.pageSize);
        spec.key({{1, 4, 0x0002, 1}});
        // A new table name for each case, p0 to p7, so that a file created by one case cannot
        // change the status of the next.
        const std::string name = server.uri("shop", "dbfile=p" + std::to_string(n++));
        EXPECT_EQ(c.status, enginetest::createFile(callEntry(), name, spec, 0, admin.bytes))
            << c.recordLength << " bytes, page " << c.pageSize;
    }
}

TEST_F(Hardening, ARefusedCreateIsLoggedWithoutThePassword)
{
    ASSERT_TRUE(start());
    // A link to nowhere where the database folder would go: the folder
    // cannot be made (as in a data folder the server may not write).
    ASSERT_EQ(0, ::symlink("/nonexistent/folder", (dir.path() + "/data/blocked").c_str()));
    EXPECT_EQ(25, createDatabase(admin, server.uri("blocked", "dbfile=t&pwd=" + SECRET)));
    const std::string log = server.errors();
    EXPECT_NE(std::string::npos, log.find("ERROR conn=")) << log;
    EXPECT_NE(std::string::npos, log.find("create of database \"blocked\", table \"t\" refused with status 25"))
        << log;
    EXPECT_EQ(std::string::npos, log.find(SECRET));
}

TEST_F(Hardening, AWriteStoresOnlyTheBytesSent)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(0, createTable(200));
    Raw raw(server.port());
    ASSERT_EQ(0, raw.helloStatus);
    // Its own buffers hold the pattern before the short write.
    ASSERT_EQ(0, raw.call(OP_BEGIN, 0, 4096, std::vector<unsigned char>(4096, PATTERN)));
    ASSERT_EQ(0, raw.call(OP_ABORT, 0, 4096, std::vector<unsigned char>(4096, PATTERN)));
    std::string key = uri;
    // The terminator is pushed explicitly because call() sends key.size() bytes, and size() does
    // not count the implicit one of std::string.
    key.push_back('\0');
    ASSERT_EQ(0, raw.call(OP_OPEN, 0, 2, {0, 0}, key));
    const std::vector<unsigned char> id = {77, 0, 0, 0};
    // Declares a 200-byte record but sends only the four bytes of id 77. The server has to fill
    // the other 196 itself, and its buffers held the pattern just before.
    ASSERT_EQ(0, raw.call(OP_INSERT, 0, 200, id, std::string(4, '\0')));
    EXPECT_LE(raw.data.size(), id.size()) << "the reply echoes no more than was sent";

    ClientId reader{4};
    // The record is read back over a second connection, so the check sees what the table holds and
    // not what the writing connection still has in its buffers.
    ASSERT_EQ(0, connection(reader, server.uri("shop"), CONNECT_NEW));
    Table t(callEntry(), &reader);
    ASSERT_EQ(0, t.open(uri));
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, idKey(77)));
    const std::vector<unsigned char> rec = t.record();
    ASSERT_EQ(200u, rec.size());
    EXPECT_EQ(std::vector<unsigned char>(196, 0), std::vector<unsigned char>(rec.begin() + 4, rec.end()))
        << "bytes not sent are stored as zeros";
    t.close();
    plain(reader, OP_STOP);
}

TEST_F(Hardening, FramesAreNotAllocatedBeforeTheirBytesArrive)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(0, createTable(RECLEN));
    const long before = rssKib(server.pid());
    ASSERT_GT(before, 0);
    unsigned char header[QORP_HEADER_SIZE];
    // One header is built and sent on all the connections. It announces the largest permitted
    // body, and no byte of that body follows.
    putHeader(header, QORP_FRAME_CALL, static_cast<std::uint32_t>(QORP_MAX_BODY));
    std::vector<std::unique_ptr<Raw>> halfSent;
    for (int i = 0; i < 400; ++i) {
        halfSent.emplace_back(new Raw(server.port()));
        ASSERT_EQ(0, halfSent.back()->helloStatus) << i;
        ASSERT_EQ(0, sendAll(halfSent.back()->link, header, sizeof header, 3000));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long during = rssKib(server.pid());
    // 200 MiB over 400 connections leaves 512 KiB for each, stacks and buffers included. Reserving
    // the announced size at once would show up here.
    EXPECT_LT(during - before, 200 * 1024) << "KiB taken by 400 announced maximal frames";
    // A normal client is served meanwhile.
    ClientId id{5};
    ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT_NEW));
    Table t(callEntry(), &id);
    ASSERT_EQ(0, t.open(uri));
    EXPECT_EQ(0, t.insert(person(1)));
    t.close();
    plain(id, OP_STOP);

    // A login frame is no larger than a login.
    Socket s;
    ASSERT_EQ(0, connectTo("127.0.0.1", server.port(), 3000, s));
    putHeader(header, QORP_FRAME_HELLO, 16u << 20);
    ASSERT_EQ(0, sendAll(s, header, sizeof header, 3000));
    unsigned char byte;
    EXPECT_EQ(3801, recvAll(s, &byte, 1, 5000)) << "a 16 MiB login header ends the connection";
}

TEST_F(Hardening, TimeoutsEndSilentConnections)
{
    // The idle timeout is well above the other two, so the time a connection lasts tells which
    // limit ended it. A half-sent frame must go after about 1 s, and the bound of 3.5 s below lies
    // under the 4 s of the idle limit.
    ASSERT_TRUE(start({"--login-timeout", "1", "--idle-timeout", "4", "--frame-timeout", "1"}));
    Socket silent;
    ASSERT_EQ(0, connectTo("127.0.0.1", server.port(), 3000, silent));
    unsigned char byte;
    EXPECT_EQ(3801, recvAll(silent, &byte, 1, 8000)) << "no login within the login timeout";

    Raw idle(server.port());
    ASSERT_EQ(0, idle.helloStatus);
    EXPECT_EQ(0, idle.call(OP_BEGIN, 0, 0, {}));
    EXPECT_TRUE(idle.closedWithin(10000)) << "idle past the idle timeout";

    Raw half(server.port());
    ASSERT_EQ(0, half.helloStatus);
    unsigned char header[QORP_HEADER_SIZE];
    putHeader(header, QORP_FRAME_CALL, 500);
    ASSERT_EQ(0, sendAll(half.link, header, sizeof header, 3000));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(half.closedWithin(8000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3500))
        << "a half-sent frame ends before the idle timeout";
    // A busy connection is not idle.
    Raw busy(server.port());
    // Ten calls with pauses of 500 ms last about 5 s, longer than the 4 s idle timeout. They all
    // succeed only if each call starts the idle time anew.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(0, busy.call(OP_VERSION, 0, 15, {})) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

TEST_F(Hardening, ConnectionsBeyondTheLimitAreRefused)
{
    ASSERT_TRUE(start({"--max-connections", "3"}));
    // Admin's own connection would take one of the three places. The pause after it gives the
    // server time to notice the end.
    plain(admin, OP_STOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 3; ++i) {
        held.emplace_back(new Raw(server.port()));
        ASSERT_EQ(0, held.back()->helloStatus) << i;
    }
    Raw refused(server.port());
    // The refusal is a readable login reply with its own status, followed by the close, so a
    // client can tell a full server from a dead one.
    EXPECT_EQ(3106, refused.helloStatus);
    EXPECT_TRUE(refused.closedWithin(3000));
    held.pop_back();
    bool served = false;
    // The server learns of the closed link a little later, so the login is repeated, up to 50
    // times with 50 ms between tries. Each failed attempt is destroyed before the next and takes
    // no place itself.
    for (int i = 0; i < 50 && !served; ++i) {
        Raw again(server.port());
        served = again.helloStatus == 0;
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(served) << "a freed place is taken again";
    EXPECT_NE(std::string::npos, server.errors().find("--max-connections"));
}

TEST_F(Hardening, OutOfDescriptorsTheServerBacksOffAndNamesNoMissingFile)
{
    // Has to come before the start, and must leave enough descriptors for the two tables and the
    // two logins that follow. The 80 connections further down then exceed it.
    server.setFileLimit(64);
    ASSERT_TRUE(start());
    ASSERT_EQ(0, createTable(RECLEN));
    {
        Spec spec(RECLEN);
        spec.key({{1, 4, 0x0002, 1}});
        ASSERT_EQ(0, enginetest::createFile(callEntry(), server.uri("shop", "dbfile=u"), spec, 0, admin.bytes));
    }
    Raw user(server.port());
    ASSERT_EQ(0, user.helloStatus);
    Raw early(server.port());
    ASSERT_EQ(0, early.helloStatus);
    {
        std::string t = uri;
        t.push_back('\0');
        ASSERT_EQ(0, early.call(OP_OPEN, 0, 2, {0, 0}, t));
    }
    // The sockets are kept so that they stay open. Connecting can succeed even when the server is
    // out of descriptors, since the kernel completes connections that wait in the listen queue,
    // and these keep the accept loop under pressure.
    std::vector<std::unique_ptr<Socket>> hogs;
    for (int i = 0; i < 80; ++i) {
        std::unique_ptr<Socket> s(new Socket);
        if (connectTo("127.0.0.1", server.port(), 1000, *s) == 0)
            hogs.push_back(std::move(s));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto cpuTicks = [&]() {
        std::ifstream in("/proc/" + std::to_string(server.pid()) + "/stat");
        std::string text;
        std::getline(in, text);
        // The program name in parentheses may itself contain blanks or parentheses, so counting
        // starts after the last one. Index 0 is then field 3, the state, and indexes 11 and 12 are
        // fields 14 and 15, the user and system time.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string f;
        long ticks = 0;
        for (int i = 0; i < 13 && fields >> f; ++i)
            if (i >= 11)
                ticks += std::atol(f.c_str());
        return ticks;
    };
    const long t0 = cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // At the usual 100 ticks a second, 30 ticks are under a third of one processor. A loop
    // retrying a failing accept without a pause would use close to 100.
    EXPECT_LT(cpuTicks() - t0, 30) << "CPU ticks in a second at the descriptor limit: no busy loop";
    std::string key = uri;
    key.push_back('\0');
    const short st = user.call(OP_OPEN, 0, 2, {0, 0}, key);
    EXPECT_NE(12, st) << "the table exists";
    EXPECT_EQ(2, st);
    // The same with the connection's own files open already.
    const std::string other = server.uri("shop", "dbfile=u");
    key = other;
    key.push_back('\0');
    // Starts a second open without the block of table t, which this connection still has open.
    std::memset(early.posblk, 0, sizeof early.posblk);
    EXPECT_EQ(2, early.call(OP_OPEN, 0, 2, {0, 0}, key)) << "descriptors ran out, not the table";
    hogs.clear();
    const std::string log = server.errors();
    const std::size_t first = log.find("cannot accept");
    EXPECT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, log.find("cannot accept", first + 1)) << "logged once";
}

TEST_F(Hardening, LockWaitersAreServedAndAStopEndsThemAtOnce)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(0, createTable(RECLEN));
    plain(admin, OP_STOP);
    // Many connections in short transactions on one table: none gives up.
    const int WORKERS = 40, EACH = 5;
    std::atomic<int> committed{0}, failed{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < WORKERS; ++w) {
        threads.emplace_back([&, w] {
            // Ids 20 to 59, clear of admin's 9 and of the 60 to 62 used further down.
            ClientId id{static_cast<unsigned char>(w + 20)};
            if (connection(id, server.uri("shop"), CONNECT_NEW)) {
                ++failed;
                return;
            }
            Table t(callEntry(), &id);
            if (t.open(uri)) {
                ++failed;
                return;
            }
            for (int i = 0; i < EACH; ++i) {
                short st = plain(id, OP_BEGIN);
                // Each worker has its own range of keys: worker 0 writes 1 to 5, worker 39 writes
                // 3901 to 3905. No insert can fail on a duplicate, so a failure points to the
                // locking.
                if (!st)
                    st = t.insert(person(w * 100 + i + 1));
                if (!st)
                    st = plain(id, OP_END);
                else
                    plain(id, OP_ABORT);
                (st ? failed : committed)++;
            }
            t.close();
            plain(id, OP_STOP);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(WORKERS * EACH, committed.load());
    EXPECT_EQ(0, failed.load());

    // A waiter on a lock held by an open transaction: SIGTERM ends the
    // server at once and the transaction is rolled back.
    ClientId holder{60}, waiter{61};
    ASSERT_EQ(0, connection(holder, server.uri("shop"), CONNECT_NEW));
    ASSERT_EQ(0, connection(waiter, server.uri("shop"), CONNECT_NEW));
    Table th(callEntry(), &holder), tw(callEntry(), &waiter);
    ASSERT_EQ(0, th.open(uri));
    ASSERT_EQ(0, tw.open(uri));
    ASSERT_EQ(0, plain(holder, OP_BEGIN));
    ASSERT_EQ(0, th.insert(person(9999)));
    ASSERT_EQ(0, plain(waiter, OP_BEGIN));
    std::atomic<short> waited{-1};
    // The insert runs in its own thread because it blocks until the server ends it. The pause
    // after it lets it reach the lock before the clock starts.
    std::thread blocked([&] { waited = tw.insert(person(9998)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    server.stop();
    const auto took = std::chrono::steady_clock::now() - t0;
    blocked.join();
    EXPECT_LT(took, std::chrono::seconds(3)) << "the lock wait timeout is 50 s";
    EXPECT_NE(0, waited.load());
    EXPECT_NE(std::string::npos, server.errors().find("shut down"));
    ASSERT_TRUE(server.start(dir.path()));
    ClientId after{62};
    // The restarted server may listen on another port, so the old URI is of no use.
    uri = server.uri("shop", "dbfile=t");
    ASSERT_EQ(0, connection(after, server.uri("shop"), CONNECT_NEW));
    Table ta(callEntry(), &after);
    ASSERT_EQ(0, ta.open(uri));
    EXPECT_EQ(4, ta.seek(OP_GET_EQUAL, 0, idKey(9999))) << "the open transaction was rolled back";
    ta.close();
    plain(after, OP_STOP);
}

TEST_F(Hardening, LeftoversGoAtStartAndHangupsDoNotEndTheServer)
{
    const std::string data = dir.path() + "/data";
    ASSERT_EQ(0, ::mkdir(data.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((data + "/shop").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((data + "/.qvwork").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((data + "/.qvwork/qvsnapshot-AbC123").c_str(), 0700));
    // One leftover for each place the server has to clear: a snapshot folder, the work folder
    // itself, a database folder and the top of the data folder.
    const std::vector<std::string> leftovers = {data + "/.qvwork/qvsnapshot-AbC123/0", data + "/.qvwork/etilqs_x",
                                                data + "/shop/.qvengine-1-2-3.db-mj4F2A",
                                                data + "/.qvengine-4-5-6.db"};
    // The temporary stream is closed at the end of the statement, so the files are complete before
    // the server starts.
    for (const std::string& f : leftovers)
        std::ofstream(f) << "left";
    ASSERT_TRUE(server.start(dir.path()));
    for (const std::string& f : leftovers)
        EXPECT_FALSE(std::ifstream(f).good()) << f;
    EXPECT_FALSE(std::ifstream(data + "/.qvwork/qvsnapshot-AbC123").good());

    ::kill(server.pid(), SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Raw still(server.port());
    EXPECT_EQ(0, still.helloStatus) << "SIGHUP leaves the server running";
}

TEST_F(Hardening, OneServerPerDataFolder)
{
    ASSERT_TRUE(start());
    // Port 0 rules out a clash of ports, so only the shared data folder can stop the second
    // server. Should it start all the same, SIGTERM ends it after 3 s and the status check fails
    // instead of the test hanging.
    const ServerRun second = runServer({"--data", dir.path() + "/data", "--port", "0"}, 3000);
    EXPECT_EQ(1, second.status);
    EXPECT_NE(std::string::npos, second.err.find("another qvserver")) << second.err;
}

TEST_F(Hardening, LoginsAndFilesAreGuarded)
{
    {
        // The inner block closes the stream, so the password is on disk before the server reads
        // the file.
        std::ofstream pw(dir.path() + "/password");
        pw << SECRET << "\n";
    }
    ::chmod((dir.path() + "/password").c_str(), 0600);
    ASSERT_TRUE(server.start(dir.path(), 0, {"--user", "alice", "--password-file", dir.path() + "/password"}));
    ClientId alice{10};
    const std::string base = "qorp://alice@127.0.0.1:" + std::to_string(server.port()) + "/shop";
    ASSERT_EQ(0, connection(alice, base + "?pwd=" + SECRET, CONNECT_NEW));
    unsigned char pb[128] = {};
    std::string key = base + "?dbfile=t&pwd=" + SECRET;
    unsigned int len = 0;
    ASSERT_EQ(0, callEntry()(OP_CREATE, pb, nullptr, &len, &key[0], static_cast<unsigned short>(key.size()), -125,
                             alice.bytes));
    Spec spec(RECLEN);
    spec.key({{1, 4, 0x0002, 1}});
    ASSERT_EQ(0, enginetest::createFile(callEntry(), key, spec, 0, alice.bytes));
    {
        // A URI naming another user on alice's connection does not act as
        // alice.
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        Table t(callEntry(), &alice);
        // The same client id is used for both opens, so the refusal depends on the user named in
        // the URI and not on the login that the connection already has.
        EXPECT_EQ(-22, t.open("qorp://bob@" + host + "/shop?dbfile=t&pwd=x"));
        EXPECT_EQ(0, t.open("qorp://alice@" + host + "/shop?dbfile=t&pwd=" + SECRET));
        EXPECT_EQ(0, t.close());
    }
    struct stat st;
    ASSERT_EQ(0, ::stat((dir.path() + "/data/shop").c_str(), &st));
    // The mask 077 keeps the bits of group and others: mode 0700 leaves 0, while 0755 would leave
    // 055.
    EXPECT_EQ(0u, st.st_mode & 077) << "the database folder is the server's user's only";
    ASSERT_EQ(0, ::stat((dir.path() + "/data/shop/t").c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 077) << "the table file is the server's user's only";
    plain(alice, OP_STOP);

    for (int i = 0; i < 3; ++i) {
        Raw wrong(server.port(), "alice", "guess" + std::to_string(i));
        EXPECT_EQ(-22, wrong.helloStatus);
    }
    // The right password must still work straight after three wrong ones, so the burst does not
    // lock the user out.
    Raw right(server.port(), "alice", SECRET);
    EXPECT_EQ(0, right.helloStatus);
    const std::string log = server.errors();
    const std::size_t first = log.find("refused");
    ASSERT_NE(std::string::npos, first);
    // The search begins behind the first "refused", so the text before that word in the same line
    // does not count. Another login line for any of the three attempts would be found.
    EXPECT_EQ(std::string::npos, log.find("login of user", first + 1)) << "one line for the burst";
    EXPECT_EQ(std::string::npos, log.find("guess")) << "no password in the log";
    EXPECT_EQ(std::string::npos, log.find(SECRET));
}

TEST_F(Hardening, UnsafeStartsAreRefused)
{
    const std::string data = dir.path() + "/data";
    static const struct {
        std::vector<std::string> args;
        const char* expect;
        const char* what;
    } cases[] = {
        {{"--user", "alice"}, "--password-file", "a user without a password file"},
        {{"--bind", "192.0.2.1"}, "not a loopback", "a non-loopback address without a login"},
        {{"--bind", "0.0.0.0"}, "not a loopback", "every address without a login"},
        {{"--bind", "192.0.2.1", "--allow-remote-without-login"}, "cannot listen", "the explicit option passes"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data", data, "--port", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ServerRun r = runServer(args, 3000);
        // A server that wrongly started would be ended by SIGTERM and leave with 0, so this check
        // catches it too.
        EXPECT_NE(0, r.status) << c.what;
        EXPECT_NE(std::string::npos, r.err.find(c.expect)) << c.what << ": " << r.err;
    }
}

TEST_F(Hardening, TheCommandLineFollowsTheUsualConventions)
{
    const ServerRun help = runServer({"--help"});
    EXPECT_EQ(0, help.status);
    for (const char* option : {"--data", "--port", "--bind", "--user", "--password-file", "--lock-wait-timeout",
                               "--server-type", "--max-connections", "--login-timeout", "--idle-timeout",
                               "--frame-timeout", "--allow-remote-without-login", "--help", "--version"})
        EXPECT_NE(std::string::npos, help.out.find(option)) << option;
    EXPECT_NE(std::string::npos, help.out.find("default 1000"));
    const ServerRun version = runServer({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.out.find("qvserver "));
    // A faulty command line ends with 2, apart from the 1 of a server whose data folder is already
    // in use.
    EXPECT_EQ(2, runServer({"--data"}).status);
    EXPECT_EQ(2, runServer({"--no-such-option"}).status);

    // Uses both ways of giving a value, with an equals sign and as a separate argument. The server
    // runs for 1.5 s and then gets SIGTERM, so its log holds the start as well as the shutdown.
    const ServerRun started = runServer({"--data=" + dir.path() + "/data", "--port=0", "--bind", "localhost"}, 1500);
    EXPECT_EQ(0, started.status) << started.err;
    EXPECT_NE(std::string::npos, started.out.find("data folder " + dir.path() + "/data listening on localhost:"))
        << started.out;
    // A line is a UTC time with milliseconds, a level, the connection number, the peer and a text.
    // regex_match has to cover the whole line, so stray output in any other form on the error
    // stream fails the test.
    const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (INFO|WARN|ERROR) conn=\d+ peer=\S+ .+$)");
    std::istringstream lines(started.err);
    std::string l;
    int n = 0;
    while (std::getline(lines, l)) {
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        ++n;
    }
    EXPECT_GE(n, 2) << "start and shutdown lines";
    EXPECT_NE(std::string::npos, started.err.find("shut down"));
}

TEST_F(Hardening, MemoryGoesBackWhenConnectionsClose)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
#endif
#endif
    // The C library keeps the stacks of ended threads for reuse; they are no
    // heap, so the server under test keeps none.
    setenv("GLIBC_TUNABLES", "glibc.pthread.stack_cache_size=0", 1);
    // The server inherits the variable when it is started. The result is kept and asserted only
    // after unsetenv, since a failing assertion returns at once and would leave the setting to
    // later tests.
    const bool started = start();
    unsetenv("GLIBC_TUNABLES");
    ASSERT_TRUE(started);
    ASSERT_EQ(0, createTable(RECLEN));
    {
        Table t(callEntry(), &admin);
        ASSERT_EQ(0, t.open(uri));
        for (std::int32_t id = 1; id <= 100; ++id)
            ASSERT_EQ(0, t.insert(person(id, std::string(20, 'm'))));
        t.close();
    }
    // One connection's worth first, so that what a first connection sets up
    // for good is in the baseline.
    auto readAll = [&](unsigned char n) {
        ClientId id{n};
        if (connection(id, server.uri("shop"), CONNECT_NEW))
            return false;
        Table t(callEntry(), &id);
        bool ok = t.open(uri) == 0 && t.call(OP_GET_FIRST, 0) == 0;
        for (int i = 1; ok && i < 100; ++i)
            ok = t.call(OP_GET_NEXT, 0) == 0;
        t.close();
        plain(id, OP_STOP);
        return ok;
    };
    // Runs 100 such readers at once and returns how many succeeded. All threads are joined before
    // the return, as they refer to the local counter.
    auto burst = [&] {
        std::vector<std::thread> threads;
        std::atomic<int> done{0};
        for (int c = 0; c < 100; ++c)
            threads.emplace_back([&, c] { done += readAll(static_cast<unsigned char>(c + 1)) ? 1 : 0; });
        for (auto& t : threads)
            t.join();
        return done.load();
    };
    // A first burst sets up what the allocator keeps for good (its arenas
    // at their size); what a second one leaves behind is what is lost.
    ASSERT_TRUE(readAll(200));
    ASSERT_EQ(100, burst());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = rssKib(server.pid());
    ASSERT_EQ(100, burst());
    long after = 0;
    // Waits up to 5 s and stops as soon as the growth is under 10 MiB, about 102 KiB for each of
    // the 100 connections. A slow machine gets its time, and a real loss still fails the check
    // after the loop.
    for (int i = 0; i < 50; ++i) {  // the connections' threads end just after their links
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = rssKib(server.pid());
        if (after - before < 10 * 1024)
            break;
    }
    EXPECT_LT(after - before, 10 * 1024) << "KiB kept after 100 connections closed (from " << before << ")";
}
