// The URI parts the database object reads, and the URI as a status text
// shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/protocol/qorp/client/databaseUri.h"
#include "db/protocol/qorp/client/nstable.h"

using namespace hvn::db::protocol::qorp::client;

// Checks the functions that take a URI apart, without a server. A part that is absent or does not
// fit comes back as an empty text, not as null. The forms that fill a caller's buffer are tested
// beside those that return a string and have no such limit. Further tests cover the URI as shown
// in messages, without its password, and the file path a local engine URI stands for.
TEST(DatabaseUri, PartsOfEveryForm)
{
    // The schema name loses only its last extension, so "a.b.c" gives "a.b". A dot in first place
    // starts no extension, and ".hidden" stays whole. The order of dbfile and pwd does not matter.
    const struct {
        const char* uri;
        const char* database;
        const char* schema;
        const char* password;
    } cases[] = {
        {"qorp://127.0.0.1/shop?dbfile=quorvella_schema", "shop", "quorvella_schema", ""},
        {"qorp://ann@127.0.0.1:8610/shop/?dbfile=schema.bdf&pwd=s3cret", "shop", "schema", "s3cret"},
        {"qorp://127.0.0.1/shop?pwd=x&dbfile=a.b.c", "shop", "a.b", "x"},
        {"qorp://127.0.0.1/shop?dbfile=.hidden", "shop", ".hidden", ""},
        {"qorp://127.0.0.1/shop", "shop", "", ""},
        {"qorp://127.0.0.1/", "", "", ""},
        {"qorp://127.0.0.1", "", "", ""},
        {"qorp://127.0.0.1?dbfile=t", "", "t", ""},
        {"btrv://host/data?dbfile=schema.ddf", "data", "schema", ""},
        {"/var/data/shop/schema.bdf", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        char buf[260];
        EXPECT_STREQ(c.database, databaseNameFromUri(c.uri, buf, sizeof buf));
        EXPECT_STREQ(c.schema, schemaTableFromUri(c.uri, buf, sizeof buf));
        // passwordFromUri is not told the buffer's size, so the caller must supply the full 260
        // bytes.
        EXPECT_STREQ(c.password, passwordFromUri(c.uri, buf));
    }
    char buf[8] = "x";
    EXPECT_STREQ("", databaseNameFromUri(nullptr, buf, sizeof buf));
}

TEST(DatabaseUri, APartLongerThanItsBufferIsNeverCut)
{
    // Cut to 128 bytes "shop..." would name another database.
    const std::string longName(128, 'd');
    // The 128 characters of the name need 129 bytes with the closing null, one more than small
    // has. The 127 characters tried at the end just fit.
    const std::string uri = "qorp://127.0.0.1/" + longName + "?dbfile=" + std::string(200, 't') + "&pwd=" +
                            std::string(300, 'p');
    char small[128];
    EXPECT_STREQ("", databaseNameFromUri(uri.c_str(), small, sizeof small));
    EXPECT_EQ(longName, databaseNameOf(uri.c_str()));
    EXPECT_STREQ("", schemaTableFromUri(uri.c_str(), small, sizeof small));
    char big[260];
    EXPECT_EQ(std::string(200, 't'), schemaTableFromUri(uri.c_str(), big, sizeof big));
    EXPECT_STREQ("", passwordFromUri(uri.c_str(), big)) << "300 bytes do not fit 260";
    EXPECT_EQ(std::string(300, 'p'), passwordOf(uri.c_str()));
    const std::string fits = "qorp://h/" + std::string(127, 'd');
    EXPECT_EQ(std::string(127, 'd'), databaseNameFromUri(fits.c_str(), small, sizeof small));
}

TEST(DatabaseUri, PasswordsAreNeverShown)
{
    // The text is cut where the password parameter begins, in any letter case, and what follows is
    // lost too: "?Pwd=secret&dbfile=t" also loses its dbfile, and "&x=1" is dropped.
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"qorp://h/shop?dbfile=t&pwd=secret", "qorp://h/shop?dbfile=t"},
        {"qorp://h/shop?dbfile=t&PWD=secret", "qorp://h/shop?dbfile=t"},
        {"qorp://h/shop?Pwd=secret&dbfile=t", "qorp://h/shop"},
        {"qorp://h/shop?dbfile=t&pWd=secret&x=1", "qorp://h/shop?dbfile=t"},
        {"qorp://h/shop?dbfile=t", "qorp://h/shop?dbfile=t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, uriForDisplay(c.uri)) << c.uri;
        char text[1024] = {};
        nstable::qorpErr(nullptr, 12, c.uri, text);
        EXPECT_EQ(nullptr, std::strstr(text, "secret")) << text;
        EXPECT_NE(nullptr, std::strstr(text, c.shown)) << text;
    }
}

TEST(DatabaseUri, ALocalEngineUriIsReadAsAPath)
{
    const struct {
        const char* uri;
        const char* path;
    } cases[] = {
        {"btrv://localhost/var/data?dbfile=shop.bdf", "/var/data/shop.bdf"},
        {"btrv://ann@127.0.0.1/var/data/?dbfile=shop.bdf&pwd=secret", "/var/data/shop.bdf"},
        {"btrv:///var/data?pwd=x&dbfile=FILE.DDF", "/var/data/FILE.DDF"},
        {"btrv://localhost:3351/var?dbfile=data\\sub\\users.dat", "/var/data/sub/users.dat"},
        {"btrv://localhost/var/data?dbfile=\\users.dat", "/var/data/users.dat"},
        {"btrv://[::1]//var/data?dbfile=", "/var/data"},
        {"btrv://localhost/var/data", "/var/data"},
        {"btrv://localhost", "/"},
        {"btrv://db.example.net/var/data?dbfile=shop.bdf", ""},
        {"btrv://ann@10.0.0.5/var/data?dbfile=shop.bdf", ""},
        {"btrv://[::1]:3351/var?dbfile=shop.bdf", "/var/shop.bdf"},
        {"btrv://[::1]x/var?dbfile=shop.bdf", ""},
        {"btrv://[::1/var?dbfile=shop.bdf", ""},
        {"/var/data/shop.bdf", "/var/data/shop.bdf"},
        {"qorp://127.0.0.1/shop?dbfile=t", "qorp://127.0.0.1/shop?dbfile=t"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, localPathOfUri(c.uri)) << c.uri;
    EXPECT_EQ("", localPathOfUri(nullptr));
}
