// Connections of the call library to a real server: network statuses from
// real socket states, the login check, and the connection requests of
// operation 78 that the library serves itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "engine/wire/netio.h"
#include "remoteSupport.h"

using namespace qvtest;

namespace {

struct PosBlock {
    unsigned char bytes[128] = {};
};

/// A request that needs a connection and no table: get first on a zeroed
/// block reaches the server and comes back with the core's status.
short anyRequest(ClientId& id)
{
    PosBlock pb;
    char data[16];
    char key[16];
    unsigned int len = sizeof data;
    return callEntry()(OP_GET_FIRST, pb.bytes, data, &len, key, sizeof key, 0, id.bytes);
}

bool isNetworkStatus(short st)
{
    return st >= 3103 && st <= 3899;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start(dir.path(), 0, {"--lock-wait-timeout", "1"})); }

    TempDir dir;
    ServerProcess server;
};

}  // namespace

TEST_F(NetTest, ConnectWritesConnectionNumberAndServerSettings)
{
    ClientId a(1), b(2);
    ASSERT_EQ(0, connection(a, server.uri("db"), 0));
    ASSERT_EQ(0, connection(b, server.uri("db"), 3));
    EXPECT_NE(0u, connectionOf(a.bytes));
    EXPECT_NE(connectionOf(a.bytes), connectionOf(b.bytes));
    EXPECT_EQ(3, a.bytes[4] | (a.bytes[5] << 8));  // serializable
    EXPECT_EQ(1, a.bytes[6] | (a.bytes[7] << 8));  // the server's lock-wait seconds
    EXPECT_EQ('G', a.bytes[12]);                    // bytes 12..15 stay the caller's
    EXPECT_EQ(1, a.bytes[14]);

    // Connecting again to the same server keeps the connection.
    const unsigned first = connectionOf(a.bytes);
    ASSERT_EQ(0, connection(a, server.uri("db"), 0));
    EXPECT_EQ(first, connectionOf(a.bytes));
    EXPECT_FALSE(isNetworkStatus(anyRequest(a)));

    // Associate: the second identifier takes the first one's connection.
    ClientId c(1);
    std::string key(reinterpret_cast<char*>(a.bytes), 16);
    ASSERT_EQ(0, callEntry()(OP_CONNECTION, nullptr, nullptr, nullptr, &key[0], 16, 6, c.bytes));
    EXPECT_EQ(0, std::memcmp(a.bytes, c.bytes, 12));
    EXPECT_FALSE(isNetworkStatus(anyRequest(c)));

    ASSERT_EQ(0, connection(a, "", 1));
    EXPECT_EQ(0u, connectionOf(a.bytes));
    EXPECT_EQ(3110, anyRequest(a));
    // The associate still holds the link.
    EXPECT_FALSE(isNetworkStatus(anyRequest(c)));
    ASSERT_EQ(0, connection(c, "", 1));
    ASSERT_EQ(0, connection(b, "", 1));
}

TEST_F(NetTest, StatusesFromSocketStates)
{
    ClientId id;
    EXPECT_EQ(3110, anyRequest(id)) << "no connection yet";
    EXPECT_EQ(3103, connection(id, "qorp://no-such-host.invalid/db", 0));
    EXPECT_EQ(3103, connection(id, "qorp://127.0.0.1:99999/db", 0)) << "a port that cannot be";

    // A port where nobody listens: refused.
    unsigned short freePort = 0;
    {
        hvn::engine::wire::Socket s;
        ASSERT_EQ(0, hvn::engine::wire::listenOn("127.0.0.1", 0, s, freePort));
    }
    EXPECT_EQ(3106, connection(id, "qorp://127.0.0.1:" + std::to_string(freePort) + "/db", 0));
    EXPECT_EQ(0u, connectionOf(id.bytes));

    // A request larger than a frame may carry is refused before it is sent
    // (3802, which is not reconnectable), and the link stays usable.
    ASSERT_EQ(0, connection(id, server.uri("db"), 0));
    std::vector<char> big(hvn::db::layout::QORP_MAX_DATA + 1);
    unsigned int len = static_cast<unsigned int>(big.size());
    PosBlock pb;
    char key[8] = {};
    EXPECT_EQ(3802, callEntry()(OP_INSERT, pb.bytes, big.data(), &len, key, sizeof key, 0, id.bytes));
    EXPECT_FALSE(isNetworkStatus(anyRequest(id)));

    // The server goes away: the request in flight learns it (3801), the
    // next ones are not connected (3110) until a reconnect.
    server.kill9();
    EXPECT_EQ(3801, anyRequest(id));
    EXPECT_EQ(3110, anyRequest(id));
    EXPECT_EQ(3106, connection(id, server.uri("db"), 4));
}

TEST(NetTimeout, ServerThatNeverAnswersTimesOut)
{
    // A listener that accepts and then says nothing.
    hvn::engine::wire::Socket listener;
    unsigned short port = 0;
    ASSERT_EQ(0, hvn::engine::wire::listenOn("127.0.0.1", 0, listener, port));
    std::thread acceptor([&] {
        hvn::engine::wire::Socket peer;
        hvn::engine::wire::acceptFrom(listener, peer, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    });
    ClientId id;
    EXPECT_EQ(3800, connection(id, "qorp://127.0.0.1:" + std::to_string(port) + "/db", 0));
    acceptor.join();
}

TEST(NetLogin, UserAndPasswordAreChecked)
{
    TempDir dir;
    const std::string secret = "s3cr3t-Pw";
    {
        std::ofstream pw(dir.path() + "/password");
        pw << secret << "\n";
    }
    ServerProcess server;
    ASSERT_TRUE(server.start(dir.path(), 0, {"--user", "alice", "--password-file", dir.path() + "/password"}));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());

    static const struct {
        const char* uri;
        short status;
    } cases[] = {
        {"qorp://alice@HOST/db?dbfile=t&pwd=s3cr3t-Pw", 0},
        {"qorp://alice@HOST/db?pwd=s3cr3t-Pw", 0},
        {"qorp://alice@HOST/db?pwd=s3cr3t-pw", -22},
        {"qorp://alice@HOST/db?pwd=s3cr3t-Pw2", -22},
        {"qorp://alice@HOST/db", -22},
        {"qorp://bob@HOST/db?pwd=s3cr3t-Pw", -22},
        {"qorp://HOST/db?pwd=s3cr3t-Pw", -22},
        {"qorp://bob\nqvserver: forged line@HOST/db?pwd=x", -22},
    };
    for (const auto& c : cases) {
        std::string uri = c.uri;
        uri.replace(uri.find("HOST"), 4, host);
        ClientId id;
        EXPECT_EQ(c.status, connection(id, uri, 3)) << c.uri;
        EXPECT_EQ(c.status == 0, connectionOf(id.bytes) != 0) << c.uri;
        connection(id, "", 1);
    }
    server.stop();
    const std::string log = server.errors();
    // The failures of one address are one burst: its first is logged.
    EXPECT_NE(std::string::npos, log.find("login of user \"alice\" refused")) << "a refused login is logged";
    EXPECT_EQ(std::string::npos, log.find("s3cr3t")) << "no password in any message";
    EXPECT_EQ(std::string::npos, log.find("\nqvserver: forged")) << "a user name writes no line of its own";
}
