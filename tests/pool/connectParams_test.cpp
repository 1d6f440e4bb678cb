// Connection parameters: the URI composed from parts, the schema kind read
// from a ready URI, and the texts refused because they would name another
// database than the one asked for.

#include <gtest/gtest.h>

#include "db/protocol/qorp/client/connectParams.h"

#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// Marks an absent argument, which the tables keep apart from an empty text.
const char* const NUL = nullptr;

// The first six fields follow the order of the constructor's arguments, and the last two are the
// expected results. An empty uri means that the parts were refused.
struct partsCase
{
    const char* protocol;
    const char* host;
    const char* dbname;
    const char* schema;
    const char* user;
    const char* pwd;
    const char* uri;
    short type;
};

TEST(ConnectParams, UriFromParts)
{
    const std::string longName(250, 'x');
    const std::string longSchema = longName + "file";
    // Type 1 appears only with btrv, for the schema names "file" and "FILE" or an ending of .ddf
    // or .DDF; the mixed "File" gets .zdf and type 0. "quorvella_schema" takes no extension. An
    // empty user drops the password as well, while a user without a password still yields an empty
    // "pwd=".
    const partsCase cases[] = {
        {"qorp", "host1", "db1", "quorvella_schema", NUL, NUL, "qorp://host1/db1?dbfile=quorvella_schema", 0},
        {"qorp", "host1", "db1", "myschema", NUL, NUL, "qorp://host1/db1?dbfile=myschema.zdf", 0},
        {"qorp", "host1", "db1", "FILE", NUL, NUL, "qorp://host1/db1?dbfile=FILE.zdf", 0},
        {"qorp", "host1", "db1", "", NUL, NUL, "qorp://host1/db1?", 0},
        {"qorp", "host1", "db1", NUL, NUL, NUL, "qorp://host1/db1?", 0},
        {"btrv", "host1", "db1", "file", NUL, NUL, "btrv://host1/db1?dbfile=file.ddf", 1},
        {"btrv", "host1", "db1", "FILE", NUL, NUL, "btrv://host1/db1?dbfile=FILE.ddf", 1},
        {"btrv", "host1", "db1", "x.ddf", NUL, NUL, "btrv://host1/db1?dbfile=x.ddf", 1},
        {"btrv", "host1", "db1", "file.DDF", NUL, NUL, "btrv://host1/db1?dbfile=file.DDF", 1},
        {"btrv", "host1", "db1", "File", NUL, NUL, "btrv://host1/db1?dbfile=File.zdf", 0},
        {"btrv", "host1", "db1", "quorvella_schema", NUL, NUL, "btrv://host1/db1?dbfile=quorvella_schema", 0},
        {"btrv", "host1", "db1", "", NUL, NUL, "btrv://host1/db1?", 0},
        // user name and password
        {"qorp", "h", "d", "s", "root", "secret", "qorp://root@h/d?dbfile=s.zdf&pwd=secret", 0},
        {"qorp", "h", "d", "s", "root", NUL, "qorp://root@h/d?dbfile=s.zdf&pwd=", 0},
        {"qorp", "h", "d", "s", "", "secret", "qorp://h/d?dbfile=s.zdf", 0},
        // parts that would move the host, the path or the query
        {"qorp", "h", "d", "s", "ro@ot", "x", "", 0},
        {"qorp", "h", "d", "s", "root", "a@b", "", 0},
        {"qorp", "h", "d", "s", "root", "a/b", "", 0},
        {"qorp", "h", "d", "s", "root", "a?b", "", 0},
        {"qorp", "h", "d", "s", "root", "a&dbfile=x", "", 0},
        {"btrv", "h", "d", "file", "ro/ot", "x", "", 0},
        // missing parts
        {NUL, "h", "d", "s", NUL, NUL, "", 0},
        {"qorp", NUL, "d", "s", NUL, NUL, "", 0},
        {"qorp", "h", NUL, "s", NUL, NUL, "", 0},
        // texts that do not fit
        {"qorp", "h", longName.c_str(), "s", NUL, NUL, "", 0},
        {"btrv", "h", "d", longSchema.c_str(), NUL, NUL, "", 0},
    };
    for (const partsCase& c : cases) {
        connectParams p(c.protocol, c.host, c.dbname, c.schema, c.user, c.pwd);
        // Null parts are replaced before they reach std::string, which cannot be built from a null
        // pointer.
        const std::string row = std::string(c.protocol ? c.protocol : "(null)") + " " +
                                (c.schema ? c.schema : "(null)") + " " + (c.user ? c.user : "");
        EXPECT_STREQ(c.uri, p.uri()) << row;
        EXPECT_EQ(c.type, p.type()) << row;
        EXPECT_EQ(QV_OPEN_READONLY, p.mode()) << row;
    }
}

TEST(ConnectParams, UriFormReadsTheDictionaryEnding)
{
    // These sit on either side of the length limit: 259 characters are kept whole, and 260 leave
    // an empty URI instead of a shortened one that could name something else.
    const std::string exact(259, 'a');
    const std::string over(260, 'a');
    // The ending counts in any case, but only at the very end, so a trailing slash gives type 0.
    // The text must also be longer than five characters: "x.ddf" has five and gives 0, "ab.ddf"
    // has six and gives 1.
    const struct
    {
        const char* uri;
        const char* kept;
        short type;
    } cases[] = {
        {"btrv:///c:/data/test.DDF", "btrv:///c:/data/test.DDF", 1},
        {"btrv:///c:/data/test.ddf", "btrv:///c:/data/test.ddf", 1},
        {"btrv:///c:/data/test.Ddf", "btrv:///c:/data/test.Ddf", 1},
        {"x.ddf", "x.ddf", 0},
        {"ab.ddf", "ab.ddf", 1},
        {"qorp://h/d?dbfile=s.zdf", "qorp://h/d?dbfile=s.zdf", 0},
        {"btrv:///c:/data/test.ddf/", "btrv:///c:/data/test.ddf/", 0},
        {"", "", 0},
        {exact.c_str(), exact.c_str(), 0},
        {over.c_str(), "", 0},
        {NUL, "", 0},
    };
    for (const auto& c : cases) {
        connectParams p(c.uri);
        // Cuts the label to 40 characters so that the long rows do not flood a failure message.
        EXPECT_STREQ(c.kept, p.uri()) << (c.uri ? std::string(c.uri).substr(0, 40) : "(null)");
        EXPECT_EQ(c.type, p.type()) << p.uri();
        EXPECT_EQ(QV_OPEN_READONLY, p.mode());
    }
}

TEST(ConnectParams, SetTypeRewritesTheExtension)
{
    // Any three-letter extension of a schema at the end is replaced, so "s.abc" becomes "s.ddf". A
    // text without one, or as short as ".ab", stays as it is. A password at the end is protected
    // whatever the case of its key, but one placed before dbfile does not prevent the change.
    const struct
    {
        const char* uri;
        short from;
        short to;
        const char* after;
    } cases[] = {
        {"btrv://h/d?dbfile=s.zdf", 0, 1, "btrv://h/d?dbfile=s.ddf"},
        {"btrv://h/d?dbfile=s.ddf", 1, 0, "btrv://h/d?dbfile=s.zdf"},
        {"btrv://h/d?dbfile=s.ddf", 1, 1, "btrv://h/d?dbfile=s.ddf"},
        {"btrv://h/d?dbfile=s.zdf", 0, 0, "btrv://h/d?dbfile=s.zdf"},
        {"qorp://h/d?", 0, 1, "qorp://h/d?"},
        {"btrv://h/d?dbfile=s.abc", 0, 1, "btrv://h/d?dbfile=s.ddf"},
        {".ab", 0, 1, ".ab"},
        {"", 0, 1, ""},
        // the ending is the password's, not the schema's
        {"qorp://u@h/d?dbfile=s.zdf&pwd=se.cre", 0, 1, "qorp://u@h/d?dbfile=s.zdf&pwd=se.cre"},
        {"qorp://u@h/d?dbfile=s&PWD=x.zdf", 0, 1, "qorp://u@h/d?dbfile=s&PWD=x.zdf"},
        {"qorp://u@h/d?pwd=x&dbfile=s.zdf", 0, 1, "qorp://u@h/d?pwd=x&dbfile=s.ddf"},
    };
    for (const auto& c : cases) {
        connectParams p(c.uri);
        // The constructor has already taken a type from the ending, so this steps in only when a
        // row wants another start. The assertion after it makes sure the text is still the row's
        // own.
        if (p.type() != c.from)
            p.setType(c.from);
        ASSERT_STREQ(c.uri, p.uri());
        p.setType(c.to);
        EXPECT_STREQ(c.after, p.uri()) << c.uri << " to " << c.to;
        // The type follows the request even in rows where the text could not be rewritten.
        EXPECT_EQ(c.to, p.type()) << c.uri;
    }
}

// The cast to char drops the higher bits before setMode sees the value: 254 is 0xFE and reads back
// as -2, 0x1FF becomes 0xFF and reads back as -1. The negative values expected here rely on char
// being signed.
TEST(ConnectParams, SetModeKeepsTheLowEightBits)
{
    connectParams p("qorp://h/d?");
    EXPECT_EQ(QV_OPEN_READONLY, p.mode());
    const struct
    {
        long given;
        char stored;
    } cases[] = {{254, -2}, {0, 0}, {-1, -1}, {0x1FF, -1}, {-4, -4}, {128, -128}};
    for (const auto& c : cases) {
        p.setMode(static_cast<char>(c.given));
        EXPECT_EQ(c.stored, p.mode()) << c.given;
    }
    EXPECT_STREQ("qorp://h/d?", p.uri());
}

// The mode is set before the copy and must be carried over; the type of a is changed after it and
// must not show in b.
TEST(ConnectParams, CopiesAreWhole)
{
    connectParams a("qorp", "h", "d", "s", "u", "p");
    a.setMode(QV_OPEN_NORMAL);
    connectParams b = a;
    a.setType(1);
    EXPECT_STREQ("qorp://u@h/d?dbfile=s.zdf&pwd=p", b.uri());
    EXPECT_EQ(QV_OPEN_NORMAL, b.mode());
    EXPECT_EQ(0, b.type());
}

}  // namespace
