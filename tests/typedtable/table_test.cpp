// The typed table on both back ends, one test body each: the local engine
// library (a schema file, the table file made from the definition's file
// spec, a variable-length record ending in a note) and a server the test
// starts on a loopback port (a table made from the definition image, MySQL
// null mode, packed records, a long value).  Every call goes through a
// wrapping entry that counts it.

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/flags.h"
#include "db/protocol/qorp/statusCodes.h"
#include "db/protocol/qorp/tabledef.h"
#include "tests/schema/engineSupport.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

/// A table made the way the database object makes one: opened, then
/// initialised with the store's slot.
struct tableTestAccess : public table
{
    explicit tableTestAccess(nsdatabase* db) : table(db) {}

    // Opens first and binds the definition second; after a failed open the status stays and
    // nothing is bound. init() gets the address of the store's slot, not of the definition, so the
    // table still finds the definition after a schema change has moved its block.
    void openWith(dbdef* store, short id, const std::string& uri, bool mysqlNull)
    {
        open(uri.c_str());
        if (stat())
            return;
        setSchemaStore(store);
        init(store->tableDefPtr(id), id, true, mysqlNull);
    }
    using table::attachBuffer;
    using table::init;
    using table::onReadAfter;
    using table::setBookmarkLen;
    using table::setDatalen;
    using table::dataBak;
    using table::dataBufferLen;
    using table::dettachBuffer;
    using table::posblk;
    using table::reallocDataBuffer;
    using table::writeKeyDataTo;
    // The record image as raw bytes, for tests that set or compare it without field conversion.
    unsigned char* record() const { return static_cast<unsigned char*>(m_pdata); }
    uint_qv handleBuflen() const { return m_buflen; }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

namespace {

typedef tableTestAccess testedTable;

// Tables are let go through release() and not by delete, so the smart pointer needs its own
// deleter.
struct tableRelease
{
    void operator()(testedTable* t) const { t->release(); }
};
typedef std::unique_ptr<testedTable, tableRelease> tablePtr;

/// Counts every call of the bound entry.
struct countingEntry
{
    // The entry that calls are forwarded to. It must be set before entry() is bound, because
    // entry() calls through it without looking for null.
    static BTRCALLID_PTR& real()
    {
        static BTRCALLID_PTR r = nullptr;
        return r;
    }
    static int& calls()
    {
        static int n = 0;
        return n;
    }
    /// Set: answers operation 93 itself (the status, or this header).
    static std::function<short(void* data)>& longValues()
    {
        static std::function<short(void*)> f;
        return f;
    }
    static short entry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* cid)
    {
        ++calls();
        // The count has already been raised here, so an operation 93 answered by the test counts
        // like a forwarded one.
        if (op == 93 && longValues())
            return longValues()(data);
        return real()(op, posblk, data, datalen, keybuf, keylen, keynum, cid);
    }
};

enum backEnd
{
    LOCAL_ENGINE,
    SERVER
};

// The store slot of the shared table. Tests that add tables of their own use slots 2, 3 and 4.
const short ITEMS = 1;

class TypedTable : public ::testing::TestWithParam<backEnd>
{
protected:
    tempDir dir;
    TempDir serverDir;
    ServerProcess server;
    // Not released by the fixture directly: the store made on it does that when it is reset.
    nsdatabase* db = nullptr;
    std::unique_ptr<schemaOn> store;
    std::string uri;
    // The entry bound before the test, which TearDown() puts back through the setter of the same
    // back end.
    BTRCALLID_PTR saved = nullptr;

    bool onServer() const { return GetParam() == SERVER; }

    // Seventeen common fields and a last one that depends on the back end. The order matters: the
    // keys refer to id as field 0 and name as field 3, a later test adds a key on code as field 1,
    // and SetUp() finds the last field as fieldCount - 1.
    std::vector<fieldSpec> fieldsOf() const
    {
        std::vector<fieldSpec> f = {
            {"id", ft_integer, 4, 0},   {"code", ft_uinteger, 2, 0}, {"price", ft_float, 8, 0},
            {"name", ft_string, 20, 0}, {"label", ft_zstring, 16, 0}, {"city", ft_mychar, 21, 0},
            {"born", ft_mydate, 3, 0},  {"flag", ft_logical, 1, 0},  {"rate", ft_decimal, 6, 2},
            {"cost", ft_money, 8, 2},   {"qty", ft_numeric, 8, 2},   {"at", ft_mytime, 3, 0},
            {"when", ft_mydatetime, 8, 0}, {"year", ft_myyear, 1, 0}, {"wide", ft_wstring, 20, 0},
            {"big", ft_integer, 8, 0},  {"ratio", ft_float, 4, 0},
        };
        if (onServer())
            f.push_back({"memo", ft_myvarchar, 46, 0});  // nullable; the record travels packed
        else
            f.push_back({"note", ft_note, 120, 0});  // a variable-length record ends in it
        return f;
    }

    void SetUp() override
    {
        g_enableAutoReconnect = false;
        // The counter and the answer hook are static, so without this the values of an earlier
        // test would carry over.
        countingEntry::calls() = 0;
        countingEntry::longValues() = nullptr;
        if (onServer())
        {
            saved = getQvrllaEntryPoint();
            // Has to happen before the counting entry is bound, or the first call would be
            // forwarded to a null pointer.
            countingEntry::real() = saved;
            setQvrllaEntryPoint(&countingEntry::entry);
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
            // The order counts: the entry bound after install() is read back as the real one, and
            // the counter goes in front of it last.
            wrappedEngine::install();
            saved = getBtrvEntryPoint();
            countingEntry::real() = saved;
            setBtrvEntryPoint(&countingEntry::entry);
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
        // Key 0 on id (unique), key 1 on name (duplicates, modifiable).
        ASSERT_EQ(0, addTable(*store->store, ITEMS, "items", fieldsOf(), {{{0, 0x0002}}, {{3, 0x0003}}},
                              onServer() ? 0 : TABLEFLAG_VAR_LEN));
        // Fetched after addTable(), since a change to the schema can move the block of a
        // definition.
        tabledef* def = (*store)->tableDefs(ITEMS);
        ASSERT_NE(nullptr, def);
        if (onServer())
        {
            // Null mode and the nullable memo have to be set before calcReclordlen(), which must
            // in turn run before the image is copied; otherwise the server would get a definition
            // with outdated lengths.
            def->setMysqlNullMode(true);
            def->setFielddefsPtr()[def->fieldCount - 1].setNullable(true, true);  // memo
            def->calcReclordlen(true);
            uri = server.uri("shop", "dbfile=items");
            // The definition is one contiguous block of size() bytes, so a plain byte copy is the
            // whole image that operation 14 sends.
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
            // The fixed part ends where the note begins.
            def->fixedRecordLen = def->setFielddefsPtr()[def->fieldCount - 1].pos;
            // A buffer of 16 + 16 * 8 = 144 bytes. Its size is passed along, and the status check
            // below tells whether the spec could be written.
            std::vector<unsigned char> spec(16 + 16 * 8, 0);
            (*store)->getFileSpec(reinterpret_cast<fileSpec*>(spec.data()), ITEMS, static_cast<uint_qv>(spec.size()));
            ASSERT_EQ(0, (*store)->stat());
            db->createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()), uri.c_str(), 0);
            ASSERT_EQ(0, db->stat());
        }
    }
    void TearDown() override
    {
        // Done while the counting entry is still bound, so calls made during the release go
        // through the same entry as those before.
        store.reset();  // releases the database handle
        if (onServer())
            setQvrllaEntryPoint(saved);
        else
            setBtrvEntryPoint(saved);
    }

    tablePtr openItems()
    {
        // A failed open still gives a table, with the reason in stat(); this does not check it.
        tablePtr t(new testedTable(db));
        t->openWith(store->store, ITEMS, uri, onServer());
        return t;
    }

    /// Writes the record of id by name.
    void put(testedTable& t, int id, const char* name)
    {
        // Clearing first keeps values of the record handled before out of the new one.
        t.clearBuffer();
        t.setFV("id", id);
        // id * 3 stays below 256 for the small ids used here, which expectRecord() needs when it
        // also reads code through getFVbyt(): id 3 gives 9.
        t.setFV("code", static_cast<short>(id * 3));
        // A quarter is exact in binary, so the price can be compared both as double and as float.
        t.setFV("price", id + 0.25);
        t.setFV("name", name);
        t.setFV("label", "lbl");
        // The non-ASCII letter puts character conversion to the test, as this field is read back
        // both as narrow and as wide text.
        t.setFV("city", "Zürich");
        t.setFV("born", "2001-02-03");
        t.setFV("flag", 1);
        t.setFV("rate", "12.34");
        t.setFV("cost", 99.5);
        t.setFV("qty", "-7.25");
        t.setFV("at", "10:11:12");
        t.setFV("when", "2001-02-03 04:05:06");
        t.setFV("year", "2021");
        t.setFVW("wide", u"wide €");
        // 2 to the power of 40 does not fit in 32 bits, so a setter or getter that narrows the
        // value is noticed.
        t.setFV("big", std::int64_t(1) << 40);
        t.setFV("ratio", 0.1f);
        t.setFV(onServer() ? "memo" : "note", (std::string("more on ") + name).c_str());
    }
    /// Every getter on the record of id, as put() wrote it.
    void expectRecord(testedTable& t, int id, const char* name)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(id, t.getFVint("id"));
        // The cast selects the overload taking a field index; a bare 0 could also be read as a
        // null name.
        EXPECT_EQ(id, t.getFVlng(short(0)));
        EXPECT_EQ(id, t.getFV64("id"));
        EXPECT_EQ(id * 3, t.getFVsht("code"));
        EXPECT_EQ(id * 3, t.getFVbyt("code"));
        EXPECT_DOUBLE_EQ(id + 0.25, t.getFVdbl("price"));
        EXPECT_FLOAT_EQ(static_cast<float>(id + 0.25), t.getFVflt("price"));
        EXPECT_STREQ(name, t.getFVstr("name"));
        EXPECT_STREQ("lbl", t.getFVAstr("label"));
        EXPECT_STREQ("Zürich", t.getFVstr("city"));
        EXPECT_EQ(std::u16string(u"Zürich"), std::u16string(t.getFVWstr("city")));
        EXPECT_STREQ("2001-02-03", t.getFVstr("born"));
        EXPECT_EQ(1, t.getFVint("flag"));
        EXPECT_DOUBLE_EQ(12.34, t.getFVdbl("rate"));
        EXPECT_DOUBLE_EQ(99.5, t.getFVdbl("cost"));
        EXPECT_DOUBLE_EQ(-7.25, t.getFVdbl("qty"));
        EXPECT_STREQ("10:11:12", t.getFVstr("at"));
        EXPECT_STREQ("2001-02-03 04:05:06", t.getFVstr("when"));
        EXPECT_STREQ("2021", t.getFVstr("year"));
        EXPECT_EQ(std::u16string(u"wide €"), std::u16string(t.getFVWstr("wide")));
        EXPECT_EQ(std::int64_t(1) << 40, t.getFV64("big"));
        EXPECT_FLOAT_EQ(0.1f, t.getFVflt("ratio"));
        EXPECT_EQ(std::int64_t(id), t.getFVbits("id").internalValue());
        EXPECT_FALSE(t.getFVNull("id"));
        EXPECT_STREQ((std::string("more on ") + name).c_str(), t.getFVstr(onServer() ? "memo" : "note"));
        EXPECT_EQ(0, t.stat()) << "no getter changes the status";
    }
    void seekId(testedTable& t, int id)
    {
        // The key is taken from the record buffer, so id must be set after the clearing and before
        // seek(). The outcome is left in stat() for the caller, since some tests expect the record
        // to be missing.
        t.clearBuffer();
        t.setKeyNum(0);
        t.setFV("id", id);
        t.seek();
    }
};

TEST_P(TypedTable, WritesByNameReadBackAfterAReReadAndAReopen)
{
    auto t = openItems();
    ASSERT_EQ(0, t->stat());
    for (int id : {1, 2, 3})
    {
        // Records 1 and 3 share a name, which gives key 1 its duplicates further down.
        put(*t, id, id == 2 ? "bravo" : "alpha");
        t->insert();
        ASSERT_EQ(0, t->stat()) << id;
    }
    seekId(*t, 2);
    ASSERT_EQ(0, t->stat());
    expectRecord(*t, 2, "bravo");

    t->close();
    ASSERT_EQ(0, t->stat());
    // A plain open() without a new init(): the binding to the definition must survive close() for
    // the getters below to work.
    t->open(uri.c_str());
    ASSERT_EQ(0, t->stat());
    t->setKeyNum(0);
    t->seekFirst();
    ASSERT_EQ(0, t->stat());
    expectRecord(*t, 1, "alpha");
    t->seekNext();
    expectRecord(*t, 2, "bravo");

    // Key 1 with duplicates, in key order.
    t->setKeyNum(1);
    std::vector<int> ids;
    for (t->seekFirst(); t->stat() == 0; t->seekNext())
        ids.push_back(t->getFVint("id"));
    // Both "alpha" records come first, in the order they were inserted, then "bravo".
    EXPECT_EQ((std::vector<int>{1, 3, 2}), ids);

    // The definition counts the tables that work from it.
    auto second = openItems();
    EXPECT_EQ(2, (*store)->tableDefs(ITEMS)->m_inUse);
    second.reset();
    t.reset();
    // Each released table takes one off the count, so it goes from 2 back to 0.
    EXPECT_EQ(0, (*store)->tableDefs(ITEMS)->m_inUse);
}

TEST_P(TypedTable, UpdatesByPositionAndInKeyDeletesByKey)
{
    auto t = openItems();
    for (int id : {1, 2, 3})
    {
        put(*t, id, "alpha");
        t->insert();
        ASSERT_EQ(0, t->stat());
    }
    seekId(*t, 2);
    ASSERT_EQ(0, t->stat());
    t->setFV("name", "bravo");
    // Changed together with the name, because expectRecord() derives the expected long text from
    // the name.
    t->setFV(onServer() ? "memo" : "note", "more on bravo");
    t->update();
    ASSERT_EQ(0, t->stat());
    seekId(*t, 2);
    expectRecord(*t, 2, "bravo");

    // In key: the record of the key gets the image, wherever the table is.
    t->seekFirst();
    // The table stands on record 1 while the image now carries id 3. An update by position would
    // hit the wrong record, so the checks below prove that the key decided.
    put(*t, 3, "charlie");
    t->setKeyNum(0);
    t->update(nstable::changeInKey);
    ASSERT_EQ(0, t->stat());
    seekId(*t, 3);
    ASSERT_EQ(0, t->stat());
    expectRecord(*t, 3, "charlie");

    t->clearBuffer();
    t->setKeyNum(0);
    t->setFV("id", 1);
    t->del(true);
    ASSERT_EQ(0, t->stat());
    seekId(*t, 1);
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());

    // Key 1 allows duplicates: no change in key on it.
    put(*t, 2, "bravo");
    t->setKeyNum(1);
    t->update(nstable::changeInKey);
    EXPECT_EQ(STATUS_INVALID_KEYNUM, t->stat());
}

TEST_P(TypedTable, AnUnchangedUpdateSendsNothing)
{
    auto t = openItems();
    put(*t, 1, "alpha");
    t->insert();
    seekId(*t, 1);
    ASSERT_EQ(0, t->stat());
    // Comes after the read and before any change, so that update() has the record as read to
    // compare with.
    t->smartUpdate();
    const int before = countingEntry::calls();
    t->update();
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(before, countingEntry::calls()) << "nothing sent";

    t->smartUpdate();
    t->setFV("code", short(99));
    t->update();
    EXPECT_EQ(0, t->stat());
    EXPECT_LT(before, countingEntry::calls()) << "a changed record is sent";
    seekId(*t, 1);
    EXPECT_EQ(99, t->getFVint("code"));
}

TEST_P(TypedTable, ADefinitionReplacedInItsSlotIsFollowed)
{
    auto t = openItems();
    for (int id : {1, 2, 3})
    {
        put(*t, id, "alpha");
        // code becomes 9, 8 and 7 for the ids 1, 2 and 3, so reading by the new key on code must
        // give the ids in reverse.
        t->setFV("code", static_cast<short>(10 - id));
        t->insert();
        ASSERT_EQ(0, t->stat());
    }
    // A key may be added while tables work from the definition: the block
    // moves and the old one is freed.
    keydef* kd = (*store)->insertKey(ITEMS, 2);
    ASSERT_NE(nullptr, kd);
    // The new key has one segment on field 1, code, with the same 0x0003 flags as the key on name,
    // which allows duplicates.
    kd->segmentCount = 1;
    kd->segments[0].fieldNum = 1;
    kd->segments[0].flags.all = 0x0003;
    // The table reaches the definition through the slot, so it sees the moved block without being
    // told about it.
    EXPECT_EQ((*store)->tableDefs(ITEMS), t->tableDef());
    seekId(*t, 1);
    ASSERT_EQ(0, t->stat());
    EXPECT_STREQ("alpha", t->getFVstr("name"));

    // The new key's index: a key spec on the engine, the definition on
    // the server.
    t->setKeyNum(2);
    t->createIndex();
    ASSERT_EQ(0, t->stat());
    std::vector<int> ids;
    for (t->seekFirst(); t->stat() == 0; t->seekNext())
        ids.push_back(t->getFVint("id"));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), ids) << "in the order of code";
}

TEST_P(TypedTable, BadInputGetsAStatus)
{
    auto t = openItems();
    // The first index past the last field; together with -1 it tries both edges of the valid
    // range.
    const short count = static_cast<short>(t->tableDef()->fieldCount);
    struct
    {
        const char* what;
        std::function<bool(testedTable&)> call;  // true when the result is the empty one
    } cases[] = {
        {"getFVint(-1)", [](testedTable& x) { return x.getFVint(short(-1)) == 0; }},
        {"getFVint(count)", [count](testedTable& x) { return x.getFVint(count) == 0; }},
        {"getFVint(unknown name)", [](testedTable& x) { return x.getFVint("nope") == 0; }},
        {"getFVdbl(count)", [count](testedTable& x) { return x.getFVdbl(count) == 0.0; }},
        {"getFVWstr(count)", [count](testedTable& x) { return x.getFVWstr(count) == nullptr; }},
        {"getFVbits(count)", [count](testedTable& x) { return x.getFVbits(count).internalValue() == 0; }},
        {"getFVNull(count)", [count](testedTable& x) { return !x.getFVNull(count); }},
        {"fieldPtr(count)", [count](testedTable& x) { return x.fieldPtr(count) == nullptr; }},
        {"setFV(count, 5)", [count](testedTable& x) {
             // The whole record is kept and compared, since a bad index must not change a single
             // byte anywhere in it.
             std::vector<unsigned char> was(x.record(), x.record() + x.tableDef()->m_recordlen);
             x.setFV(count, 5);
             return std::memcmp(was.data(), x.record(), was.size()) == 0;
         }},
    };
    for (const auto& c : cases)
    {
        // Reset for each case, so that none can pass on the status its predecessor left.
        t->setStat(0);
        EXPECT_TRUE(c.call(*t)) << c.what;
        EXPECT_EQ(STATUS_INVARID_FIELD_IDX, t->stat()) << c.what;
    }
    t->setStat(0);
    EXPECT_EQ(nullptr, t->getFVstr("nope"));
    EXPECT_EQ(nullptr, t->getFVstr(short(-1)));
    EXPECT_EQ(0, t->stat()) << "an unknown name reads as no text";

    // A buffer near 4 GiB is refused; the old one stays the handle's.
    void* old = t->dataBak();
    const unsigned int oldLen = t->dataBufferLen();
    t->setStat(0);
    // The size is 16 bytes short of 4 GiB, so a small addition in 32 bits would wrap to a tiny
    // length and the request would seem to succeed.
    EXPECT_EQ(nullptr, table::DDBA(t.get(), 0xFFFFFFF0u));
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, t->stat());
    EXPECT_EQ(old, t->dataBak());
    EXPECT_EQ(oldLen, t->dataBufferLen());
    EXPECT_EQ(old, t->data());

    // A growth keeps the handle, the table and the length together.
    void* grown = table::DDBA(t.get(), 100000);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(grown, t->data());
    EXPECT_EQ(grown, t->dataBak());
    // The buffer may come out larger than asked for, so just the lower bound is checked.
    EXPECT_LE(100000u, t->dataBufferLen());
    // Writes every byte the table claims to have; a length reported too large would make this run
    // past the block.
    std::memset(grown, 0, t->dataBufferLen());
}

TEST_P(TypedTable, TheTablePointerAndTheCallbackAreInThePositionBlock)
{
    auto t = openItems();
    const unsigned char* pb = t->posblk();
    void* self = nullptr;
    hvn::db::layout::DDBA_PTR callback = nullptr;
    // Copied and not read through a cast pointer, because an offset within a byte block need not
    // be aligned for a pointer.
    std::memcpy(&self, pb + hvn::db::layout::POSBLK_TABLE_PTR, sizeof(self));
    std::memcpy(&callback, pb + hvn::db::layout::POSBLK_DDBA_PTR, sizeof(callback));
    if (!onServer())
    {
        EXPECT_EQ(nullptr, self) << "never on an engine";
        EXPECT_EQ(nullptr, callback);
        return;
    }
    EXPECT_EQ(static_cast<void*>(t.get()), self);
    ASSERT_NE(nullptr, callback);
    // Called with just what the block holds, so the stored pair of table and function must be
    // enough to enlarge the right table's buffer.
    void* p = callback(self, 5000);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, t->data());
    EXPECT_LE(5000u, t->dataBufferLen());
}

TEST_P(TypedTable, LongValuesThroughTheFields)
{
    const short DOCS = 2;
    ASSERT_EQ(0, addTable(*store->store, DOCS, "docs",
                          {{"id", ft_integer, 4, 0}, {"body", ft_mytext, 11, 0}, {"raw", ft_myblob, 12, 0}},
                          {{{0, 0x0002}}}));
    tabledef* def = (*store)->tableDefs(DOCS);
    const std::string docs = onServer() ? server.uri("shop", "dbfile=docs") : dir.file("docs.dat");
    if (onServer())
    {
        def->setMysqlNullMode(true);
        def->calcReclordlen(true);
        std::vector<unsigned char> image(reinterpret_cast<unsigned char*>(def),
                                         reinterpret_cast<unsigned char*>(def) + def->size());
        unsigned char posblk[128] = {};
        uint_qv len = static_cast<uint_qv>(image.size());
        std::string key = docs;
        ASSERT_EQ(0, db->qorp(14, posblk, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 2));
    }
    else
    {
        std::vector<unsigned char> spec(32, 0);
        (*store)->getFileSpec(reinterpret_cast<fileSpec*>(spec.data()), DOCS, static_cast<uint_qv>(spec.size()));
        db->createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()), docs.c_str(), 0);
        ASSERT_EQ(0, db->stat());
    }
    tablePtr t(new testedTable(db));
    t->openWith(store->store, DOCS, docs, onServer());
    ASSERT_EQ(0, t->stat());
    // Makes n bytes that depend on position and seed, so a shifted, cut or exchanged value is
    // noticed. From 256 bytes on they include zeros, so a length found by looking for a terminator
    // would be wrong.
    auto bytes = [](std::size_t n, unsigned seed) {
        std::string v(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<char>((i * 131 + seed) & 0xFF);
        return v;
    };
    // Copies the value out of the table at once. A null pointer becomes an empty string, so
    // callers cannot tell a missing value from an empty one.
    auto valueOf = [&](const char* name) {
        unsigned int size = 0;
        const char* p = static_cast<const char*>(t->getFVbin(name, size));
        return p ? std::string(p, size) : std::string();
    };
    auto write = [&](int id, const std::string& body, const std::string& raw, bool bulk) {
        t->clearBuffer();
        t->setFV("id", id);
        t->setFV("body", body.data(), static_cast<unsigned int>(body.size()));
        t->setFV("raw", raw.data(), static_cast<unsigned int>(raw.size()));
        t->insert();
        if (!bulk)
            t->clearBuffer();  // the values were sent: the buffers may go
    };

    if (!onServer())
    {
        // The local engine keeps no long values: a write that carries one
        // is refused before any call; an empty one goes.
        const int before = countingEntry::calls();
        write(1, "abc", "", false);
        EXPECT_EQ(STATUS_NOSUPPORT_OP, t->stat());
        EXPECT_EQ(before, countingEntry::calls());
        write(1, "", "", false);
        ASSERT_EQ(0, t->stat());
        seekId(*t, 1);
        ASSERT_EQ(0, t->stat());
        EXPECT_EQ("", valueOf("body"));
        return;
    }
    // The sizes run from nothing through a few bytes and 70,000, more than 16 bits can count, up
    // to 1 MiB in both fields of one record.
    struct
    {
        int id;
        std::string body, raw;
    } rows[] = {
        {1, "", ""}, {2, "abc", "x"}, {3, bytes(70000, 1), bytes(300, 2)}, {4, bytes(1 << 20, 3), bytes(1 << 20, 4)},
    };
    for (const auto& r : rows)
    {
        write(r.id, r.body, r.raw, false);
        ASSERT_EQ(0, t->stat()) << r.id;
    }
    // One value changed: the other one stays.
    seekId(*t, 3);
    ASSERT_EQ(0, t->stat());
    // Shorter than the 70,000 bytes it replaces, so remains of the old value would show in the
    // length.
    const std::string changed = bytes(5000, 9);
    t->setFV("body", changed.data(), static_cast<unsigned int>(changed.size()));
    t->update();
    ASSERT_EQ(0, t->stat());
    // rows[2] is the record with id 3. Its raw keeps the old 300 bytes, so the loop below also
    // checks that the untouched value stayed.
    rows[2].body = changed;

    // The ten bodies have 1,000 to 1,900 bytes, 14,500 together, well below the 300,000 given
    // here. They are read back after the commit.
    t->beginBulkInsert(300000);
    for (int id = 10; id < 20; ++id)
    {
        write(id, bytes(id * 100, id), "r", true);
        ASSERT_EQ(0, t->stat()) << id;
    }
    t->commitBulkInsert();
    ASSERT_EQ(0, t->stat());

    for (const auto& r : rows)
    {
        seekId(*t, r.id);
        ASSERT_EQ(0, t->stat()) << r.id;
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes' clue and not a
        // megabyte of binary data.
        EXPECT_TRUE(valueOf("body") == r.body) << r.id << ": " << valueOf("body").size() << " bytes";
        EXPECT_TRUE(valueOf("raw") == r.raw) << r.id << ": " << valueOf("raw").size() << " bytes";
    }
    for (int id = 10; id < 20; ++id)
    {
        seekId(*t, id);
        ASSERT_EQ(0, t->stat()) << id;
        EXPECT_TRUE(valueOf("body") == bytes(id * 100, id)) << id;
    }

    // No record looks complete without its values: a failed 93, or a
    // header that is not this record's, is the read's status.
    countingEntry::longValues() = [](void*) { return short(2); };
    seekId(*t, 2);
    EXPECT_EQ(2, t->stat());
    EXPECT_EQ("", valueOf("body")) << "no value from another record stays";
    // Static, so that the answer below can use it without a capture and its address stays valid
    // while the table reads it.
    static hvn::db::blobHeader foreign = {5, 1, 7, 0, 0};
    countingEntry::longValues() = [](void* data) {
        const std::uint64_t at = reinterpret_cast<std::uintptr_t>(&foreign);
        std::memcpy(data, &at, sizeof(at));
        return short(0);
    };
    seekId(*t, 2);
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, t->stat());
    // With the hook empty, entry() forwards operation 93 again. The same record must then read
    // normally, which shows that the two failures left nothing behind in the table.
    countingEntry::longValues() = nullptr;
    seekId(*t, 2);
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ("abc", valueOf("body"));
}

TEST_P(TypedTable, AReplyLongerThanTheBufferArrivesThroughTheCallback)
{
    if (!onServer())
        GTEST_SKIP() << "only the call library asks for a larger buffer";
    auto t = openItems();
    for (int id : {1, 2})
    {
        put(*t, id, "alpha");
        t->insert();
        ASSERT_EQ(0, t->stat());
    }
    // A shorter definition of the same table: its records come longer than
    // the table's buffer.
    const short SHORT = 3;
    ASSERT_EQ(0, addTable(*store->store, SHORT, "short", {{"id", ft_integer, 4, 0}, {"x", ft_integer, 4, 0}},
                          {{{0, 0x0002}}}));
    tabledef* shortDef = (*store)->tableDefs(SHORT);
    shortDef->setMysqlNullMode(true);
    shortDef->setFielddefsPtr()[1].setNullable(true, true);  // the same null byte as the table's
    shortDef->calcReclordlen(true);
    tablePtr s(new testedTable(db));
    // Opened on the URI of the items table but with the two-field definition, so the buffer is
    // laid out for far less than a stored record brings.
    s->openWith(store->store, SHORT, uri, true);
    ASSERT_EQ(0, s->stat());
    // Taken before the first read, as that read is expected to enlarge the buffer.
    const unsigned int before = s->dataBufferLen();
    s->setKeyNum(0);
    s->seekFirst();
    ASSERT_EQ(0, s->stat());
    EXPECT_LT(before, s->dataBufferLen()) << "grown by the callback";
    // Both pointers must follow the growth; if one kept the old address, the getters would read a
    // buffer that is no longer in use.
    EXPECT_EQ(s->data(), s->dataBak());
    EXPECT_LE(s->datalen(), s->dataBufferLen());
    EXPECT_EQ(1, s->getFVint("id"));
    s->seekNext();
    ASSERT_EQ(0, s->stat());
    EXPECT_EQ(2, s->getFVint("id"));
}

TEST_P(TypedTable, DefaultImageAliasesAndTheKeyDescription)
{
    auto t = openItems();
    const tabledef* def = t->tableDef();
    const unsigned int reclen = def->m_recordlen;
    // A default image with every byte set: null bits and values.
    std::vector<unsigned char> image(reclen, 0x5A);
    // Set on the store and not on the table, which is already open and must pick up the image at
    // its next clearBuffer().
    ASSERT_TRUE(store->store->setDefaultImage(ITEMS, image.data(), static_cast<ushort_qv>(image.size())));
    t->clearBuffer(table::defaultNull);
    const std::size_t nulls = onServer() ? def->m_nullbytes : 0;
    if (onServer())
    {
        EXPECT_EQ(image, std::vector<unsigned char>(t->record(), t->record() + reclen)) << "the default record";
        // clearNull zeroes the null bytes at the front and keeps the default values behind them,
        // so the two parts are compared separately.
        t->clearBuffer(table::clearNull);
        ASSERT_LT(0u, nulls);
        EXPECT_EQ(std::vector<unsigned char>(nulls, 0), std::vector<unsigned char>(t->record(), t->record() + nulls));
        EXPECT_EQ(std::vector<unsigned char>(image.begin() + nulls, image.end()),
                  std::vector<unsigned char>(t->record() + nulls, t->record() + reclen));
    }
    else
        EXPECT_EQ(std::vector<unsigned char>(reclen, 0), std::vector<unsigned char>(t->record(), t->record() + reclen))
            << "no default image outside MySQL null mode";
    const unsigned char* header = reinterpret_cast<const unsigned char*>(def);
    // These four header bytes, 359 to 362, must still be zero after a default image was set and
    // used.
    EXPECT_EQ(std::vector<unsigned char>(4, 0), std::vector<unsigned char>(header + 359, header + 363));
    EXPECT_LE(reclen, t->dataBufferLen());
    // A fill that used the buffer's length in place of the record's would leave non-zero bytes
    // here.
    for (unsigned int i = reclen; i < t->dataBufferLen(); ++i)
        ASSERT_EQ(0, static_cast<unsigned char*>(t->dataBak())[i]) << "past the image, at " << i;

    put(*t, 7, "golf");
    t->insert();
    ASSERT_EQ(0, t->stat());
    // The value was written as "name" and is read as "title", so the alias must lead to the same
    // field.
    t->setAlias("name", "title");
    seekId(*t, 7);
    ASSERT_EQ(0, t->stat());
    EXPECT_STREQ("golf", t->getFVstr("title"));
    char text[256];
    t->keyValueDescription(text, sizeof(text));
    EXPECT_STREQ("table:items\nstat:0\nid = 7\n", text);
    seekId(*t, 8);
    // Size 20 leaves 19 characters and the zero: the first line takes 12 and the second 7, line
    // ends included, so the key line no longer fits.
    t->keyValueDescription(text, 20);
    EXPECT_STREQ("table:items\nstat:4\n", text) << "cut to its size";
}

TEST_P(TypedTable, AStaleStampIsRefusedBetweenTwoConnections)
{
    if (!onServer())
        GTEST_SKIP() << "update stamps are the server's";
    const short STAMPED = 4;
    ASSERT_EQ(0, addTable(*store->store, STAMPED, "stamped",
                          {{"id", ft_integer, 4, 0}, {"v", ft_integer, 4, 0}, {"at", ft_mytimestamp, 7, 0}},
                          {{{0, 0x0002}}}));
    tabledef* sd = (*store)->tableDefs(STAMPED);
    sd->setMysqlNullMode(true);
    // Marked before calcReclordlen() runs; afterwards the definition must name field 2 as its
    // update stamp.
    sd->setFielddefsPtr()[2].setTimeStampOnUpdate(true);
    sd->calcReclordlen(true);
    ASSERT_TRUE(sd->m_onUpdateStampField == 2);
    const std::string at = server.uri("shop", "dbfile=stamped");
    std::vector<unsigned char> image(reinterpret_cast<unsigned char*>(sd),
                                     reinterpret_cast<unsigned char*>(sd) + sd->size());
    unsigned char posblk[128] = {};
    uint_qv len = static_cast<uint_qv>(image.size());
    std::string key = at;
    ASSERT_EQ(0, db->qorp(14, posblk, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 2));

    // A second handle with its own connect, so the two tables change the record independently of
    // each other.
    nsdatabase* other = new nsdatabase();
    ASSERT_TRUE(other->connect(server.uri("shop").c_str()));
    tablePtr a(new testedTable(db)), b(new testedTable(other));
    a->openWith(store->store, STAMPED, at, true);
    b->openWith(store->store, STAMPED, at, true);
    ASSERT_EQ(0, a->stat());
    ASSERT_EQ(0, b->stat());
    // Switched on for a alone; b updates without the check and plays the other party.
    EXPECT_TRUE(a->setUpdateConflictCheck(true)) << "the definition names a stamp";
    a->clearBuffer();
    a->setFV("id", 1);
    a->setFV("v", 1);
    a->insert();
    ASSERT_EQ(0, a->stat());
    // Both tables now hold the record with the same stamp. The update through b then makes the
    // copy in a stale.
    for (testedTable* t : {a.get(), b.get()})
        seekId(*t, 1);
    b->setFV("v", 2);
    b->update();
    ASSERT_EQ(0, b->stat());

    a->setFV("v", 3);
    a->update();
    EXPECT_EQ(STATUS_CHANGE_CONFLICT, a->stat());
    a->del(true);
    EXPECT_EQ(STATUS_CHANGE_CONFLICT, a->stat()) << "171 with the stamp A read";
    seekId(*b, 1);
    EXPECT_EQ(2, b->getFVint("v")) << "nothing written";
    // Reading again gives a the stamp stored by b's update, so the next update is accepted.
    seekId(*a, 1);
    a->setFV("v", 4);
    a->update();
    EXPECT_EQ(0, a->stat()) << "with the stamp as stored";
    // b works on the handle other and has to go before it.
    b.reset();
    other->release();
}

// Each TEST_P above runs once per back end, with GetParam() telling which; the function supplies a
// readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, TypedTable, ::testing::Values(LOCAL_ENGINE, SERVER),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             return std::string(i.param == SERVER ? "Server" : "LocalEngine");
                         });

}  // namespace

namespace {

/// Tables over definitions held by the test alone (no file is opened).
class TableOnADefinition : public ::testing::Test
{
protected:
    nsdatabase* db = nullptr;
    // Owns the bytes def points into. Tables get the address of def as their slot, so both must
    // outlive them.
    std::vector<unsigned char> image;
    tabledef* def = nullptr;

    void SetUp() override { db = new nsdatabase(); }
    void TearDown() override { db->release(); }

    tablePtr make(const std::vector<unsigned char>& block)
    {
        image = block;
        def = reinterpret_cast<tabledef*>(image.data());
        // The block was copied, so its address has changed. These calls are made to set the
        // definition's pointers for the new place; their results are not needed.
        def->setFielddefsPtr();
        def->setKeydefsPtr();
        tablePtr t(new testedTable(db));
        t->init(&def, 1, true, false);
        return t;
    }
};

std::vector<unsigned char> definitionOf(const std::vector<std::pair<unsigned char, unsigned short>>& fields,
                                        const std::vector<unsigned char>& keyFields = {})
{
    // Room for the header, 124 bytes for each field and 26 for the key if there is one, all zero
    // to begin with.
    std::vector<unsigned char> block(TABLEDEF_HEADER_SIZE + 124 * fields.size() + (keyFields.empty() ? 0 : 26), 0);
    // Built inside the vector's memory by placement new, so the vector owns it and it must not be
    // deleted.
    tabledef* t = new (block.data()) tabledef();
    t->setTableName("t");
    t->fieldCount = static_cast<std::uint16_t>(fields.size());
    t->keyCount = keyFields.empty() ? 0 : 1;
    fielddef* fds = t->setFielddefsPtr();
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        fds[i].setName(("f" + std::to_string(i)).c_str());
        fds[i].type = fields[i].first;
        fds[i].len = fields[i].second;
    }
    if (!keyFields.empty())
    {
        keydef* kd = t->setKeydefsPtr();
        kd->segmentCount = static_cast<std::uint8_t>(keyFields.size());
        for (std::size_t s = 0; s < keyFields.size(); ++s)
            kd->segments[s].fieldNum = keyFields[s];
    }
    // Runs after the fields and the key are filled in, because the record length follows from
    // them.
    t->calcReclordlen(true);
    // A field type in this range marks the record as variable; the test of the empty packed image
    // depends on it.
    for (const auto& f : fields)
        if (f.first >= ft_myvarchar && f.first <= ft_mywvarbinary)
            t->optionFlags |= TABLE_OPTION_VARFIELD;
    return block;
}

TEST_F(TableOnADefinition, TheUseCountOfADefinitionNeverWraps)
{
    auto first = make(definitionOf({{ft_integer, 4}}));
    std::vector<tablePtr> more;
    // With the first one, 301 tables use the definition. A count that wrapped at 256 would read
    // 301 - 256 = 45 here.
    for (int i = 0; i < 300; ++i)
    {
        more.emplace_back(new testedTable(db));
        more.back()->init(&def, 1, true, false);
    }
    EXPECT_EQ(255, def->m_inUse) << "held at its top, never back to 0 while tables use it";
}

TEST_F(TableOnADefinition, ARecordOfLengthZeroIsRefused)
{
    auto t = make(definitionOf({}));
    EXPECT_EQ(STATUS_INVALID_RECLEN, t->stat());
    // Without fields even index 0 is out of range, so the getter gives 0 and replaces the status
    // with its own.
    EXPECT_EQ(0, t->getFVint(short(0)));
    EXPECT_EQ(STATUS_INVARID_FIELD_IDX, t->stat());
}

TEST_F(TableOnADefinition, AKeyImagePastTheKeyBufferIsNeverWritten)
{
    // Five segments of 255 bytes: 1,275 bytes for a 1,023-byte key buffer.
    auto t = make(definitionOf({{ft_string, 255}, {ft_string, 255}, {ft_string, 255}, {ft_string, 255},
                                {ft_string, 255}},
                               {0, 1, 2, 3, 4}));
    ASSERT_EQ(0, t->stat());
    t->setKeyNum(0);
    // Larger than the complete 1,275-byte key, so a write past the limit would show up in the
    // comparison and not damage other memory.
    std::vector<unsigned char> key(2100, 0xEE);
    EXPECT_EQ(0, t->writeKeyDataTo(key.data(), 0));
    EXPECT_EQ(STATUS_KEYBUFFERTOOSMALL, t->stat());
    EXPECT_EQ(std::vector<unsigned char>(2100, 0xEE), key) << "nothing written";
    t->setStat(0);
    // 3 * 255 = 765 bytes stay under 1,023, while the 0 passed before meant all five segments.
    EXPECT_EQ(765, t->writeKeyDataTo(key.data(), 3)) << "the first three segments fit";

    for (int type : {nstable::changeCurrentCc, nstable::changeInKey})
    {
        t->setStat(0);
        t->update(static_cast<nstable::eUpdateType>(type));
        EXPECT_EQ(STATUS_KEYBUFFERTOOSMALL, t->stat()) << type;
    }
    t->setStat(0);
    t->del(true);
    EXPECT_EQ(STATUS_KEYBUFFERTOOSMALL, t->stat());
}

TEST_F(TableOnADefinition, AVariableLengthImageEndsInsideTheRecord)
{
    // The image is the 4 bytes ahead of the field plus the used part of it. A note ends with its
    // zero, so 'a', 'b', 0 gives 4 + 3. An lvar ends with a chunk length of 0, so 2 + 2 + 2 bytes
    // give 4 + 6. Without an end inside the field all 24 bytes count.
    struct
    {
        unsigned char type;
        std::vector<unsigned char> tail;  // the last field's bytes
        unsigned int want;                // image length (field at 4, record 24)
    } cases[] = {
        {ft_note, {'a', 'b', 0}, 4 + 3},
        {ft_note, std::vector<unsigned char>(20, 'x'), 24},  // no zero: the whole field
        {ft_lvar, {2, 0, 'a', 'b', 0, 0}, 4 + 6},
        {ft_lvar, {30, 0, 'a'}, 24},  // a chunk past the record
        {ft_lvar, {2, 0, 'a', 'b', 2, 0, 'c', 'd'}, 24},  // no end mark
    };
    for (const auto& c : cases)
    {
        auto t = make(definitionOf({{ft_integer, 4}, {c.type, 20}}));
        def->flags.all |= TABLEFLAG_VAR_LEN;
        std::memset(t->record(), 0, 24);
        std::memcpy(t->record() + 4, c.tail.data(), c.tail.size());
        // In the cases expecting 24 the rest is filled with 'z', so no stray zero can act as an
        // end. After the two chunks of the last case the next length reads as 0x7A7A, far past the
        // record.
        if (c.tail.size() == 20 || c.want == 24)
            std::memset(t->record() + 4 + c.tail.size(), 'z', 20 - c.tail.size());
        EXPECT_EQ(c.want, t->getWriteImageLen()) << int(c.type) << " " << c.tail.size();
    }
}

TEST_F(TableOnADefinition, TheRecordHashStaysInTheData)
{
    auto t = make(definitionOf({{ft_string, 2}}));
    ASSERT_EQ(0, t->stat());
    t->record()[0] = 0x01;
    t->record()[1] = 0x02;
    t->setDatalen(2);
    EXPECT_EQ(139u, t->getRecordHash());
    // A data length past the buffer reads no further than the buffer.
    t->setDatalen(0xFFFFFFF0u);
    t->getRecordHash();
    EXPECT_EQ(0, t->stat());

    auto none = make(definitionOf({}));
    // Binding the empty definition has already set a status; it is cleared so that the one checked
    // below comes from getRecordHash().
    none->setStat(0);
    EXPECT_EQ(0u, none->getRecordHash());
    EXPECT_EQ(STATUS_INVARID_FIELD_IDX, none->stat());
}

TEST_F(TableOnADefinition, AnEmptyPackedImageIsRefused)
{
    auto t = make(definitionOf({{ft_integer, 4}, {ft_myvarchar, 31}}));
    ASSERT_EQ(0, t->stat());
    // Makes sure the table takes the packed path, without which the empty image would not be put
    // to the test.
    ASSERT_TRUE(t->valiableFormatType());
    t->setDatalen(0);
    t->onReadAfter();
    EXPECT_EQ(STATUS_BUFFERTOOSMALL, t->stat());
}

TEST_F(TableOnADefinition, TheBookmarkList)
{
    auto t = make(definitionOf({{ft_integer, 4}}));
    t->setBookmarkLen(6);
    std::vector<unsigned char> entries(8 * 6000, 0);
    for (unsigned i = 0; i < 6000; ++i)
    {
        // Each 8-byte entry has the bookmark length 6 in its first byte and the bookmark from byte
        // 2 on. The entry's own number goes into the first four bytes of the bookmark, so it can
        // be recognised when read back.
        entries[i * 8] = 6;
        std::memcpy(&entries[i * 8 + 2], &i, 4);
    }
    t->insertBookmarks(0, entries.data(), 3);
    ASSERT_EQ(0, t->stat());
    EXPECT_EQ(3, t->bookmarksCount());
    BOOKMARK bm = t->bookmarks(2);
    EXPECT_FALSE(bm.isEmpty());
    EXPECT_EQ(2u, bm.val[0]);
    // Three bookmarks have the indexes 0 to 2, so 3 is the first one outside: an empty bookmark
    // and a status come back.
    bm = t->bookmarks(3);
    EXPECT_TRUE(bm.isEmpty());
    EXPECT_EQ(STATUS_PROGRAM_ERROR, t->stat());
    t->moveBookmarks(3);
    EXPECT_NE(0, t->stat()) << "no bookmark to read by";

    // 6,000 entries of 8 bytes pass the first 40,960-byte list.
    t->insertBookmarks(0, entries.data(), 6000);
    ASSERT_EQ(0, t->stat());
    // Inserting at 0 again starts the list over: the count is 6,000 and not 6,003.
    EXPECT_EQ(6000, t->bookmarksCount());
    bm = t->bookmarks(5999);
    std::uint32_t last;
    std::memcpy(&last, bm.val, 4);
    // The last entry lies behind the first 40,960 bytes, as 5,999 * 8 = 47,992, so it is right
    // only if the growth kept the order.
    EXPECT_EQ(5999u, last);
}

}  // namespace
