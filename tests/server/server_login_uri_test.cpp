// User names and passwords with characters that have a meaning in a URI log
// in when written percent-encoded; written raw, the URI is refused instead
// of being read as other parts.  Through the call library and through the
// class library against a real server.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "remoteSupport.h"
#include "tests/support/handles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qvtest;

namespace {

// The two statuses keep the cases apart: 3103 means the URI itself was turned down, -22 means it
// was read and the login failed.
const short REFUSED = 3103;
const short LOGIN_FAILED = -22;

class LoginUri : public ::testing::Test
{
protected:
    TempDir dir;
    ServerProcess server;

    void SetUp() override
    {
        // The password holds &, @, /, %, a space and ?. The line end is not part of it, since the
        // URIs that log in send nothing after the question mark.
        std::ofstream(dir.path() + "/password") << "p&w@d/%x ?\n";
        ASSERT_TRUE(server.start(dir.path(), 0, {"--user", "al@ce", "--password-file", dir.path() + "/password"}));
    }
    std::string withHost(std::string uri) const
    {
        // The port is known only once the server runs, so the URIs carry HOST until here. A URI
        // without HOST would make replace throw, because find then gives npos.
        uri.replace(uri.find("HOST"), 4, "127.0.0.1:" + std::to_string(server.port()));
        return uri;
    }
};

TEST_F(LoginUri, EncodedCharactersLogInRawOnesAreRefused)
{
    // %61 is a plain a, so %61l%40ce is al@ce too; that row also shows that / and a space may
    // stand raw in the password. The row with -22 is well formed but lacks the last two
    // characters. %x, %2 and %4 are incomplete escapes.
    static const struct {
        const char* uri;
        short status;
    } cases[] = {
        {"qorp://al%40ce@HOST/db?pwd=p%26w%40d%2F%25x%20%3F", 0},
        {"qorp://al%40ce@HOST/db?dbfile=t&pwd=p%26w%40d%2f%25x%20%3f", 0},
        {"qorp://%61l%40ce@HOST/db?pwd=p%26w%40d/%25x %3F", 0},
        {"qorp://al%40ce@HOST/db?pwd=p%26w%40d%2F%25x", LOGIN_FAILED},
        {"qorp://al%40ce@HOST/db?pwd=p%26w%40d%2F%x%20%3F", REFUSED},
        {"qorp://al%40ce@HOST/db?pwd=p&w@d/%25x%20%3F", REFUSED},
        {"qorp://al@ce@HOST/db?pwd=p%26w%40d%2F%25x%20%3F", REFUSED},
        {"qorp://al/ce@HOST/db?pwd=p%26w%40d%2F%25x%20%3F", REFUSED},
        {"qorp://al?ce@HOST/db?pwd=p%26w%40d%2F%25x%20%3F", REFUSED},
        {"qorp://al%40ce@HOST/db?pwd=%2", REFUSED},
        {"qorp://al%4@HOST/db?pwd=x", REFUSED},
    };
    for (const auto& c : cases) {
        ClientId id;
        EXPECT_EQ(c.status, connection(id, withHost(c.uri), 3)) << c.uri;
        EXPECT_EQ(c.status == 0, connectionOf(id.bytes) != 0) << c.uri;
        connection(id, "", 1);
    }
    server.stop();
    EXPECT_EQ(std::string::npos, server.errors().find("p&w")) << "no password in any message";
}

TEST_F(LoginUri, ClassLibraryConnectsWithAnEncodedPassword)
{
    using hvn::db::protocol::qorp::client::nsdatabase;
    handlePtr db(new nsdatabase());
    EXPECT_TRUE(db->connect(withHost("qorp://al%40ce@HOST/db?pwd=p%26w%40d%2F%25x%20%3F").c_str()))
        << db->stat();
    db->disconnect();
    // The same handle is used again after its disconnect; connect gives just true or false, so the
    // reason is read from stat().
    EXPECT_FALSE(db->connect(withHost("qorp://al%40ce@HOST/db?pwd=p&w@d/%25x%20%3F").c_str()));
    EXPECT_EQ(REFUSED, db->stat());
}

}  // namespace
