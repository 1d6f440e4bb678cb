// The database object on a server started by the test: schema-less open,
// definitions and default images the server sends, tables from SQL text and
// their CREATE texts, the schema table the server builds, the drop of a
// database, and the requests of a whole database.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/table.h"
#include "engine/server/openMode.h"
#include "tests/server/definitionSupport.h"
#include "tests/server/serverProcess.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Drives the client database object against a real server process, so a check covers the URI, the
// request and the server's answer together. The fixture starts the server on a temporary folder,
// creates the database "shop" and leaves its handle unopened, because the tests differ in how they
// open it. Tests that need a table make it from the SQL text here, whose two DEFAULT values are
// later read back through the client. The null mode is static and so shared by all handles; it is
// set before a handle opens, since open already refuses one of its values.
const char* const ITEMS = "CREATE TABLE items (id INT NOT NULL, name VARCHAR(20) NOT NULL DEFAULT 'none', "
                          "qty SMALLINT NULL DEFAULT 5, PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4";

class DatabaseOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        database::setCompatibleMode(database::CMP_MODE_MYSQL_NULL);
        ASSERT_TRUE(server.start(dir.path()));
        db = database::create();
        ASSERT_NE(nullptr, db);
        db->create(server.uri("shop").c_str());
        ASSERT_EQ(0, db->stat());
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp skips the test body but still runs TearDown, so db can be null
        // here. The handle is released while the server member still exists.
        if (db)
            db->release();
        // Tests change this static mode and a failed ASSERT can end them early, so it is put back
        // here and not left to the test.
        database::setCompatibleMode(database::CMP_MODE_MYSQL_NULL);
    }

    /// The definition the server keeps for a table (operation 98, key 0).
    std::vector<unsigned char> serverImage(const std::string& table)
    {
        std::vector<unsigned char> out(65536);
        std::string key = server.uri("shop", "dbfile=" + table);
        unsigned int len = static_cast<unsigned int>(out.size());
        // len carries the buffer size in and the image length out, which is why out is shrunk to
        // it afterwards. The key length counts the closing null. A status other than 0 is returned
        // as an empty vector.
        if (db->btrvFunc()(98, nullptr, out.data(), &len, &key[0], static_cast<unsigned short>(key.size() + 1), 0,
                           db->clientID()))
            return {};
        out.resize(len);
        return out;
    }

    // Members are destroyed in reverse order, so the server object goes before the folder it was
    // started on. Keep dir declared first.
    TempDir dir;
    ServerProcess server;
    database* db = nullptr;
};

}  // namespace

TEST_F(DatabaseOnServer, SchemaLessTablesTakeTheServersDefinition)
{
    ASSERT_TRUE(db->open(server.uri("shop").c_str())) << db->stat();
    EXPECT_TRUE(db->schemaLess());
    EXPECT_TRUE(db->autoSchemaUseNullkey());
    ASSERT_TRUE(db->createTable(ITEMS)) << db->stat();
    EXPECT_FALSE(db->createTable(ITEMS));
    EXPECT_EQ(59, db->stat());
    // The text holds two statements and is refused with 26064. The open of items further down also
    // shows that the DROP in it did not take effect.
    EXPECT_FALSE(db->execSql("CREATE TABLE t (a INT); DROP TABLE items"));
    EXPECT_EQ(26064, db->stat());

    table* items = db->openTable("items");
    ASSERT_NE(nullptr, items) << db->stat();
    ASSERT_EQ(1, db->dbDef()->tableCount()) << "the definition sent became an entry";
    tabledef* def = db->dbDef()->tableDefs(1);
    ASSERT_NE(nullptr, def);
    // The definition is copied as raw bytes, with its own size() as the length, so that it can be
    // compared with the image fetched directly from the server.
    std::vector<unsigned char> mine(reinterpret_cast<unsigned char*>(def),
                                    reinterpret_cast<unsigned char*>(def) + def->size());
    expectSameDefinition(serverImage("items"), mine);
    ushort_qv n = 0;
    // n receives the length of the default image, which must cover one whole record.
    const unsigned char* image = db->dbDef()->defaultImage(1, n);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(def->recordlen(), n);
    items->clearBuffer();
    EXPECT_STREQ("none", items->getFVstr("name")) << "the defaults of its fields";
    EXPECT_EQ(5, items->getFVint("qty"));
    // Only id is set. The name stored with the row is the default that clearBuffer put in the
    // buffer, and the second handle reads it back as "none".
    items->setFV("id", 1);
    items->insert();
    EXPECT_EQ(0, items->stat());
    items->release();

    table* again = db->openTable("items");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, db->dbDef()->tableCount()) << "a second open finds the entry";
    again->seekFirst();
    EXPECT_EQ(0, again->stat());
    EXPECT_STREQ("none", again->getFVstr("name"));
    again->release();

    EXPECT_EQ(nullptr, db->openTable("missing"));
    EXPECT_EQ(12, db->stat()) << "no creation without a definition";
    ASSERT_TRUE(db->open(server.uri("shop").c_str())) << "an open database stays open";
    EXPECT_TRUE(db->schemaLess()) << "and keeps its schema-less mark";

    char text[4096];
    // size goes in as the room in text and comes back as the length used, with the closing null
    // counted.
    uint_qv size = sizeof text;
    db->getSqlStringForCreateTable("items", text, &size);
    ASSERT_EQ(0, db->stat());
    EXPECT_NE(nullptr, std::strstr(text, "CREATE TABLE `items`")) << text;
    EXPECT_EQ(std::strlen(text) + 1, size);
    // The size passed in decides, not the 4096 bytes really there: one byte less than the
    // definition's size gives 22 and an empty text. def is still used after items was released,
    // because the entry belongs to the database.
    size = static_cast<uint_qv>(def->size() - 1);
    db->getSqlStringForCreateTable("items", text, &size);
    EXPECT_EQ(22, db->stat());
    EXPECT_STREQ("", text);

    EXPECT_EQ(-17, db->aclReload()) << "only the database \"mysql\"";
    // A second start while a backup is running gives 88. The end returns 0, so the refused start
    // did not stop the running backup.
    EXPECT_EQ(0, db->continuous(QV_BACKUP_START));
    EXPECT_EQ(88, db->continuous(QV_BACKUP_START));
    EXPECT_EQ(0, db->continuous(QV_BACKUP_END));
}

TEST_F(DatabaseOnServer, ATableNameTheServerCannotHoldGives176)
{
    ASSERT_TRUE(db->open(server.uri("shop").c_str())) << db->stat();
    ASSERT_TRUE(db->createTable(ITEMS)) << db->stat();
    // The rows share one open handle, so a failure must not disturb the next one. The last row is
    // the contrast: "missing" is a valid name without a table, so it gives 12 and not 176.
    const struct {
        const char* name;
        bool autoCreate;
        short status;
    } cases[] = {
        {"no/such", false, 176},
        {".hidden", false, 176},
        {"tab\tname", false, 176},
        {"no/such", true, 176},  // a schema-less open never creates
        {"missing", false, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, db->openTable(c.name, QV_OPEN_NORMAL, c.autoCreate));
        EXPECT_EQ(c.status, db->stat());
    }
    table* items = db->openTable("items", QV_OPEN_NORMAL, false);
    ASSERT_NE(nullptr, items) << "the failed opens left the database usable: " << db->stat();
    items->release();
}

TEST_F(DatabaseOnServer, OpenRefusesWhatItCannotServe)
{
    // The mode is changed after db was created and still counts, so open reads it at the time of
    // the call. It is set back before the next checks, which would otherwise not reach their own
    // refusals.
    database::setCompatibleMode(database::CMP_MODE_OLD_NULL);
    EXPECT_FALSE(db->open(server.uri("shop").c_str()));
    EXPECT_EQ(-43, db->stat());
    EXPECT_EQ(nullptr, db->dbDef()) << "the store made by the open is gone";
    database::setCompatibleMode(database::CMP_MODE_MYSQL_NULL);
    // The URI ends at the slash, so there is a host but no database name.
    const std::string noName = "qorp://127.0.0.1:" + std::to_string(server.port()) + "/";
    EXPECT_FALSE(db->open(noName.c_str()));
    EXPECT_EQ(172, db->stat());
    const std::string longName = server.uri(std::string(130, 'd'));
    EXPECT_FALSE(db->open(longName.c_str()));
    EXPECT_EQ(11, db->stat()) << "a name past its buffer is refused, not cut";
}

TEST_F(DatabaseOnServer, ASchemaTableIsBuiltByTheServerAndTheDatabaseDropped)
{
    {
        // The table is made through a separate handle before db opens with a schema, so that the
        // server has a table to put in it.
        database* maker = database::create();
        ASSERT_TRUE(maker->open(server.uri("shop").c_str()));
        ASSERT_TRUE(maker->createTable(ITEMS));
        maker->release();
    }
    const std::string uri = server.uri("shop", "dbfile=quorvella_schema");
    ASSERT_TRUE(db->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
    EXPECT_FALSE(db->schemaLess());
    ASSERT_GT(db->dbDef()->tableNumByName("items"), 0) << "the server's tables are in the schema";
    table* items = db->openTable("items");
    ASSERT_NE(nullptr, items) << db->stat() << " " << db->dbDef()->tableDefs(1)->fileName();
    items->release();
    EXPECT_TRUE(db->existsTableFile(db->dbDef()->tableNumByName("items")));
    // The handle is closed first, and drop then finds the database through the URI it is given.
    db->close();
    db->drop(uri.c_str());
    EXPECT_EQ(0, db->stat());
    struct stat st;
    EXPECT_NE(0, ::stat((dir.path() + "/data/shop").c_str(), &st)) << "the database is gone";
}

namespace {

/// Keeps the mode a table was opened with.
class probeDatabase : public database
{
public:
    short lastMode = 0;
    // Called with the mode after the biases were added, which the caller of openTable cannot see
    // otherwise. Returning true lets the open go on.
    bool onTableOpened(table*, short, short mode, bool) override
    {
        lastMode = mode;
        return true;
    }
};

}  // namespace

TEST_F(DatabaseOnServer, OpenBiasesReachTheServerAsItsBits)
{
    {
        database* maker = database::create();
        ASSERT_TRUE(maker->open(server.uri("shop").c_str()));
        ASSERT_TRUE(maker->createTable(ITEMS));
        maker->release();
    }
    // The mode sent is the negative sum of the bits. The first row gives 16 + 64 + 32 = 112, so
    // -112. The fourth gives 2 + 4 + 16 + 64 + 32 + 128 = 246; -246 does not fit a signed byte,
    // its low byte is 10, and decoding must still find 246. Once the definition and default image
    // are known, 64 and 32 drop out. In the last row the caller's -16 must not be added a second
    // time.
    const struct {
        int compatible;
        bool readOnly;
        bool secondOpen;  // the definition and its default image are known
        short mode;
        std::uint8_t bits;
    } cases[] = {
        {1, false, false, QV_OPEN_NORMAL, 16 | 64 | 32},
        {1, false, true, QV_OPEN_NORMAL, 16},
        {3, false, false, QV_OPEN_NORMAL, 16 | 64 | 32 | 128},
        {3, true, false, QV_OPEN_EXCLUSIVE, 2 | 4 | 16 | 64 | 32 | 128},  // -246 is sent as 10
        {1, true, true, QV_OPEN_READONLY, 2 | 16},
        {1, true, true, QV_OPEN_EXCLUSIVE, 2 | 4 | 16},
        {1, false, true, -16, 16},  // the caller's own null bias
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("compatible " + std::to_string(c.compatible) + " mode " + std::to_string(c.mode));
        database::setCompatibleMode(c.compatible);
        // Each row needs a new handle, because one that has already opened items would know its
        // definition and send fewer bits.
        probeDatabase* p = new probeDatabase();
        ASSERT_TRUE(p->open(server.uri("shop").c_str()));
        // This open only makes the definition known. It comes before setTableReadOnly, and the
        // later open overwrites the mode it left in lastMode.
        if (c.secondOpen) {
            table* first = p->openTable("items");
            ASSERT_NE(nullptr, first) << p->stat();
            first->release();
        }
        p->setTableReadOnly(c.readOnly);
        table* t = p->openTable("items", c.mode);
        ASSERT_NE(nullptr, t) << p->stat();
        const signed char key = static_cast<signed char>(p->lastMode & 0xFF);
        const hvn::engine::server::OpenRequest r = hvn::engine::server::decodeOpenKey(key);
        EXPECT_EQ(c.bits, r.bits) << "key byte " << int(key);
        // Read-only can come from the database's setting or from the mode itself, and both must
        // arrive as the same flag.
        EXPECT_EQ(c.readOnly || c.mode == QV_OPEN_READONLY, r.readOnly);
        EXPECT_EQ(c.mode == QV_OPEN_EXCLUSIVE, r.exclusive);
        t->release();
        p->release();
    }
}

TEST_F(DatabaseOnServer, AnAssociateSharesTheConnectionsTransaction)
{
    ASSERT_TRUE(db->open(server.uri("shop").c_str()));
    ASSERT_TRUE(db->createTable(ITEMS));
    database* closed = database::create();
    EXPECT_EQ(nullptr, closed->createAssociate()) << "a closed database has none";
    closed->release();
    database* assoc = db->createAssociate();
    ASSERT_NE(nullptr, assoc) << db->stat();
    EXPECT_TRUE(assoc->isAssociate());
    ASSERT_TRUE(assoc->open(server.uri("shop").c_str())) << assoc->stat();
    table* mine = db->openTable("items");
    table* theirs = assoc->openTable("items");
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, theirs) << assoc->stat();
    db->beginTrn(200);
    ASSERT_EQ(0, db->stat());
    EXPECT_EQ(nullptr, db->createAssociate()) << "not inside a transaction";
    theirs->clearBuffer();
    theirs->setFV("id", 9);
    theirs->insert();
    ASSERT_EQ(0, theirs->stat());
    // The transaction was begun on db and the row inserted through the associate, so aborting on
    // db must remove it if the two share one connection.
    db->abortTrn();
    mine->seekFirst();
    // This 9 is the status for no record found, not the id of the row inserted above.
    EXPECT_EQ(9, mine->stat()) << "the associate's insert went with the transaction";
    theirs->release();
    mine->release();
    assoc->release();
}

TEST(DatabaseLogin, AUriWithUserAndPasswordOpensAndNeverShowsThePassword)
{
    TempDir dir;
    const std::string file = dir.path() + "/password";
    {
        // The file ends in a newline that the URI's password lacks, so the login works only if the
        // server leaves it out.
        std::ofstream out(file);
        out << "Secret-Pw-9\n";
    }
    ::chmod(file.c_str(), 0600);
    ServerProcess server;
    ASSERT_TRUE(server.start(dir.path(), 0, {"--user", "ann", "--password-file", file}));
    const std::string base = "qorp://ann@127.0.0.1:" + std::to_string(server.port()) + "/shop";
    database* db = database::create();
    db->create((base + "?pwd=Secret-Pw-9").c_str());
    ASSERT_EQ(0, db->stat());
    ASSERT_TRUE(db->open((base + "?pwd=Secret-Pw-9").c_str())) << db->stat();
    ASSERT_TRUE(db->createTable(ITEMS));
    table* items = db->openTable("items");
    ASSERT_NE(nullptr, items) << db->stat();
    items->release();
    EXPECT_EQ(nullptr, db->openTable((base + "?dbfile=missing&PWD=Secret-Pw-9").c_str()));
    // Zero-filled, so the search below stops inside the array even if nothing is written.
    char text[1024] = {};
    // The URI is handed over with its password, here under an upper-case PWD, and the message made
    // from it must leave the password out.
    nstable::qorpErr(nullptr, db->stat(), (base + "?dbfile=missing&PWD=Secret-Pw-9").c_str(), text);
    EXPECT_EQ(nullptr, std::strstr(text, "Secret")) << text;
    EXPECT_EQ(std::string::npos, server.errors().find("Secret"));
    db->release();

    database* wrong = database::create();
    EXPECT_FALSE(wrong->open((base + "?pwd=guess").c_str()));
    EXPECT_NE(0, wrong->stat());
    wrong->release();
}
