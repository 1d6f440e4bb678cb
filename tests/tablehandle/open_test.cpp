// Open and close of the table handle, with what open sends and how it takes
// the bookmark length from the reply.

#include "tests/tablehandle/tableFixture.h"

#include <cstring>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

// A database handle that offers its own open buffer.
class bufferedDatabase : public nsdatabase
{
public:
    unsigned char buffer[100] = {};
    void* getExtendBufferForOpen(uint_qv& size) override
    {
        // The size goes back through the reference. 100 differs from the 2 bytes that an open
        // without an owner name sends, so this buffer can be recognised in the recorded call by
        // its length as well.
        size = sizeof(buffer);
        return buffer;
    }
};

}  // namespace

TEST_F(TableHandle, OpenSendsUriModeAndOwnerName)
{
    testTable* t = newTable();
    t->setKeyNum(5);
    // Noted before the open, which uses another data area for its call and has to put this pointer
    // back afterwards.
    void* data = t->data();
    script::clear();
    t->open("t1.dat", QV_OPEN_READONLY);
    ASSERT_EQ(0, t->stat());
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(OP_OPEN, c.op);
    // Length 7 takes in the closing zero after the 6 characters, as the key length does.
    EXPECT_EQ(std::string("t1.dat", 7), c.key);
    EXPECT_EQ(7, c.keylen);
    EXPECT_EQ(QV_OPEN_READONLY, c.keynum);
    EXPECT_EQ(2u, c.datalen);
    EXPECT_EQ((std::vector<unsigned char>{0, 0}), c.data);
    EXPECT_NE(data, c.dataPtr);  // a 12-byte area of the open

    EXPECT_TRUE(t->isOpen());
    EXPECT_EQ(QV_OPEN_READONLY, t->mode());
    EXPECT_STREQ("t1.dat", t->uri());
    EXPECT_EQ(4, t->bookmarkLen());  // engines use 4-byte bookmarks
    // The borrowed buffers are back.
    EXPECT_EQ(data, t->data());
    EXPECT_EQ(static_cast<void*>(t->key), t->m_keybuf);
    EXPECT_EQ(5, t->keyNum());

    testTable* owned = newTable();
    script::clear();
    owned->open("t2.dat", 0, "abcdefghij");  // 10 characters open
    const recordedCall o = script::calls().at(0);
    // The closing zero is sent too, so 10 characters make 11 bytes.
    EXPECT_EQ(11u, o.datalen);
    EXPECT_EQ(std::string("abcdefghij", 11), o.dataText());
}

TEST_F(TableHandle, LocalSharingLowersTheSentModeOnly)
{
    db->setLocalSharing(true);
    testTable* t = newTable();
    script::clear();
    t->open("t1.dat", QV_OPEN_EXCLUSIVE);
    // The key number of the call carries the mode less 64, while mode() keeps what the caller
    // asked for.
    EXPECT_EQ(QV_OPEN_EXCLUSIVE - 64, script::calls().at(0).keynum);
    EXPECT_EQ(QV_OPEN_EXCLUSIVE, t->mode());
}

TEST_F(TableHandle, BookmarkLengthFromTheServerReply)
{
    static const struct
    {
        // A reply of 0 gives the same 4 bytes as a local engine. 112 is still taken as it stands,
        // while 113 and 65535 give 0.
        unsigned short reply;
        unsigned short expected;
    } cases[] = {{0, 4}, {8, 8}, {112, 112}, {113, 0}, {65535, 0}};
    onCallLibrary();
    for (const auto& c : cases)
    {
        testTable* t = newTable();
        script::clear();
        // The length travels as two bytes, low byte first: 112 goes as 0x70 0x00 and 65535 as 0xFF
        // 0xFF.
        script::push(reply::withData({static_cast<unsigned char>(c.reply & 0xFF),
                                      static_cast<unsigned char>(c.reply >> 8)}));
        t->open("qorp://host/db?dbfile=t1");
        ASSERT_EQ(0, t->stat());
        EXPECT_EQ(c.expected, t->bookmarkLen()) << c.reply;
        EXPECT_EQ(CALL_LIBRARY_ENTRY, script::calls().at(0).entry);
    }
}

TEST_F(TableHandle, OpenUsesTheDatabaseOpenBuffer)
{
    bufferedDatabase* bdb = new bufferedDatabase();
    testTable* t = newTable(bdb);
    script::clear();
    t->open("t1.dat");
    const recordedCall c = script::calls().at(0);
    EXPECT_EQ(static_cast<void*>(bdb->buffer), c.dataPtr);
    EXPECT_EQ(100u, c.datalen);
    // The handle goes before the database it was made on. The list is emptied because it would
    // otherwise keep a pointer to the deleted handle.
    delete t;
    tables.clear();
    bdb->release();
}

TEST_F(TableHandle, FailedOpenAndClose)
{
    testTable* t = newTable();
    script::clear();
    script::push(STATUS_TABLE_NOTOPEN);
    t->open("missing.dat");
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, t->stat());
    EXPECT_FALSE(t->isOpen());

    script::clear();
    t->open("t1.dat");
    ASSERT_TRUE(t->isOpen());
    // A close that fails leaves the handle open, so the next close is sent again. That is why two
    // OP_CLOSE follow the one OP_OPEN below.
    script::push(STATUS_IO_ERROR);
    t->close();
    EXPECT_EQ(STATUS_IO_ERROR, t->stat());
    EXPECT_TRUE(t->isOpen());
    t->close();
    EXPECT_FALSE(t->isOpen());
    EXPECT_EQ((std::vector<unsigned short>{OP_OPEN, OP_CLOSE, OP_CLOSE}), script::ops());

    // Closing a closed handle sends nothing; deleting an open one closes it.
    script::clear();
    t->close();
    EXPECT_TRUE(script::calls().empty());
    testTable* open = openTable("t2.dat");
    delete open;
    tables.pop_back();
    EXPECT_EQ((std::vector<unsigned short>{OP_CLOSE}), script::ops());
}

TEST_F(TableHandle, UriTooLongIsRefused)
{
    testTable* t = newTable();
    std::string uri(300, 'u');
    script::clear();
    t->open(uri.c_str());
    // The handle sets this status itself, before any call is made.
    EXPECT_EQ(STATUS_TABLE_NOTOPEN, t->stat());
    EXPECT_TRUE(script::calls().empty());
}

TEST_F(TableHandle, ReferenceCountsAndLiveness)
{
    testTable* t = newTable();
    EXPECT_EQ(1, t->refCount());
    t->addref();
    // The count goes from 1 to 2 and back to 1, so the handle is still alive here. The second
    // release takes it to 0 and deletes it.
    t->release();
    EXPECT_TRUE(nstable::test(t));
    t->release();
    EXPECT_FALSE(nstable::test(t));  // known without touching its memory

    testTable* shared = newTable();
    shared->setShared();
    EXPECT_FALSE(db->findTable(shared));
    shared->destroy();  // shared: not deleted
    EXPECT_TRUE(nstable::test(shared));
    EXPECT_EQ(2, db->refCount());
    shared->release();
    EXPECT_EQ(2, db->refCount());  // its reference is its owner's to drop
    // Drops by hand the database reference that the shared handle left behind when it was
    // released.
    db->release();
}
