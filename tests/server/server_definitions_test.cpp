// Tables made from definitions on a real server, through the class
// library's table handle: long values that travel with the write and come
// behind the read (its 93 answered without a round trip), through bulk
// inserts and through a reconnection with an owner name; update stamps
// checked between two connections and written by the timestamp mode.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/myDateTime.h"
#include "definitionSupport.h"
#include "serverProcess.h"
#include "tests/support/testTable.h"

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// Tests tables built from definition images through class library handles on a real server.
// DefinitionTables starts the server and makes the database; create() sends an image as a new
// table, and open() gives a defTable whose record buffer is sized and addressed by the same kind
// of image. The long value tests write a doc with put() and compare it with what valuesOf() finds
// behind a read, while the stamp tests set two connections against each other. le() and leAt()
// turn numbers into little-endian bytes and back, for the lengths and stamps inside a record.
std::vector<unsigned char> le(std::uint64_t v, std::size_t n)
{
    std::vector<unsigned char> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Goes from the last byte to the first and shifts by 8 bits each time: the bytes 34 12 (hex) give
// 0x12 and then 0x1234. The result has room for 8 bytes.
std::uint64_t leAt(const unsigned char* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// A repeatable pattern: byte i is (i * 131 + seed) mod 256, so seed 1 starts with 1, 132, 7. Long
// values contain zero bytes, so they come back whole only if they are carried by length. Different
// seeds keep values of the same size apart.
std::string bytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed) & 0xFF);
    return s;
}

/// A table handle over a record buffer of the definition's length, keyed
/// by the 4-byte id of field 0.
class defTable : public testTable
{
public:
    defTable(nsdatabase* db, const std::vector<unsigned char>& image)
        : testTable(db), m_image(image), m_buf(defOf(image).m_recordlen, 0)
    {
        // The base class keeps working on this address, so m_buf must not be resized later;
        // clear() fills it in place for that reason.
        setData(m_buf.data());
        setBuflen(static_cast<uint_qv>(m_buf.size()));
    }

    // The offset comes from the image given at construction, so that image must have the same
    // fields as the table that is opened.
    unsigned char* field(int i) { return m_buf.data() + fieldAt(m_image, i); }
    std::vector<unsigned char> record() const { return m_buf; }
    void clear() { std::fill(m_buf.begin(), m_buf.end(), 0); }
    // Copied as bytes, because a field may start at any offset of the record.
    void putInt(int i, std::uint32_t v) { std::memcpy(field(i), &v, 4); }
    std::uint32_t intAt(int i)
    {
        std::uint32_t v;
        std::memcpy(&v, field(i), 4);
        return v;
    }
    /// Key 0 on `id`.
    void key0(std::uint32_t id)
    {
        std::memcpy(key, &id, 4);
        setKeyNum(0);
    }

private:
    std::vector<unsigned char> m_image;
    std::vector<unsigned char> m_buf;
};

// Lets unique_ptr give the handle back through release() and not through delete.
struct tableRelease
{
    void operator()(defTable* t) const { t->release(); }
};
typedef std::unique_ptr<defTable, tableRelease> defTablePtr;

class DefinitionTables : public ::testing::Test
{
protected:
    TempDir dir;
    ServerProcess server;
    // The handles made by connect(), in order: dbs[0] is the one from SetUp, which create() uses.
    // TearDown disconnects and releases them all.
    std::vector<nsdatabase*> dbs;

    void SetUp() override
    {
        // A global switch, turned off on both sides of a test so that only a test that turns it on
        // reconnects.
        g_enableAutoReconnect = false;
        ASSERT_TRUE(server.start(dir.path()));
        nsdatabase* db = connect();
        ASSERT_NE(nullptr, db);
        std::string key = server.uri("shop", "dbfile=quorvella_schema");
        unsigned char posblk[128] = {};
        uint_qv len = 0;
        // Key number -125 makes the database, which must exist before create() can put a table in
        // it.
        ASSERT_EQ(0, db->qorp(14, posblk, nullptr, &len, &key[0], static_cast<keylen_qv>(key.size()), -125));
    }
    void TearDown() override
    {
        g_enableAutoReconnect = false;
        for (nsdatabase* db : dbs)
        {
            db->disconnect();
            db->release();
        }
    }

    nsdatabase* connect()
    {
        nsdatabase* db = new nsdatabase();
        // Stored before the connect is tried, so TearDown releases the handle even when the
        // connect fails and null is returned.
        dbs.push_back(db);
        return db->connect(server.uri("shop").c_str()) ? db : nullptr;
    }
    std::string uri(const std::string& table) const { return server.uri("shop", "dbfile=" + table); }

    // The image is taken by value, since the request gets a writable pointer to its bytes.
    void create(const std::string& table, std::vector<unsigned char> image)
    {
        std::string key = uri(table);
        unsigned char posblk[128] = {};
        uint_qv len = static_cast<uint_qv>(image.size());
        ASSERT_EQ(0, dbs[0]->qorp(14, posblk, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 1));
    }

    // Returns the handle whatever the status of the open was, so the caller has to check stat().
    defTablePtr open(nsdatabase* db, const std::vector<unsigned char>& image, const std::string& table,
                     const char* owner = nullptr)
    {
        defTablePtr t(new defTable(db, image));
        t->open(uri(table).c_str(), QV_OPEN_NORMAL, owner);
        return t;
    }
};

// ---------------------------------------------------------------- long values

// id, a text (3 length bytes), a blob (4) and a small blob (2).
const std::vector<unsigned char> DOCS = definitionImage(
    "docs",
    {{"id", ft_integer, 4}, {"body", ft_mytext, 11, 1}, {"raw", ft_myblob, 12}, {"note", ft_myblob, 10}},
    {{{0}, 0x0002}});
// The two arrays run side by side: value i lies in field LONG_FIELDS[i] and has LENGTH_BYTES[i]
// length bytes before an 8-byte address. That gives the field lengths in DOCS: 3 + 8 = 11, 4 + 8 =
// 12 and 2 + 8 = 10.
const int LONG_FIELDS[] = {1, 2, 3};
const std::size_t LENGTH_BYTES[] = {3, 4, 2};

struct doc
{
    std::uint32_t id;
    std::string values[3];
};

/// Writes the record of d into t: its lengths and the addresses of d's bytes.
void put(defTable& t, const doc& d)
{
    t.clear();
    t.putInt(0, d.id);
    for (int i = 0; i < 3; ++i)
    {
        // The length takes as many bytes as its field has for it: 70000 is 0x011170 and goes into
        // three bytes as 70 11 01.
        const auto len = le(d.values[i].size(), LENGTH_BYTES[i]);
        std::memcpy(t.field(LONG_FIELDS[i]), len.data(), len.size());
        // An empty value gets a null address and not the pointer a string without bytes would
        // give.
        const std::uint64_t at = d.values[i].empty() ? 0 : reinterpret_cast<std::uintptr_t>(d.values[i].data());
        // The record holds the address and not the bytes, so d must stay alive and unchanged until
        // the write is done.
        std::memcpy(t.field(LONG_FIELDS[i]) + LENGTH_BYTES[i], &at, 8);
    }
    t.key0(d.id);
}

/// The values of the current record as the 93 after the read gives them.
std::vector<std::string> valuesOf(defTable& t)
{
    // Without a header the result is a list of one entry, which cannot equal the three values of a
    // doc, so sameValues() reports it.
    const hvn::db::blobHeader* h = t.getBlobHeader();
    if (!h)
        return {"<no header>"};
    std::vector<std::string> out;
    // The values differ in length, so the walk goes from field to field with next(). Each string
    // is built with its size, since a value may contain zero bytes.
    const hvn::db::blobField* f = h->nextFieldPtr();
    for (int i = 0; i < h->fieldCount; ++i, f = f->next())
        out.emplace_back(reinterpret_cast<const char*>(f->data()), +f->size);
    return out;
}

std::vector<std::string> valuesOf(const doc& d) { return {d.values[0], d.values[1], d.values[2]}; }

/// Equal value lists; a difference names the value and the sizes only.
::testing::AssertionResult sameValues(const std::vector<std::string>& want, const std::vector<std::string>& got)
{
    // The counts are compared first, so the loop can index both lists alike.
    if (want.size() != got.size())
        return ::testing::AssertionFailure() << got.size() << " values, not " << want.size();
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i])
            return ::testing::AssertionFailure()
                   << "value " << i << ": " << got[i].size() << " bytes, not the " << want[i].size() << " written";
    return ::testing::AssertionSuccess();
}

TEST_F(DefinitionTables, LongValuesOfEverySizeComeBehindTheirRecord)
{
    create("docs", DOCS);
    auto t = open(dbs[0], DOCS, "docs");
    ASSERT_EQ(0, t->stat());
    // The sizes run from empty through a few bytes and 70000, more than two length bytes can
    // count, up to a megabyte. The ids run from 1 without a gap, because the physical walk below
    // finds each doc at id - 1.
    std::vector<doc> docs = {
        {1, {"", "", ""}},
        {2, {"abc", "x", "yz"}},
        {3, {bytes(70000, 1), "", bytes(300, 2)}},
        {4, {bytes(1 << 20, 3), bytes(1 << 20, 4), "n"}},
    };
    for (const doc& d : docs)
    {
        put(*t, d);
        t->insert();
        ASSERT_EQ(0, t->stat()) << d.id;
    }
    // One value changed: the record carries all three, the others stay.
    docs[1].values[1] = bytes(66000, 5);
    t->key0(2);
    // Makes record 2 the current one before put() fills the buffer with its new content; the
    // update then changes that record.
    t->seek();
    ASSERT_EQ(0, t->stat());
    put(*t, docs[1]);
    t->update();
    ASSERT_EQ(0, t->stat());

    for (const doc& d : docs)
    {
        SCOPED_TRACE(d.id);
        t->key0(d.id);
        t->seek();
        ASSERT_EQ(0, t->stat());
        EXPECT_TRUE(sameValues(valuesOf(d), valuesOf(*t)));
    }
    // Physical order, the same values.
    std::size_t n = 0;
    // The id in the record picks the doc to compare with, so the walk does not depend on any
    // order, and n shows that it visited as many records as were written.
    for (t->stepFirst(); t->stat() == 0; t->stepNext(), ++n)
        EXPECT_TRUE(sameValues(valuesOf(docs[t->intAt(0) - 1]), valuesOf(*t)));
    EXPECT_EQ(docs.size(), n);

    // 92 is the library's own: the values went with their write.
    t->qorp(92);
    EXPECT_EQ(0, t->stat());
}

TEST_F(DefinitionTables, TheLongValuesOfAReadNeedNoSecondRoundTrip)
{
    create("docs", DOCS);
    auto t = open(dbs[0], DOCS, "docs");
    const doc d = {7, {"body", bytes(5000, 9), ""}};
    put(*t, d);
    t->insert();
    ASSERT_EQ(0, t->stat());
    t->key0(7);
    // The read has to come before the kill, as it is this reply that brings the values along.
    t->seek();
    ASSERT_EQ(0, t->stat());

    // With the server gone, only values that came with the read can answer.
    server.kill9();
    EXPECT_TRUE(sameValues(valuesOf(d), valuesOf(*t)));
    // They answer once: a second 93 is a round trip, which now fails.
    EXPECT_EQ(nullptr, t->getBlobHeader());
}

TEST_F(DefinitionTables, ABulkInsertCarriesEachRecordsValues)
{
    create("docs", DOCS);
    auto t = open(dbs[0], DOCS, "docs");
    std::vector<doc> docs;
    // The first value grows from 37 to 1480 bytes and the second is empty for each third id, so a
    // value that went to the wrong record would differ in size or content.
    for (std::uint32_t id = 1; id <= 40; ++id)
        docs.push_back({id, {bytes(id * 37, id), id % 3 ? bytes(id, 1) : "", "n"}});
    // The docs are complete before the first insert. The records carry addresses into them, and a
    // vector that still grew could move the strings while the inserts are being collected.
    t->beginBulkInsert(200000);
    ASSERT_EQ(0, t->stat());
    for (const doc& d : docs)
    {
        put(*t, d);
        t->insert();
        ASSERT_EQ(0, t->stat()) << d.id;
    }
    // The reads wait for the commit, because a collected record need not be in the table before
    // it.
    t->commitBulkInsert();
    ASSERT_EQ(0, t->stat());
    for (const doc& d : docs)
    {
        t->key0(d.id);
        t->seek();
        ASSERT_EQ(0, t->stat()) << d.id;
        EXPECT_TRUE(sameValues(valuesOf(d), valuesOf(*t))) << d.id;
    }
}

TEST_F(DefinitionTables, AReconnectionReopensWithTheOwnerNameAndTheLongValueLayout)
{
    create("docs", DOCS);
    {
        // The owner name is set through a handle that is released at the end of this block, so the
        // next open has to give the name itself.
        auto t = open(dbs[0], DOCS, "docs");
        t->setOwnerName("secret", 1);
        ASSERT_EQ(0, t->stat());
    }
    auto t = open(dbs[0], DOCS, "docs", "secret");
    ASSERT_EQ(0, t->stat());
    const doc first = {1, {"one", bytes(90000, 1), ""}};
    put(*t, first);
    t->insert();
    ASSERT_EQ(0, t->stat());
    t->key0(1);
    t->seek();
    ASSERT_EQ(0, t->stat());

    // The handles know the server by a URI with this port, so the new server must listen there
    // again.
    const unsigned short port = server.port();
    server.kill9();
    ASSERT_TRUE(server.start(dir.path(), port));
    g_enableAutoReconnect = true;

    // The read reconnects, reopens and is repeated; a write would only be
    // reported, since the server may have applied it.
    t->stepFirst();
    ASSERT_EQ(0, t->stat()) << "reopened with its owner name";
    EXPECT_TRUE(dbs[0]->isReconnected());
    EXPECT_TRUE(sameValues(valuesOf(first), valuesOf(*t)));
    // The first doc was stored before the restart and tests reads on the reopened handle; this one
    // tests that a write still finds the long fields of the record.
    const doc second = {2, {"two", bytes(70000, 2), "note"}};
    put(*t, second);
    t->insert();
    ASSERT_EQ(0, t->stat()) << "writes carry their values after the reopen";
    for (const doc& d : {first, second})
    {
        t->key0(d.id);
        t->seek();
        ASSERT_EQ(0, t->stat()) << d.id;
        EXPECT_TRUE(sameValues(valuesOf(d), valuesOf(*t))) << d.id;
    }
}

// ---------------------------------------------------------------- update stamps

/// id (key 0), a value and an update stamp: TIMESTAMP(6), 4 + 3 bytes.
std::vector<unsigned char> itemsImage()
{
    std::vector<unsigned char> image =
        definitionImage("items", {{"id", ft_integer, 4}, {"value", ft_integer, 4}, {"stamp", ft_mytimestamp, 7}},
                        {{{0}, 0x0002}});
    // The definition is edited in place: t and fds point into the bytes of image, so the vector
    // must not change its size while they are in use.
    tabledef& t = *reinterpret_cast<tabledef*>(image.data());
    fielddef* fds = t.setFielddefsPtr();
    fds[2].setTimeStampOnUpdate(true);
    t.setKeydefsPtr();
    t.calcReclordlen(true);
    return image;
}
const std::vector<unsigned char> ITEMS = itemsImage();
const int STAMP = 2;
const std::size_t STAMP_LEN = 7;

std::uint64_t stampOf(defTable& t) { return leAt(t.field(STAMP), STAMP_LEN); }

/// The stamp field's form: 5.6 and later big-endian, else the old one.
bool bigendianStamp()
{
    // The call needs a definition that is not const, so it works on a copy of ITEMS.
    std::vector<unsigned char> copy = ITEMS;
    return !reinterpret_cast<tabledef*>(copy.data())->setFielddefsPtr()[STAMP].isLegacyTimeFormat();
}

/// Seconds since 1970 of a stored TIMESTAMP(6).
std::int64_t secondsOf(std::uint64_t stamp)
{
    // Digits and byte order must match the stored field: 6 as in TIMESTAMP(6), and the form that
    // the definition itself reports.
    myTimeStamp ts(6, bigendianStamp());
    ts.setValue(static_cast<std::int64_t>(stamp));
    return ts.seconds();
}

// Adds a second connection: a works through dbs[0] and b through a connection of its own, both on
// the items table with rows 1 to 3 and the values 10, 20 and 30. With staleRead() a test gets a
// record that b changed after a had read it.
class Stamps : public DefinitionTables
{
protected:
    void SetUp() override
    {
        DefinitionTables::SetUp();
        create("items", ITEMS);
        nsdatabase* other = connect();
        ASSERT_NE(nullptr, other);
        a = open(dbs[0], ITEMS, "items");
        b = open(other, ITEMS, "items");
        ASSERT_EQ(0, a->stat());
        ASSERT_EQ(0, b->stat());
        for (std::uint32_t id = 1; id <= 3; ++id)
        {
            // The cleared buffer leaves the stamp at zero, so the server fills in its own time.
            a->clear();
            a->putInt(0, id);
            a->putInt(1, id * 10);
            a->key0(id);
            a->insert();
            ASSERT_EQ(0, a->stat());
        }
    }
    void read(defTable& t, std::uint32_t id)
    {
        t.key0(id);
        t.seek();
        ASSERT_EQ(0, t.stat());
        // Notes the stamp just read in the handle. A checked change goes through only while the
        // stored record still has this stamp.
        t.stamp = static_cast<std::int64_t>(stampOf(t));
    }
    /// A reads record id, then B changes it.
    void staleRead(std::uint32_t id)
    {
        read(*a, id);
        // Both handles have now read the same stamp; the update by b replaces it, so the one a
        // holds is out of date from there on.
        read(*b, id);
        b->putInt(1, 99);
        b->update();
        ASSERT_EQ(0, b->stat());
        // b is not read again here: its buffer has the new stamp right after the update, while a
        // still holds the one from its read.
        ASSERT_NE(a->stamp, static_cast<std::int64_t>(stampOf(*b))) << "B's update wrote a new stamp";
    }
    std::uint32_t storedValue(std::uint32_t id)
    {
        // Reads through b, so the buffer, position and stamp of a stay as they were.
        read(*b, id);
        return b->intAt(1);
    }

    defTablePtr a, b;
};

TEST_F(Stamps, ACheckedChangeOfARecordChangedMeanwhileIsRefused)
{
    // The update and delete forms that check a stamp, each run against a stale read of its own.
    // The lambdas capture nothing, so they fit a plain function pointer.
    struct
    {
        const char* name;
        void (*change)(defTable&);
    } cases[] = {
        {"update current (103)", [](defTable& t) { t.update(nstable::changeCurrentCc); }},
        {"update in key (170)", [](defTable& t) { t.update(nstable::changeInKey); }},
        {"delete current (104)", [](defTable& t) { t.del(); }},
        {"delete in key (171)", [](defTable& t) { t.del(true); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case can use record 1 again, because the change before it was refused. b writes 99
        // each time, so a stored 5 or a missing record would show a change that got through.
        staleRead(1);
        a->setUpdateConflictCheck(true);
        a->stampEnabled = true;
        a->putInt(1, 5);
        c.change(*a);
        EXPECT_EQ(STATUS_CHANGE_CONFLICT, a->stat());
        EXPECT_EQ(99u, storedValue(1)) << "nothing written";
    }
    // With the stamp it read now, the checked update goes through.
    read(*a, 1);
    a->putInt(1, 6);
    a->update();
    EXPECT_EQ(0, a->stat());
    EXPECT_EQ(6u, storedValue(1));
    // The update gave the record a new stamp, so it has to be read again before the checked delete
    // can succeed.
    read(*a, 1);
    a->del(true);
    EXPECT_EQ(0, a->stat());
}

TEST_F(Stamps, AnUncheckedChangeIsTheLastWritersOwn)
{
    staleRead(2);
    // With the check off the old stamp held by a does not matter, and its 7 replaces the 99 that b
    // wrote.
    a->setUpdateConflictCheck(false);
    a->putInt(1, 7);
    a->update();
    EXPECT_EQ(0, a->stat());
    EXPECT_EQ(7u, storedValue(2));

    staleRead(3);
    // The check is still off from the update above, so the delete goes through on an old stamp as
    // well.
    a->del();
    EXPECT_EQ(0, a->stat());
    // Looked up by hand and not with read(), which asserts that the record is found.
    b->key0(3);
    b->seek();
    EXPECT_EQ(STATUS_NOT_FOUND_TI, b->stat());
}

TEST_F(Stamps, TheServerStampsByTheTimestampMode)
{
    // Taken once at the start; the 5 seconds allowed on either side cover the time the test itself
    // takes.
    const std::int64_t now = std::time(nullptr);
    read(*a, 1);
    const std::uint64_t inserted = stampOf(*a);
    EXPECT_NEAR(now, secondsOf(inserted), 5) << "an insert without a stamp gets the server's time";

    // Value control: an update that keeps the stamp gets a new one; one
    // that sets the stamp keeps it.
    a->putInt(1, 11);
    a->update();
    ASSERT_EQ(0, a->stat());
    read(*a, 1);
    // The record went back with the stamp it was read with, so a different one can only come from
    // the server.
    EXPECT_NE(inserted, stampOf(*a));
    EXPECT_NEAR(now, secondsOf(stampOf(*a)), 5);

    myTimeStamp given(6, bigendianStamp());
    given = "2001-02-03 04:05:06.000007";
    const auto mine = le(static_cast<std::uint64_t>(given.getValue()), STAMP_LEN);
    // Puts a stamp from 2001 into the record, far from the current time, so a kept stamp cannot be
    // mistaken for one the server gave.
    std::memcpy(a->field(STAMP), mine.data(), STAMP_LEN);
    a->update();
    ASSERT_EQ(0, a->stat());
    read(*a, 1);
    EXPECT_EQ(leAt(mine.data(), STAMP_LEN), stampOf(*a)) << "the stamp the writer set is kept";

    a->clear();
    a->putInt(0, 50);
    std::memcpy(a->field(STAMP), mine.data(), STAMP_LEN);
    a->key0(50);
    a->insert();
    ASSERT_EQ(0, a->stat());
    read(*a, 50);
    EXPECT_EQ(leAt(mine.data(), STAMP_LEN), stampOf(*a));

    // Always: the server's time whatever the writer set.
    a->setTimestampMode(TIMESTAMP_ALWAYS);
    ASSERT_EQ(0, a->stat());
    std::memcpy(a->field(STAMP), mine.data(), STAMP_LEN);
    a->update();
    ASSERT_EQ(0, a->stat());
    read(*a, 50);
    EXPECT_NEAR(now, secondsOf(stampOf(*a)), 5);
    // The mode is set on a table handle, so b needs a call of its own before its insert.
    b->setTimestampMode(TIMESTAMP_ALWAYS);
    b->clear();
    b->putInt(0, 51);
    std::memcpy(b->field(STAMP), mine.data(), STAMP_LEN);
    b->key0(51);
    b->insert();
    ASSERT_EQ(0, b->stat());
    read(*b, 51);
    EXPECT_NEAR(now, secondsOf(stampOf(*b)), 5);
}

TEST_F(Stamps, TwoUpdatesWithinOneStampUnitStillGetDifferentStamps)
{
    // A TIMESTAMP without a fraction counts whole seconds.
    std::vector<unsigned char> image =
        definitionImage("coarse", {{"id", ft_integer, 4}, {"value", ft_integer, 4}, {"stamp", ft_mytimestamp, 4}},
                        {{{0}, 0x0002}});
    // def refers to the bytes of image, so the update flag set here reaches both create() and
    // open().
    tabledef& def = *reinterpret_cast<tabledef*>(image.data());
    def.setFielddefsPtr()[2].setTimeStampOnUpdate(true);
    def.setKeydefsPtr();
    def.calcReclordlen(true);
    create("coarse", image);
    auto t = open(dbs[0], image, "coarse");
    t->putInt(0, 1);
    t->key0(1);
    t->insert();
    ASSERT_EQ(0, t->stat());
    std::vector<std::uint64_t> seen;
    // Each round notes the stamp and then updates, so seen holds the stamps after the insert, the
    // first update and the second. The rounds can all fall within one second, and the stamps must
    // differ even then.
    for (int i = 0; i < 3; ++i)
    {
        t->key0(1);
        t->seek();
        ASSERT_EQ(0, t->stat());
        seen.push_back(leAt(t->field(2), 4));
        t->putInt(1, i);
        t->update();
        ASSERT_EQ(0, t->stat());
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

// ---------------------------------------------------------------- indexes

TEST_F(DefinitionTables, ANewImageOfTheDefinitionAddsItsKey)
{
    const std::vector<FieldSpec> fields = {{"id", ft_integer, 4}, {"value", ft_integer, 4}};
    const auto one = definitionImage("kv", fields, {{{0}, 0x0002}});
    create("kv", one);
    auto t = open(dbs[0], one, "kv");
    for (std::uint32_t id : {1, 2, 3})
    {
        t->clear();
        t->putInt(0, id);
        // The values fall as the ids rise, so reading by value must give the ids as 3, 2, 1.
        t->putInt(1, 40 - id * 10);  // 30, 20, 10
        t->key0(id);
        t->insert();
        ASSERT_EQ(0, t->stat());
    }
    // Sends operation 31 with a whole new image and the number of the key to add. It uses the
    // position block of t, so t has to be open.
    auto build = [&](std::vector<unsigned char> image, char keynum) {
        std::string key = uri("kv");
        uint_qv len = static_cast<uint_qv>(image.size());
        return dbs[0]->qorp(31, t->posblk(), image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()),
                            keynum);
    };
    // two adds a key on the value to the key on the id, moved swaps the fields of the two keys,
    // and wider makes the value 8 bytes long and so changes the record.
    const auto two = definitionImage("kv", fields, {{{0}, 0x0002}, {{1}, 0x0003}});
    const auto moved = definitionImage("kv", fields, {{{1}, 0x0002}, {{0}, 0x0003}});
    const auto wider = definitionImage("kv", {{"id", ft_integer, 4}, {"value", ft_integer, 8}},
                                       {{{0}, 0x0002}, {{1}, 0x0003}});
    // Each case breaks one rule and gets 25. For example, two has keys 0 and 1, so keynum 2 names
    // a key it lacks, while keynum 0 names the one the table was made with.
    struct
    {
        const char* name;
        std::vector<unsigned char> image;
        char keynum;
    } refused[] = {
        {"a key the image lacks", two, 2},
        {"a key the table has", two, 0},
        {"an existing key changed", moved, 1},
        {"another record", wider, 1},
        {"no image", std::vector<unsigned char>(40, 0), 1},
    };
    // The refusals come before the real build, since key 1 must not be in the table yet when they
    // ask for it.
    for (const auto& r : refused)
        EXPECT_EQ(25, build(r.image, r.keynum)) << r.name;

    ASSERT_EQ(0, build(two, 1));
    std::vector<std::uint32_t> byValue;
    t->setKeyNum(1);
    for (t->seekFirst(); t->stat() == 0; t->seekNext())
        byValue.push_back(t->intAt(0));
    EXPECT_EQ((std::vector<std::uint32_t>{3, 2, 1}), byValue);

    // Opened again, the table has the key: its definition holds it.
    t.reset();
    // Opened with two as its image, which is the definition the table has since the key was added.
    auto again = open(dbs[0], two, "kv");
    ASSERT_EQ(0, again->stat());
    again->setKeyNum(1);
    // The highest value is 30, which belongs to id 1, so the last record by key 1 is the first one
    // inserted.
    again->seekLast();
    ASSERT_EQ(0, again->stat());
    EXPECT_EQ(1u, again->intAt(0));
}

}  // namespace
