// URI and path functions of the table handle.

#include "db/protocol/qorp/client/nstable.h"
#include "rtl/platform/paths.h"

#include <gtest/gtest.h>

#include <string>

using hvn::db::protocol::qorp::client::nstable;

// Checks the static URI and path functions of nstable without a database handle, mostly by running
// lists of inputs and expected texts through a caller's buffer.
TEST(TableUri, DirectoryOfUrisAndPaths)
{
    // The user part goes, and a URI without dbfile still ends in "?dbfile=". For btrv a backslash
    // after dbfile= separates a directory, so "sub\schema.dat" leaves "sub".
    static const struct
    {
        const char* uri;
        const char* dir;
    } cases[] = {
        {"qorp://user@host/db?dbfile=schema&pwd=secret", "qorp://host/db?dbfile="},
        {"qorp://host/db?dbfile=quorvella_schema", "qorp://host/db?dbfile="},
        {"qorp://host/db?pwd=secret", "qorp://host/db?dbfile="},
        {"qorp://host/db", "qorp://host/db?dbfile="},
        {"btrv://host/db?dbfile=schema.dat", "btrv://host/db?dbfile="},
        {"btrv://host/db?dbfile=sub\\schema.dat", "btrv://host/db?dbfile=sub"},
        {"btrv://me@host/db", "btrv://host/db?dbfile="},
        {"qorp://host/db?dbfile=a&x=@b", "qorp://host/db?dbfile=a&x="},
        {"/data/db/table.dat", "/data/db"},
        {"/table.dat", "/"},
    };
    for (const auto& c : cases)
    {
        char buf[260];
        EXPECT_STREQ(c.dir, nstable::getDirURI(c.uri, buf)) << c.uri;
    }
    // A relative path is made absolute first.
    char buf[260];
    // Worked out at run time, because the result depends on the directory the test runs in.
    std::string expected = hvn::rtl::platform::absolutePath("sub");
    EXPECT_EQ(expected, nstable::getDirURI("sub/t.dat", buf));
}

TEST(TableUri, FileNamePart)
{
    static const struct
    {
        const char* uri;
        const char* name;
    } cases[] = {
        {"qorp://host/db?dbfile=t1", "t1"},
        {"btrv://host/db?dbfile=sub\\t2.dat", "t2.dat"},
        {"/data/db/t3.dat", "t3.dat"},
        {"t4.dat", "t4.dat"},
        {"/data/db/", ""},
        {"qorp://host/db?dbfile=", ""},
        {"qorp://host/db/t5", "qorp://host/db/t5"},
    };
    for (const auto& c : cases)
    {
        // The buffer starts non-empty, so an expected empty name, as for "/data/db/", must really
        // be written and cannot be a leftover zero.
        char buf[260] = "garbage";
        EXPECT_STREQ(c.name, nstable::getFileName(c.uri, buf)) << c.uri;
    }
}

TEST(TableUri, ExistsFile)
{
    EXPECT_TRUE(nstable::existsFile("/tmp"));
    EXPECT_FALSE(nstable::existsFile("/no/such/qv/file.dat"));
    EXPECT_FALSE(nstable::existsFile(""));
    EXPECT_FALSE(nstable::existsFile(nullptr));
}
