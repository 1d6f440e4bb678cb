// Writable records through a typed table, on the local engine library and on
// a server the test starts on a loopback port.  Every call goes through a
// wrapping entry that counts the reads by key.

#include "recordsetSupport.h"

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/statusCodes.h"
#include "tests/schema/engineSupport.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace qvtest;

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

// Runs writable records against a real table: insert, read, save, update, delete, failed calls,
// update conflicts and field aliases. The accessor opens a table with its definition and reaches
// the record factory. SetUp puts countingEntry in front of the back end's entry point, so that a
// test can tell whether a call looked up a key, and TearDown puts the saved entry back. A record
// works through its table and shares the table's position and status, so tests often move the
// table first, act on the record, and then check the table.
struct writableRecordTestAccess : public table
{
    explicit writableRecordTestAccess(nsdatabase* db) : table(db) {}

    void openWith(dbdef* store, short id, const std::string& uri, bool mysqlNull)
    {
        open(uri.c_str());
        // The definition is set only on an open table. A failure stays in stat(), which the
        // fixture's open() checks.
        if (stat())
            return;
        setSchemaStore(store);
        init(store->tableDefPtr(id), id, true, mysqlNull);
    }
    static writableRecord* create(table* tb, const fdNmaeAlias* alias) { return writableRecord::create(tb, alias); }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

namespace {

using namespace qvrecordset;
typedef writableRecordTestAccess testedTable;

struct tableRelease
{
    // Tables and records are reference counted, so both smart pointers give back a reference
    // instead of deleting the object.
    void operator()(testedTable* t) const { t->release(); }
};
typedef std::unique_ptr<testedTable, tableRelease> tablePtr;

struct recordRelease
{
    void operator()(writableRecord* r) const { r->release(); }
};
typedef std::unique_ptr<writableRecord, recordRelease> recordPtr;

/// A writable record of the table with the holder's reference.
recordPtr recordOf(table* tb, const fdNmaeAlias* aliases = nullptr)
{
    writableRecord* r = testedTable::create(tb, aliases);
    // Taken before the record enters recordPtr, whose deleter gives back exactly this reference.
    r->addref();
    return recordPtr(r);
}

/// Counts the reads by key (operation 5) of the bound entry.
struct countingEntry
{
    // The wrapped entry and the counter are function statics, because entry() is installed as a
    // plain function pointer and has no object to keep them in. real() must be filled before
    // entry() is installed, since entry() forwards to it unconditionally.
    static BTRCALLID_PTR& real()
    {
        static BTRCALLID_PTR r = nullptr;
        return r;
    }
    static int& seeks()
    {
        static int n = 0;
        return n;
    }
    static short entry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* cid)
    {
        // The remainder drops whole hundreds from the operation, so 5, 105 and 205 all count as a
        // read by key.
        if (op % 100 == 5)
            ++seeks();
        return real()(op, posblk, data, datalen, keybuf, keylen, keynum, cid);
    }
};

enum backEnd
{
    LOCAL_ENGINE,
    SERVER
};

const short ITEMS = 1;
const short STAMPED = 2;

/// The message and status nstable::throwError gives for a status or for
/// a table's status.
template <class From>
std::pair<std::string, int> thrownBy(const char* caption, From from)
{
    // Lets the library build the expected text itself, so the tests need not repeat its wording.
    // The type of from, a status or a table pointer, selects the overload of throwError.
    try
    {
        nstable::throwError(caption, from);
    }
    catch (const hvn::rtl::exception& e)
    {
        return {messageOf(e), *hvn::rtl::getCode(e)};
    }
    // Reached only when nothing was thrown; the pair is then an empty text and 0.
    return {};
}

class WritableRecord : public ::testing::TestWithParam<backEnd>
{
protected:
    tempDir dir;
    TempDir serverDir;
    ServerProcess server;
    nsdatabase* db = nullptr;
    std::unique_ptr<schemaOn> store;
    std::string uri;
    // The entry point found by SetUp, put back by TearDown so that the next test does not wrap the
    // wrapper again.
    BTRCALLID_PTR saved = nullptr;

    bool onServer() const { return GetParam() == SERVER; }

    void SetUp() override
    {
        g_enableAutoReconnect = false;
        // The counter is static and would otherwise carry over from the test before.
        countingEntry::seeks() = 0;
        if (onServer())
        {
            saved = getQvrllaEntryPoint();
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
            wrappedEngine::install();
            // Read after install(), so that countingEntry forwards to whatever entry is in place
            // by then.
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
        // Key 0 on the auto-increment id (unique).
        uri = makeTable(ITEMS, "items",
                        {{"id", ft_autoinc, 4, 0}, {"qty", ft_integer, 4, 0}, {"name", ft_string, 20, 0}});
    }
    void TearDown() override
    {
        store.reset();  // releases the database handle
        // Restored only after the handle is released, so the calls made by that release still pass
        // through the wrapper. The branch must match SetUp, since each back end has its own entry
        // point.
        if (onServer())
            setQvrllaEntryPoint(saved);
        else
            setBtrvEntryPoint(saved);
    }

    /// Adds the definition to the store and makes its table; its URI.
    std::string makeTable(short id, const char* name, const std::vector<fieldSpec>& fields, int stampField = -1)
    {
        // Modifiable, of the field's own type (extended).
        EXPECT_EQ(0, addTable(*store->store, id, name, fields, {{{0, 0x0102}}}));
        tabledef* def = (*store)->tableDefs(id);
        // The function returns a value, which rules out the ASSERT macros of gtest; a missing
        // definition ends it with an empty path instead.
        if (!def)
            return std::string();
        if (onServer())
        {
            def->setMysqlNullMode(true);
            // Set before the definition is copied into image below, or the server would not get
            // the mark. The local engine's branch ignores stampField.
            if (stampField >= 0)
                def->setFielddefsPtr()[stampField].setTimeStampOnUpdate(true);
            def->calcReclordlen(true);
            const std::string at = server.uri("shop", std::string("dbfile=") + name);
            std::vector<unsigned char> image(reinterpret_cast<unsigned char*>(def),
                                             reinterpret_cast<unsigned char*>(def) + def->size());
            unsigned char posblk[128] = {};
            uint_qv len = static_cast<uint_qv>(image.size());
            std::string key = at;
            EXPECT_EQ(0, db->qorp(14, posblk, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 2));
            return at;
        }
        const std::string at = dir.file((std::string(name) + ".dat").c_str());
        std::vector<unsigned char> spec(16 + 16 * 8, 0);
        (*store)->getFileSpec(reinterpret_cast<fileSpec*>(spec.data()), id, static_cast<uint_qv>(spec.size()));
        EXPECT_EQ(0, (*store)->stat());
        db->createTable(reinterpret_cast<fileSpec*>(spec.data()), static_cast<uint_qv>(spec.size()), at.c_str(), 0);
        EXPECT_EQ(0, db->stat());
        return at;
    }

    tablePtr open(nsdatabase* on, short id, const std::string& at)
    {
        tablePtr t(new testedTable(on));
        // The definitions come from the fixture's store even when the table is opened on another
        // connection.
        t->openWith(store->store, id, at, onServer());
        EXPECT_EQ(0, t->stat());
        t->setKeyNum(0);
        return t;
    }
    tablePtr openItems() { return open(db, ITEMS, uri); }

    // Only for fields 4 bytes long, because setBin takes exactly 4 bytes from v.
    static void setInt(writableRecord& r, const char* name, int v)
    {
        hvn::db::protocol::qorp::client::field f = r[name];
        f.setBin(&v, 4);  // a setter that marks the field changed
    }
    static void setText(writableRecord& r, const char* name, const char* v)
    {
        hvn::db::protocol::qorp::client::field f = r[name];
        FA::setFVA(f, v);
    }

    /// Inserts a record through the table itself; its id.
    static int put(testedTable& t, int qty, const char* name)
    {
        // id is left at its cleared value, so the table assigns one, and the insert brings it back
        // into the buffer it is read from below.
        t.clearBuffer();
        t.setFV("qty", qty);
        t.setFV("name", name);
        t.insert();
        EXPECT_EQ(0, t.stat());
        return t.getFVint("id");
    }
    static void seekId(testedTable& t, int id)
    {
        // Reports only through stat(): several tests seek a record that must be absent.
        t.clearBuffer();
        t.setFV("id", id);
        t.seek();
    }
    static int count(testedTable& t)
    {
        int n = 0;
        // Walks the current key from its first record until a status ends the loop. The table has
        // no current record afterwards, so a test has to seek again before it works on one.
        for (t.seekFirst(); t.stat() == 0; t.seekNext())
            ++n;
        return n;
    }
};

TEST_P(WritableRecord, InsertBringsTheAssignedValueBackAndReadsFindIt)
{
    tablePtr t = openItems();
    recordPtr r = recordOf(t.get());
    ASSERT_EQ(3, r->size());
    setInt(*r, "qty", 5);
    setText(*r, "name", "alpha");
    r->insert();
    const int first = (*r)["id"].i();
    EXPECT_GT(first, 0);
    // After the first insert the record holds the assigned id. Setting it back to 0 asks for a new
    // one; keeping it would repeat the key.
    setInt(*r, "id", 0);
    setText(*r, "name", "bravo");
    r->insert();
    EXPECT_EQ(first + 1, (*r)["id"].i());

    recordPtr other = recordOf(t.get());
    setInt(*other, "id", first);
    EXPECT_TRUE(other->read());
    EXPECT_EQ(5, (*other)["qty"].i());
    EXPECT_STREQ("alpha", (*other)["name"].c_str());

    // Keys already in the table's buffer.
    seekId(*t, first + 1);
    // The record itself still holds the first id, so finding bravo shows that the key came from
    // the table's buffer.
    EXPECT_TRUE(other->read(true));
    EXPECT_STREQ("bravo", (*other)["name"].c_str());

    setInt(*other, "id", first + 10);
    EXPECT_FALSE(other->read());
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());
    EXPECT_STREQ("bravo", (*other)["name"].c_str()) << "a failed read leaves the record";

    // By bookmark.
    seekId(*t, first);
    ASSERT_EQ(0, t->stat());
    BOOKMARK bm = t->bookmark();
    ASSERT_EQ(0, t->stat());
    seekId(*t, first + 1);
    // The table was moved to the second record in between, so alpha can only have come through the
    // bookmark.
    EXPECT_TRUE(other->read(bm));
    EXPECT_STREQ("alpha", (*other)["name"].c_str());

    // A duplicate key: the table form of the text, the table's status.
    setInt(*other, "id", first);
    try
    {
        other->insert();
        ADD_FAILURE() << "a duplicate key was inserted";
    }
    catch (const hvn::rtl::exception& e)
    {
        EXPECT_EQ(STATUS_DUPPLICATE_KEYVALUE, t->stat());
        // The table still has the failing status here, so throwError on it rebuilds the same text
        // and code that the record threw.
        EXPECT_EQ(thrownBy("Insert record", t.get()), std::make_pair(messageOf(e), *hvn::rtl::getCode(e)));
    }

    // The default image.
    other->clear();
    EXPECT_EQ(0, (*other)["id"].i());
    EXPECT_STREQ("", (*other)["name"].c_str());
}

TEST_P(WritableRecord, SaveInsertsAnAbsentKeyUpdatesAPresentOneAndWritesNothingOnAnotherStatus)
{
    tablePtr t = openItems();
    const int id = put(*t, 1, "old");
    recordPtr r = recordOf(t.get());
    setInt(*r, "id", id);
    setInt(*r, "qty", 2);
    setText(*r, "name", "new");
    // The key exists, so save must update: the count below stays at 1.
    r->save();
    seekId(*t, id);
    EXPECT_EQ(2, t->getFVint("qty"));
    EXPECT_STREQ("new", t->getFVstr("name"));
    EXPECT_EQ(1, count(*t));

    // No record has this id, so save inserts one. The id given is not 0 and is kept as it is.
    setInt(*r, "id", id + 5);
    setText(*r, "name", "added");
    r->save();
    EXPECT_EQ(id + 5, (*r)["id"].i());
    EXPECT_EQ(2, count(*t));

    // A read failing with another status (an invalid key number).
    t->setKeyNum(9);
    // The table has only key 0. If save took every failed read for an absent key, it would insert
    // id + 7 here and the count at the end would be 3.
    setInt(*r, "id", id + 7);
    try
    {
        r->save();
        ADD_FAILURE() << "a failed read was taken";
    }
    catch (const hvn::rtl::exception& e)
    {
        const short stat = t->stat();
        EXPECT_NE(0, stat);
        EXPECT_NE(STATUS_NOT_FOUND_TI, stat);
        // The cast selects the overload for a status. The caption is the one used for updates,
        // with its trailing space.
        EXPECT_EQ(thrownBy("activeTable update ", static_cast<short_qv>(stat)), std::make_pair(messageOf(e), *hvn::rtl::getCode(e)));
    }
    // count() scans the current key, so a valid one has to be set again first.
    t->setKeyNum(0);
    EXPECT_EQ(2, count(*t)) << "nothing written";
}

// Without conflict checking an update lays the changed fields over the
// record as stored: another connection's change to another field survives.
TEST_P(WritableRecord, UpdateWritesOnlyTheChangedFields)
{
    tablePtr t = openItems();
    const int id = put(*t, 1, "first");
    recordPtr r = recordOf(t.get());
    setInt(*r, "id", id);
    ASSERT_TRUE(r->read());

    // The server gets a real second connection; on the local engine a second table on the same
    // handle plays that part.
    nsdatabase* second = onServer() ? new nsdatabase() : db;
    if (onServer())
    {
        ASSERT_TRUE(second->connect(server.uri("shop").c_str()));
    }
    {
        // The inner scope releases this table before the connection it was opened on.
        tablePtr other = open(second, ITEMS, uri);
        seekId(*other, id);
        ASSERT_EQ(0, other->stat());
        other->setFV("name", "changed");
        other->update();
        ASSERT_EQ(0, other->stat());
    }
    if (onServer())
        second->release();

    // The record still holds the name "first" from its read. Writing all of its fields would undo
    // the other table's "changed"; only qty may go out.
    setInt(*r, "qty", 9);
    r->update();
    seekId(*t, id);
    EXPECT_EQ(9, t->getFVint("qty"));
    EXPECT_STREQ("changed", t->getFVstr("name"));
}

TEST_P(WritableRecord, DeleteWithoutReadAndAFailingRead)
{
    tablePtr t = openItems();
    const int a = put(*t, 1, "a");
    const int b = put(*t, 2, "b");
    recordPtr r = recordOf(t.get());
    setInt(*r, "id", b);
    ASSERT_TRUE(r->read());

    // The table is on a: del(true, true) copies nothing, reads nothing and
    // deletes the current record.
    seekId(*t, a);
    ASSERT_EQ(0, t->stat());
    // The record holds b while the table stands on a, so the row that disappears shows whether the
    // record's key or the table's position decided. The counter must not move, because no lookup
    // is allowed.
    const int seeks = countingEntry::seeks();
    r->del(true, true);
    EXPECT_EQ(seeks, countingEntry::seeks());
    seekId(*t, a);
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());
    seekId(*t, b);
    EXPECT_EQ(0, t->stat());

    // Without arguments the delete looks up the record's own key first and so removes b, wherever
    // the table stands.
    r->del();
    seekId(*t, b);
    EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());

    // Both rows are gone, but the record still holds the id of b. The lookup that precedes either
    // call now finds nothing, and each must throw under its own caption.
    for (bool update : {false, true})
        try
        {
            update ? r->update() : r->del();
            ADD_FAILURE() << "a failing read was taken";
        }
        catch (const hvn::rtl::exception& e)
        {
            const char* caption = update ? "activeTable update " : "activeTable delete ";
            EXPECT_EQ(thrownBy(caption, static_cast<short_qv>(STATUS_NOT_FOUND_TI)), std::make_pair(messageOf(e), *hvn::rtl::getCode(e)));
            EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());
        }
}

TEST_P(WritableRecord, ConflictCheckingRefusesARecordChangedElsewhere)
{
    if (!onServer())
        GTEST_SKIP() << "update stamps are the server's";
    // Field 2, at, is the one stamped on update; every write elsewhere gives the record a new
    // stamp to compare.
    const std::string at = makeTable(STAMPED, "stamped",
                                     {{"id", ft_integer, 4, 0}, {"v", ft_integer, 4, 0}, {"at", ft_mytimestamp, 7, 0}},
                                     2);
    nsdatabase* other = new nsdatabase();
    ASSERT_TRUE(other->connect(server.uri("shop").c_str()));
    tablePtr a = open(db, STAMPED, at), b = open(other, STAMPED, at);
    EXPECT_TRUE(a->setUpdateConflictCheck(true));
    recordPtr r = recordOf(a.get());
    setInt(*r, "id", 1);
    setInt(*r, "v", 1);
    r->insert();
    // Brings the stamp stored by the server into the record, which the later comparison depends
    // on.
    ASSERT_TRUE(r->read());

    seekId(*b, 1);
    b->setFV("v", 2);
    b->update();
    ASSERT_EQ(0, b->stat());

    setInt(*r, "v", 3);
    try
    {
        // The record carries the stamp from its own read, older than the one left by the update
        // through b, so the write is refused and v stays 2.
        r->update(false, true);
        ADD_FAILURE() << "a stale record was written";
    }
    catch (const hvn::rtl::exception& e)
    {
        EXPECT_EQ(STATUS_CHANGE_CONFLICT, *hvn::rtl::getCode(e));
        // A position of 0 means that the message starts with the caption; the text after it is
        // left open.
        EXPECT_EQ(0u, messageOf(e).find("[Update record]\n")) << messageOf(e);
    }
    seekId(*b, 1);
    EXPECT_EQ(2, b->getFVint("v"));
    // Read again, the record carries the stored stamp.
    ASSERT_TRUE(r->read());
    setInt(*r, "v", 4);
    r->update(false, true);
    seekId(*b, 1);
    EXPECT_EQ(4, b->getFVint("v"));
    // b was opened on the other connection and has to go before it; left to the end of the test,
    // it would be released after.
    b.reset();
    other->release();
}

// The alias map is the caller's: the record reads it while it is made only.
TEST_P(WritableRecord, AliasesOutliveTheirMap)
{
    tablePtr t = openItems();
    fdNmaeAlias* aliases = new fdNmaeAlias();
    aliases->set("qty", "amount");
    recordPtr r = recordOf(t.get(), aliases);
    // Deleted before the alias is first used, so the name amount must already be part of the
    // record.
    delete aliases;
    setInt(*r, "amount", 7);
    setText(*r, "name", "x");
    r->insert();
    recordPtr back = recordOf(t.get());
    setInt(*back, "id", (*r)["id"].i());
    ASSERT_TRUE(back->read());
    EXPECT_EQ(7, (*back)["qty"].i());
    // The alias belongs to the one record it was given to: a record made without aliases has qty
    // and does not know amount.
    EXPECT_EQ(-1, back->indexByName("amount"));
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, WritableRecord, ::testing::Values(LOCAL_ENGINE, SERVER),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             // Becomes the suffix of the test name, where gtest allows only
                             // letters, digits and underscores.
                             return std::string(i.param == SERVER ? "Server" : "LocalEngine");
                         });

}  // namespace
