// Record sets filled by a typed table's filtered read on the local engine
// library, the set's allocator bound to the table for the read as the
// active table binds it.
#include "recordsetTestSupport.h"

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/tabledef.h"
#include "tests/schema/engineSupport.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <gtest/gtest.h>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

// Fills record sets through a typed table's filtered reads and checks row order, blocks and later
// in-memory work, once on the local engine and once on a started server. The accessor opens a
// table and gives it its definition; SetUp creates the schema, one table and its records with it.
// read() then lends a set's allocator to the table for one scan, so that the replies land in
// blocks the set owns. The order is fixed: the schema comes before the definition, the definition
// before the table, and the opened table before the first insert.
struct recordsetTableAccess : public table
{
    explicit recordsetTableAccess(nsdatabase* db) : table(db) {}
    void openWith(dbdef* store, short id, const std::string& uri, bool mysqlNull)
    {
        open(uri.c_str());
        // A failed open leaves its status on the table for SetUp to assert; the definition is set
        // only on a table that is open.
        if (stat())
            return;
        setSchemaStore(store);
        init(store->tableDefPtr(id), id, true, mysqlNull);
    }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

using namespace qvrecordset;
using namespace qvtest;

namespace {

const short ITEMS = 1;
// With a limit of 100 rows the first read gets replies of 100, 100 and 50 rows, so the last block
// is smaller than the others.
const int RECORDS = 250;

enum backEnd
{
    LOCAL_ENGINE,
    SERVER
};

class RecordsetTable : public ::testing::TestWithParam<backEnd>
{
protected:
    tempDir dir;
    // Declared before server and therefore destroyed after it: the directory outlives the process
    // object that works in it.
    TempDir serverDir;
    ServerProcess server;
    nsdatabase* db = nullptr;
    std::unique_ptr<schemaOn> store;
    std::string uri;
    recordsetTableAccess* t = nullptr;

    bool onServer() const { return GetParam() == SERVER; }

    void SetUp() override
    {
        g_enableAutoReconnect = false;
        std::vector<fieldSpec> fields = {{"id", ft_integer, 4, 0}, {"k", ft_integer, 4, 0},
                                         {"name", ft_string, 20, 0}};
        if (onServer())
        {
            ASSERT_TRUE(server.start(serverDir.path()));
            db = new nsdatabase();
            ASSERT_TRUE(db->connect(server.uri("shop").c_str())) << db->stat();
            std::string key = server.uri("shop", "dbfile=quorvella_schema");
            unsigned char posblk[128] = {};
            uint_qv len = 0;
            ASSERT_EQ(0, db->qorp(14, posblk, nullptr, &len, &key[0], static_cast<keylen_qv>(key.size()), -125));
            store.reset(new schemaOn(db, TYPE_SCHEMA_ZDF_NOPRELOAD));
        }
        else
        {
            wrappedEngine::install();
            rootedHandle* h = new rootedHandle();
            h->root = dir.path();
            db = h;
            store.reset(new schemaOn(db, TYPE_SCHEMA_ZDF));
            const std::string schema = dir.file("schema.dat");
            (*store)->create(schema.c_str());
            ASSERT_EQ(0, (*store)->stat());
            (*store)->open(schema.c_str(), QV_OPEN_NORMAL);
            ASSERT_EQ(0, (*store)->stat());
        }
        // The single key lies on field 0, id. read() scans key 0, which is why the rows come back
        // in the order of their ids.
        ASSERT_EQ(0, addTable(*store->store, ITEMS, "items", fields, {{{0, 0x0002}}}));
        tabledef* def = (*store)->tableDefs(ITEMS);
        ASSERT_NE(nullptr, def);
        if (onServer())
        {
            def->setMysqlNullMode(true);
            def->calcReclordlen(true);
            uri = server.uri("shop", "dbfile=items");
            // The definition travels as its raw bytes, so the null mode and the record length must
            // be set before this copy is made.
            std::vector<unsigned char> image(reinterpret_cast<unsigned char*>(def),
                                             reinterpret_cast<unsigned char*>(def) + def->size());
            unsigned char posblk[128] = {};
            uint_qv len = static_cast<uint_qv>(image.size());
            std::string key = uri;
            ASSERT_EQ(0, db->qorp(14, posblk, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 2));
        }
        else
        {
            uri = dir.file("items.dat");
            def->calcReclordlen(true);
            // Takes over the length computed just before, so calcReclordlen has to run first.
            def->fixedRecordLen = def->m_recordlen;
            std::vector<unsigned char> spec(16 + 16 * 8, 0);
            (*store)->getFileSpec(reinterpret_cast<fileSpec*>(spec.data()), ITEMS, static_cast<uint_qv>(spec.size()));
            ASSERT_EQ(0, (*store)->stat());
            db->createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()), uri.c_str(),
                            0);
            ASSERT_EQ(0, db->stat());
        }
        t = new recordsetTableAccess(db);
        t->openWith(store->store, ITEMS, uri, onServer());
        ASSERT_EQ(0, t->stat());
        // k runs through 0 to 6. The value 3 falls on ids 3, 10 and so on up to 248, which makes
        // (248 - 3) / 7 + 1 = 36 rows, the number the second read expects.
        for (int i = 1; i <= RECORDS; ++i)
        {
            t->clearBuffer();
            t->setFV("id", i);
            t->setFV("k", i % 7);
            t->setFV("name", ("n" + std::to_string(i)).c_str());
            t->insert();
            ASSERT_EQ(0, t->stat()) << i;
        }
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stopped SetUp before the table was made, hence the
        // test for null. The table is released before the store.
        if (t)
            t->release();
        store.reset();
    }

    /// One read of the query into rs, bound and unbound around it.
    void read(recordset& rs, query& q)
    {
        ASSERT_TRUE(t->setQuery(&q));
        // Drops the fields and blocks of an earlier read, so one set can take several reads with
        // different selected fields.
        rs.clear();
        t->setMra(RA::mra(rs));
        t->setKeyNum(0);
        t->seekFirst();
        t->find(table::findForword);
        // The allocator belongs to rs, a local of the test that is gone before the table is, so
        // the table must not keep it.
        t->setMra(nullptr);
    }
};

TEST_P(RecordsetTable, EveryReplyFillsItsOwnBlockInReplyOrder)
{
    recordset rs;
    query q;
    q.where("id", ">", "0").reject(0).limit(100);
    read(rs, q);
    ASSERT_EQ(static_cast<unsigned int>(RECORDS), rs.size());
    ASSERT_EQ(3, rs.fieldDefs()->size());
    ASSERT_EQ(3u, RA::blockCount(rs));
    for (unsigned int i = 0; i < rs.size(); ++i)
    {
        EXPECT_EQ(static_cast<int>(i) + 1, rs[i]["id"].i());
        EXPECT_EQ("n" + std::to_string(i + 1), textOf(rs[i], 2));
        // Rows 0 to 99 lie in block 0, 100 to 199 in block 1 and 200 to 249 in block 2.
        const autoMemory* b = RA::block(rs, i / 100);
        EXPECT_TRUE(rs[i].nullPtr(0) >= b->ptr && rs[i].nullPtr(0) < b->ptr + b->size) << i;
    }
    // Selected fields and a second read into the same set.
    query some;
    some.select("name", "k").where("k", "=", "3").reject(0);
    read(rs, some);
    ASSERT_EQ(2, rs.fieldDefs()->size());
    // The fields stand in the order of select, not of the table: name is field 0 and k is field 1.
    EXPECT_EQ(0, rs.fieldDefs()->indexByName("name"));
    ASSERT_EQ(36u, rs.size());
    for (unsigned int i = 0; i < rs.size(); ++i)
        EXPECT_EQ("3", textOf(rs[i], 1));
    // Worked in memory afterwards, copied and released in any order.
    setPtr copy(rs.clone());
    // All 36 rows have k = 3 and fall into one group, whose row is the key and the count. The
    // clone was made before and keeps its rows.
    groupQuery g;
    client::count n(fieldNames(), "n");
    g.keyField("k").addFunction(&n);
    rs.groupBy(g);
    EXPECT_EQ("3|36", rowText(rs[0]));
    EXPECT_EQ(36u, copy->size());
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RecordsetTable, ::testing::Values(LOCAL_ENGINE, SERVER),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             return std::string(i.param == SERVER ? "Server" : "LocalEngine");
                         });

}  // namespace
