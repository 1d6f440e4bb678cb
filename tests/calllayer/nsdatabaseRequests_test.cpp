// Database-level requests over scripted entries: exactly what each sends and
// how its reply is taken.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/support/handles.h"
#include "tests/support/scriptedEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using qvtest::handlePtr;
using qvtest::script;

namespace {

// Sends database-level requests through scripted entries and compares the recorded calls with what
// should go out. A test pushes a reply, makes a request, then looks at the recorded operation,
// key, data and lengths as well as at the status and buffers the caller gets back. The log and the
// queued replies are shared by all handles, so tests clear them before the request they want to
// look at. The last test checks the URI helper directly, without a handle.
std::string withZero(const std::string& s)
{
    return s + std::string(1, '\0');
}

// Installs the scripted entries before making the handle, which binds its entry during
// construction. The clearing afterwards keeps calls made by the constructor out of the counts.
class DatabaseRequests : public ::testing::Test
{
protected:
    handlePtr db;
    void SetUp() override
    {
        script::install();
        db.reset(new nsdatabase());
        script::clear();
    }
    // The expectation does not stop a test, so at(0) is used: with no recorded call it throws
    // instead of reading past the end.
    const qvtest::recordedCall& onlyCall()
    {
        EXPECT_EQ(1u, script::calls().size());
        return script::calls().at(0);
    }
};

}  // namespace

TEST_F(DatabaseRequests, TableRequestsSendNamesAsDataAndKey)
{
    static const unsigned char spec[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const struct
    {
        const char* what;
        std::function<void(nsdatabase&)> request;
        qvtest::entryKind entry;
        // All these requests go out as OP_CREATE, and the key number tells them apart: -1 creates
        // here, -128 drops, -126 swaps and -127 renames.
        char keynum;
        std::string data;
        unsigned datalen;
        // Only the drop sends its name with the closing zero, 7 bytes for "t1.dat"; the other keys
        // end at their last character.
        std::string key;
    } cases[] = {
        {"create", [](nsdatabase& d) { d.createTable((fileSpec*)spec, 16, "t1.dat", -1); },
         qvtest::ENGINE_ENTRY, -1, std::string((const char*)spec, 16), 16, "t1.dat"},
        {"drop", [](nsdatabase& d) { d.dropTable("t1.dat"); }, qvtest::ENGINE_ENTRY, -128, "", 0,
         withZero("t1.dat")},
        {"swap", [](nsdatabase& d) { d.swapTablename("a.dat", "bb.dat"); }, qvtest::ENGINE_ENTRY,
         -126, "a.dat", 5, "bb.dat"},
        {"rename", [](nsdatabase& d) { d.rename("old.dat", "newer.dat"); },
         qvtest::ENGINE_ENTRY, -127, "old.dat", 7, "newer.dat"},
        {"rename on the server",
         [](nsdatabase& d) { d.rename("qorp://h/db/a", "qorp://h/db/b2"); },
         qvtest::CALL_LIBRARY_ENTRY, -127, "qorp://h/db/a", 13, "qorp://h/db/b2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a new handle, because a qorp URI moves a handle to the call library and
        // later cases would inherit that.
        handlePtr h(new nsdatabase());
        script::clear();
        // An error reply shows that the entry's status reaches the caller unchanged and that the
        // request is not tried again.
        script::push(STATUS_TABLE_EXISTS_ERROR);
        c.request(*h);
        EXPECT_EQ(STATUS_TABLE_EXISTS_ERROR, h->stat());
        ASSERT_EQ(1u, script::calls().size());
        const qvtest::recordedCall& call = script::calls()[0];
        EXPECT_EQ(c.entry, call.entry);
        EXPECT_EQ(OP_CREATE, call.op);
        EXPECT_EQ(std::vector<unsigned char>(128, 0), call.posblk);
        EXPECT_EQ(c.keynum, call.keynum);
        EXPECT_EQ(c.datalen, call.datalen);
        EXPECT_EQ(c.data, call.dataText());
        EXPECT_EQ(c.key, call.key);
        EXPECT_EQ(c.key.size(), call.keylen);
        EXPECT_EQ(std::vector<unsigned char>(h->clientID(), h->clientID() + 16),
                  std::vector<unsigned char>(call.cid.begin(), call.cid.end()));
    }
}

TEST_F(DatabaseRequests, KeyLengthIsNotCutAt256)
{
    std::string uri = "/data/" + std::string(294, 'n');  // 300 characters
    db->dropTable(uri.c_str());
    // 300 characters and the zero make 301; a length kept in one byte would arrive as 45.
    EXPECT_EQ(301, onlyCall().keylen);
    EXPECT_EQ(withZero(uri), onlyCall().key);
}

TEST_F(DatabaseRequests, ReadDatabaseDirectory)
{
    // Builds a reply that writes its text into the key area, which is where this request expects
    // the directory.
    auto directory = [](const char* text) {
        qvtest::reply r;
        r.action = [text](qvtest::recordedCall&, void*, void*, unsigned*, void* key, unsigned char*) {
            std::strcpy(static_cast<char*>(key), text);
        };
        return r;
    };
    char out[64];
    script::push(directory("/data/dir"));
    db->readDatabaseDirectory(out, sizeof(out));
    EXPECT_STREQ("/data/dir", out);
    const qvtest::recordedCall& c = onlyCall();
    EXPECT_EQ(OP_DIRECTORY, c.op);
    EXPECT_EQ(nullptr, c.posblkPtr);
    EXPECT_EQ(nullptr, c.dataPtr);
    EXPECT_EQ(128, c.keylen);
    EXPECT_EQ(std::string(128, '\0'), c.key);
    EXPECT_EQ(0, c.keynum);

    script::push(directory("/data/dir"));
    db->readDatabaseDirectory(out, 5);
    // The size counts the closing zero, so 5 bytes leave room for four characters.
    EXPECT_STREQ("/dat", out);

    // Not cut inside a character: "ab" and a 3-byte character.
    script::push(directory("ab\xE3\x81\x82"));
    // Three bytes remain beside the zero: "ab" takes two, and the third would hold just the first
    // byte of the next character, so that character is left out whole.
    db->readDatabaseDirectory(out, 4);
    EXPECT_STREQ("ab", out);

    // A size of 0 writes nothing.
    std::memset(out, 'x', sizeof(out));
    script::push(directory("/data/dir"));
    // Starting one byte into the array lets the loop notice a write just before the given address
    // as well as at it.
    db->readDatabaseDirectory(out + 1, 0);
    for (char ch : out)
        EXPECT_EQ('x', ch);

    // A reply filling the whole area stays terminated.
    std::string full(128, 'd');
    script::push(directory(full.c_str()));
    char big[200];
    db->readDatabaseDirectory(big, 200);
    // The target has room to spare, so all 128 characters must arrive; a greater length would mean
    // that the zero is missing.
    EXPECT_EQ(128u, std::strlen(big));
}

TEST_F(DatabaseRequests, VersionRepliesOf10And15Bytes)
{
    const std::vector<unsigned char> ten = {1, 0, 2, 0, 'N', 8, 0, 3, 0, 'M'};
    std::vector<unsigned char> fifteen = ten;
    fifteen.insert(fifteen.end(), {4, 0, 5, 0, 'P'});
    static const struct
    {
        const char* uri;
        bool fifteen;
        // What the third record must hold afterwards, which depends on the URI as well as on the
        // reply.
        unsigned short major2, minor2;
        char type2;
    } cases[] = {
        {"", true, 0, 0, 0},                     // a local engine has no plug-in
        {"/tmp", false, 0, 0, 0},
        {"btrv://host/db", false, 8, 3, 'F'},    // the engine's numbers as a plug-in
        {"qorp://host/db", true, 4, 5, 'P'},
        {"\\\\server\\share", false, 8, 3, 'F'},  // a network path
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri);
        db->setUri(c.uri);
        script::clear();
        script::push(qvtest::reply::withData(c.fifteen ? fifteen : ten));
        btrVersions v;
        // The fill pattern proves that zeros in the third record are written by the request and
        // not left over from before.
        std::memset(&v, 0x55, sizeof(v));
        db->getBtrVersion(&v, nullptr);
        EXPECT_EQ(0, db->stat());
        EXPECT_EQ(1, int(v.versions[0].majorVersion));
        EXPECT_EQ(8, int(v.versions[1].majorVersion));
        // With an empty URI the reply's 4.5 'P' is dropped and the record zeroed; with btrv or a
        // network path the second record's 8.3 is repeated here under type 'F'.
        EXPECT_EQ(c.major2, int(v.versions[2].majorVersion));
        EXPECT_EQ(c.minor2, int(v.versions[2].minorVersion));
        EXPECT_EQ(c.type2, int(v.versions[2].type));
        const qvtest::recordedCall& call = onlyCall();
        EXPECT_EQ(OP_VERSION, call.op);
        // The full 20 bytes are offered whatever length the reply turns out to have.
        EXPECT_EQ(20u, call.datalen);
        EXPECT_EQ(std::vector<unsigned char>(128, 0), call.posblk);
        EXPECT_EQ(0, call.keylen);
    }

    unsigned char posblk[128];
    std::memset(posblk, 7, sizeof(posblk));
    script::clear();
    btrVersions v = {};
    db->getBtrVersion(&v, posblk);
    // A block given by the caller is passed on by address, while null led to a zeroed block in the
    // cases above.
    EXPECT_EQ(static_cast<void*>(posblk), onlyCall().posblkPtr);
}

TEST_F(DatabaseRequests, CreateViewSqlOnlyOnTheCallLibrary)
{
    char out[256] = "untouched";
    unsigned int len = sizeof(out);
    // The buffer's address comes back even when the request is refused, so success has to be read
    // from stat.
    EXPECT_EQ(out, db->getCreateViewSql("v1", out, &len));
    EXPECT_EQ(STATUS_NOSUPPORT_OP, db->stat());
    EXPECT_STREQ("untouched", out);
    EXPECT_TRUE(script::calls().empty());

    ASSERT_TRUE(db->setUseQuorvella());
    db->setUri("qorp://host/db?dbfile=schema&pwd=x");
    script::push(qvtest::reply::withText(withZero("CREATE VIEW v1 AS SELECT 1")));
    len = sizeof(out);
    db->getCreateViewSql("v1", out, &len);
    EXPECT_EQ(0, db->stat());
    EXPECT_STREQ("CREATE VIEW v1 AS SELECT 1", out);
    // The returned length includes the zero: 26 characters and one more.
    EXPECT_EQ(27u, len);
    const qvtest::recordedCall& c = onlyCall();
    EXPECT_EQ(OP_SERVER_SQL, c.op);
    EXPECT_EQ(nullptr, c.posblkPtr);
    EXPECT_EQ(-2, c.keynum);
    EXPECT_EQ(256u, c.datalen);
    // The view name takes the place of the old dbfile value, and the rest of the query, pwd
    // included, is not sent.
    EXPECT_EQ(withZero("qorp://host/db?dbfile=v1"), c.key);

    script::clear();
    script::push(STATUS_TABLE_NOTOPEN);
    len = sizeof(out);
    db->getCreateViewSql("v2", out, &len);
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, db->stat());
    // After a failure the buffer is emptied, so the text of the previous view cannot be taken for
    // this one's.
    EXPECT_STREQ("", out);

    // A text that fills the buffer without its zero is not handed out unterminated.
    script::clear();
    script::push(qvtest::reply::withText(std::string(sizeof(out), 'x')));
    len = sizeof(out);
    db->getCreateViewSql("v3", out, &len);
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, db->stat());
    EXPECT_STREQ("", out);

    // A key beyond its 268-byte area is refused without a call.
    script::clear();
    // The part up to "dbfile=" takes 22 characters, so this name makes a key of 282.
    std::string name(260, 'v');
    len = sizeof(out);
    db->getCreateViewSql(name.c_str(), out, &len);
    EXPECT_EQ(STATUS_KEYBUFFERTOOSMALL, db->stat());
    EXPECT_TRUE(script::calls().empty());
}

TEST(UriWithoutQuery, Forms)
{
    static const struct
    {
        const char* uri;
        // A qorp or btrv URI needs a database name after the host; without one, or for a plain
        // path or null, the result is empty.
        const char* expected;
    } cases[] = {
        {"qorp://host", ""},
        {"qorp://host/", ""},
        {"qorp://host/db", "qorp://host/db"},
        {"qorp://host/db?dbfile=s.dat&pwd=x", "qorp://host/db"},
        {"qorp://user@host/db?dbfile=s", "qorp://user@host/db"},
        {"btrv://host/db/", "btrv://host/db/"},
        {"/data/db", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
    {
        // The starting text shows that an empty result is really written to the buffer.
        char buf[260] = "garbage";
        EXPECT_STREQ(c.expected, uriWithoutQuery(c.uri, buf)) << (c.uri ? c.uri : "NULL");
    }
    // Longer than the area before its query: empty, never cut.
    std::string longUri = "qorp://host/" + std::string(300, 'd') + "?dbfile=x";
    // The part before the query has 312 characters, more than these 260 bytes can take.
    char buf[260];
    EXPECT_STREQ("", uriWithoutQuery(longUri.c_str(), buf));
}
