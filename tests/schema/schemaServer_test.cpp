// The schema store on the server call library, over a schema table kept in
// memory behind the scripted entry: round trips of whole definitions, the
// server's image form, building the schema table (operation 90) and taking a
// server definition in (operation 98).

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/schema/memoryStore.h"
#include "tests/schema/schemaSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Tests the schema store in its server mode, with the in-memory store in place of the call
// library, so that the exact keys, key numbers and record bytes can be checked. The address sends
// the store down the server path, which openStore confirms through isUseQuorvella. Definitions are
// written and reloaded by a second store, images are handed in directly, and operations 90 and 98
// are answered from the script in mem. ownerHandle supplies the settings that the store asks its
// database for.
const char* const SCHEMA_URI = "qorp://host/db?dbfile=quorvella_schema";

// A database object's part the store asks for.
class ownerHandle : public nsdatabase, public schemaOwner
{
public:
    // Plain members behind the overrides below, so that a test can change a setting between two
    // calls.
    int compatibleMode = 1;
    int autoIncSpace = 0;
    const char* rootDir() const override { return "/nowhere"; }
    int defaultAutoIncSpace() const override { return autoIncSpace; }
    int schemaCompatibleMode() const override { return compatibleMode; }
};

class SchemaTable : public ::testing::Test
{
protected:
    memoryStore* mem = nullptr;
    ownerHandle* db = nullptr;

    void SetUp() override
    {
        // The store in memory is shared by the tests, so records and calls of the previous one are
        // cleared first.
        mem = &memoryStore::reset();
        g_enableAutoReconnect = false;
        db = new ownerHandle();
    }
    void TearDown() override { db->release(); }

    // A failed ASSERT in here ends the helper only, not the test that called it.
    void openStore(schemaOn& s, char mode = QV_OPEN_NORMAL)
    {
        s->open(SCHEMA_URI, mode);
        ASSERT_EQ(0, s->stat());
        ASSERT_TRUE(s->isUseQuorvella());
    }
};

}  // namespace

TEST_F(SchemaTable, DefinitionsSurviveCloseAndReopenByteForByte)
{
    std::vector<std::vector<unsigned char>> written;
    {
        schemaOn s(db, TYPE_SCHEMA_ZDF);
        openStore(s);
        uint_qv size = 0;
        s->getBufferPtr(size);
        EXPECT_EQ(99207u, size);
        ASSERT_EQ(0, addTable(*s.store, 1, "customer",
                              {{"id", ft_autoinc, 4, 0}, {"name", ft_myvarchar, 61, 0},
                               {"born", ft_mydate, 3, 0}, {"note", ft_mytext, 10, 0}},
                              {{{0, 0x0102}}, {{1, 0x0103}, {2, 0x0002}}}));
        ASSERT_EQ(0, addTable(*s.store, 2, "order", {{"no", ft_integer, 8, 0}, {"at", ft_mydatetime, 8, 0}},
                              {{{0, 0}}}));
        // A table is using definition 2: its use count is not stored.
        s->tableDefs(2)->m_inUse = 1;
        s->updateTableDef(2);
        ASSERT_EQ(0, s->stat());
        // Set back before the bytes are copied, because a reloaded definition comes with a use
        // count of 0 and would otherwise differ.
        s->tableDefs(2)->m_inUse = 0;
        for (short i = 1; i <= 2; ++i)
            written.push_back(bytesOf(s->tableDefs(i)));
    }
    // The server form: the page-size word carries the size less 4.
    ASSERT_EQ(2u, mem->records.size());
    for (auto& r : mem->records)
    {
        std::uint16_t varSize;
        // Copied out byte by byte because the record has no promised alignment for a 16-bit read.
        // A record of 512 bytes carries 508 here.
        std::memcpy(&varSize, r.second.data() + 2, 2);
        EXPECT_EQ(r.second.size() - 4, varSize);
        EXPECT_EQ(0, +r.second[offsetof(tabledef, m_inUse)]);
    }

    schemaOn again(db, TYPE_SCHEMA_ZDF);
    openStore(again);
    EXPECT_EQ(2, again->tableCount());
    for (short i = 1; i <= 2; ++i)
    {
        const tabledef* def = again->tableDefs(i);
        ASSERT_NE(nullptr, def);
        EXPECT_EQ(written[i - 1], bytesOf(def)) << "table " << i;
    }
}

TEST_F(SchemaTable, ImageWithTheServersExtraWordIsTakenIn)
{
    // The image does not set this value; the store takes it from its owner when it reads the image
    // in.
    db->autoIncSpace = 4;
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    openStore(s);
    tabledef head = header(1, "t1");
    head.pageSize = 4096;
    std::vector<unsigned char> plain = imageOf(head, {field("a", ft_integer, 4), field("b", ft_mychar, 9)});
    // The server sent id, a length word, then the image from offset 2 on.
    std::vector<unsigned char> sent(plain.begin(), plain.begin() + 2);
    // The word counts what follows it, which is the image without its id. For a plain image of 636
    // bytes it is 634, and the sent form is 638 bytes long.
    std::uint16_t rest = static_cast<std::uint16_t>(plain.size() - 2);
    sent.push_back(static_cast<unsigned char>(rest & 0xFF));
    sent.push_back(static_cast<unsigned char>(rest >> 8));
    sent.insert(sent.end(), plain.begin() + 2, plain.end());

    // Every member after the id sits two bytes further on in the sent form. If the extra word were
    // not taken out, the page size, field count and names checked below would all be read from the
    // wrong place.
    const tabledef* a = s->initReadAfter(1, reinterpret_cast<const tabledef*>(sent.data()),
                                         static_cast<uint_qv>(sent.size()));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(4096, +a->pageSize);
    EXPECT_EQ(2, +a->fieldCount);
    EXPECT_STREQ("b", a->fieldDefs()[1].name());
    EXPECT_EQ(4, +a->autoIncSpace);

    // A server's page size is its own: it is kept.
    head.pageSize = 1000;
    std::vector<unsigned char> odd = imageOf(head, {field("a", ft_integer, 4)});
    const tabledef* b = s->initReadAfter(2, reinterpret_cast<const tabledef*>(odd.data()),
                                         static_cast<uint_qv>(odd.size()));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(1000, +b->pageSize);

    // Ids outside the tables' range are refused.
    EXPECT_EQ(nullptr, s->initReadAfter(TABLE_NUM_TMP, reinterpret_cast<const tabledef*>(plain.data()),
                                        static_cast<uint_qv>(plain.size())));
    EXPECT_EQ(STATUS_TOO_MANY_TABLES, s->stat());
    short index = 0;
    EXPECT_TRUE(s->addSchemaImage(reinterpret_cast<const tabledef*>(plain.data()),
                                  static_cast<ushort_qv>(plain.size()), index));
    // The index goes in as the last id used and comes out one higher, whatever id the image itself
    // carries: 0 becomes 1, and the next call turns 1 into 2.
    EXPECT_EQ(1, index);
    // Slot 2 was already filled by initReadAfter, but that does not raise the count; adding the
    // image as table 1 does.
    EXPECT_EQ(1, s->tableCount());
    EXPECT_TRUE(s->addSchemaImage(reinterpret_cast<const tabledef*>(plain.data()),
                                  static_cast<ushort_qv>(plain.size()), index));
    EXPECT_EQ(2, index);  // it replaced the block put there above
}

TEST_F(SchemaTable, BuildingTheSchemaSendsTheNullKeyAndCompatibleModeAsKeyNumber)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    openStore(s);
    static const struct
    {
        int mode;
        bool nullKey;
        // The null key adds 1 and a compatible mode other than 1 adds 2: modes 3 and 2 both add
        // it, so mode 2 with the null key gives 3.
        char keynum;
    } cases[] = {{1, false, 0}, {1, true, 1}, {3, false, 2}, {2, true, 3}};
    for (const auto& c : cases)
    {
        db->compatibleMode = c.mode;
        // Emptied for each row, so that exactly one call is expected.
        mem->calls.clear();
        s->autoMakeSchema(c.nullKey);
        ASSERT_EQ(1u, mem->callsOf(OP_BUILD_SCHEMA).size());
        EXPECT_EQ(c.keynum, mem->callsOf(OP_BUILD_SCHEMA)[0].keynum) << c.mode << c.nullKey;
        // The key number is borrowed for this one call and has to be back at 0 for the store's
        // later record operations.
        EXPECT_EQ(0, s->keyNum());
    }
}

TEST_F(SchemaTable, ServerDefinitionIsMergedWithTheClientSettings)
{
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    openStore(s);
    ASSERT_EQ(0, addTable(*s.store, 1, "t1", {{"a", ft_integer, 4, 0}, {"b", ft_myvarchar, 19, 0}}, {{{0, 0x0008}}}));
    tabledef* old = s->tableDefs(1);
    // These settings exist on the client alone and are missing from the server's image, so the
    // merge has to carry them over.
    old->fieldDefs()[1].viewNum = 7;
    old->m_mysqlNullMode = 1;
    old->m_inUse = 2;  // tables keep working from the slot

    tabledef head = header(1, "t1");
    fielddef b = field("b", ft_myvarchar, 43);
    keydef key;
    std::memset(&key, 0, sizeof(key));
    key.segmentCount = 1;
    // The server's version differs in two ways: b is 43 bytes long instead of 19, and the key
    // segment has no flags.
    mem->serverDefinition = imageOf(head, {field("a", ft_integer, 4), b}, {key});
    mem->calls.clear();

    s->synchronizeSeverSchema(1);
    EXPECT_EQ(0, s->stat());
    std::vector<storeCall> calls = mem->callsOf(OP_SERVER_SQL);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("qorp://srv/db?dbfile=t1.dat", calls[0].keyText());
    // The key is sent with its terminating zero, hence the one byte more.
    EXPECT_EQ(std::strlen("qorp://srv/db?dbfile=t1.dat") + 1, calls[0].key.size());
    EXPECT_EQ(0, +calls[0].keynum);
    // The data begins with the table id, low byte first.
    EXPECT_EQ(1, calls[0].data[0] | (calls[0].data[1] << 8));

    // Fetched again, since old may point to a block that the merge has replaced.
    const tabledef* fresh = s->tableDefs(1);
    ASSERT_NE(nullptr, fresh);
    // The length comes from the server, while the view number, null mode, use count and key flag
    // below come from the former definition.
    EXPECT_EQ(43, +fresh->fieldDefs()[1].len);
    EXPECT_EQ(7, +fresh->fieldDefs()[1].viewNum);
    EXPECT_EQ(1, +fresh->m_mysqlNullMode);
    EXPECT_EQ(2, +fresh->m_inUse);
    EXPECT_EQ(0x0008, +fresh->keyDefs()[0].segments[0].flags.all);

    // The store's own key is back: it finds its records by id again.
    s->updateTableDef(1);
    EXPECT_EQ(0, s->stat());
    // The call above used an address as its key. If the two-byte id key were not restored, this
    // lookup would search for the wrong record.
    ASSERT_EQ(2u, mem->callsOf(OP_GET_EQUAL).back().key.size());
    EXPECT_EQ(1, +mem->callsOf(OP_GET_EQUAL).back().key[0]);

    fresh = nullptr;
    s->tableDefs(1)->m_inUse = 0;
    // An empty reply with status 0 counts as an operation the server does not support, not as an
    // empty definition.
    mem->serverDefinition.clear();
    s->synchronizeSeverSchema(1);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, s->stat());
    s->synchronizeSeverSchema(5);
    EXPECT_EQ(STATUS_INVALID_TABLE_IDX, s->stat());
    mem->serverStatus = 25000 + 1146;
    s->synchronizeSeverSchema(1);
    // A status set by the server is passed on unchanged.
    EXPECT_EQ(25000 + 1146, s->stat());
    // None of the three failed attempts took the existing definition away.
    EXPECT_NE(nullptr, s->tableDefs(1));
}

TEST_F(SchemaTable, SynchronizingIsForTheServerOnly)
{
    mem->records[1] = imageOf(header(1, "t1"), {field("a", ft_integer, 4)});
    schemaOn s(db, TYPE_SCHEMA_ZDF);
    s->open("schema.dat", QV_OPEN_NORMAL);
    // The definition is there, so the refusal below is due to the kind of store and not to a
    // missing table.
    ASSERT_NE(nullptr, s->tableDefs(1));
    mem->calls.clear();
    s->synchronizeSeverSchema(1);
    EXPECT_EQ(STATUS_NOSUPPORT_OP, s->stat());
    // The refusal comes before anything is sent.
    EXPECT_TRUE(mem->calls.empty());
}
