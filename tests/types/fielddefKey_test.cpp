// Key segments and long values of a field definition.
#include "db/protocol/qorp/fielddef.h"
#include "db/protocol/qorp/sharedLayout.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace hvn::db::protocol::qorp;
using qvtest::makeField;
using hvn::db::blobHeader;
namespace layout = hvn::db::layout;

namespace {

// Takes ints so that numbers and character literals can be mixed in one list without casts; each
// is narrowed to a byte in the copy.
std::vector<std::uint8_t> bytes(std::initializer_list<int> b)
{
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

}  // namespace

TEST(FielddefKey, NullableVariableSegment)
{
    // Length 11 is a 1-byte prefix and room for 10 data bytes. In a key the prefix grows to 2
    // bytes, and a nullable field adds an indicator byte in front.
    fielddef fd = makeField(ft_myvarchar, 11);
    fd.setNullable(true);
    // The 0xEE filling makes bytes that were never written show up as such in the comparisons.
    std::vector<std::uint8_t> key(16, 0xEE);

    // For a null value the source pointer is not needed and may be null. The indicator becomes 1
    // and the bytes behind it are zeroed, so that leftovers in the buffer cannot make two null
    // keys differ.
    std::uint8_t* end = fd.keyCopy(key.data(), nullptr, 255, true, true);
    EXPECT_EQ(key.data() + 11, end);
    EXPECT_EQ(bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              std::vector<std::uint8_t>(key.begin(), key.begin() + 12));

    std::uint8_t rec[11] = {3, 'a', 'b', 'c'};
    key.assign(16, 0xEE);
    // The end is 1 indicator, 2 length bytes and the full room of 10, so 13 bytes although the
    // text has three. The record's single length byte 3 is rewritten as 3, 0 and the unused room
    // is zeroed.
    end = fd.keyCopy(key.data(), rec, 255, false, true);
    EXPECT_EQ(key.data() + 13, end);
    EXPECT_EQ(bytes({0, 3, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0}),
              std::vector<std::uint8_t>(key.begin(), key.begin() + 13));
}

TEST(FielddefKey, SegmentsOfOtherShapes)
{
    // Not nullable in the key: no indicator; a null value is zeros.
    fielddef i = makeField(ft_integer, 4);
    std::uint8_t v[4] = {1, 2, 3, 4};
    std::uint8_t key[8];
    std::memset(key, 0xEE, sizeof(key));
    // The last argument asks for an indicator, but the field is not nullable, so the segment stays
    // at the plain 4 bytes.
    EXPECT_EQ(key + 4, i.keyCopy(key, v, 4, false, true));
    EXPECT_EQ(0, std::memcmp(key, v, 4));
    EXPECT_EQ(key + 4, i.keyCopy(key, v, 4, true, false));
    EXPECT_EQ(0, key[0] | key[1] | key[2] | key[3]);

    // A key value given in key form longer than the room is cut to it.
    fielddef s = makeField(ft_myvarchar, 6);  // room 5
    std::uint8_t kb[16];
    std::memset(kb, 0xEE, sizeof(kb));
    // A length of 8 describes bare data without a prefix, whereas the 255 used before goes with a
    // value in record form. The stored length is 5 and the segment ends after 2 + 5 bytes; the
    // byte behind it must stay 0xEE.
    EXPECT_EQ(kb + 7, s.keyCopy(kb, reinterpret_cast<const std::uint8_t*>("abcdefgh"), 8, false, false));
    EXPECT_EQ(5, kb[0]);
    EXPECT_EQ(0, std::memcmp(kb + 2, "abcde", 5));
    EXPECT_EQ(0xEE, kb[7]);

    // A key length shorter than the field.
    fielddef k = makeField(ft_string, 10);
    // A non-zero keylen limits the segment to the first 4 of the 10 bytes.
    k.keylen = 4;
    EXPECT_EQ(4, k.maxKeylen());
    EXPECT_EQ(kb + 4, k.keyCopy(kb, reinterpret_cast<const std::uint8_t*>("0123456789"), 255, false, false));
    EXPECT_EQ(0, std::memcmp(kb, "0123", 4));
}

TEST(FielddefKey, ReadingSegmentsOfAKeyBuffer)
{
    fielddef v = makeField(ft_myvarchar, 11);
    std::uint8_t kb[] = {3, 0, 'x', 'y', 'z', 9};
    const std::uint8_t* data = nullptr;
    std::uint16_t len = 0;
    // The returned pointer is the start of the next segment, here the byte 9. It moves by the used
    // length, 2 + 3, and not by the field's full room. The data pointer refers into the key
    // buffer, so it lasts only as long as that buffer.
    EXPECT_EQ(kb + 5, v.getKeyValueFromKeybuf(kb, &data, len));
    EXPECT_EQ(kb + 2, data);
    EXPECT_EQ(3, len);

    fielddef i = makeField(ft_integer, 4);
    // A fixed type has no prefix: the data begins at the segment itself and its length is the
    // field length.
    EXPECT_EQ(kb + 4, i.getKeyValueFromKeybuf(kb, &data, len));
    EXPECT_EQ(kb, data);
    EXPECT_EQ(4, len);
}

TEST(FielddefKey, UnPackCopyTakesTheUsedBytes)
{
    fielddef v = makeField(ft_myvarchar, 10);
    std::uint8_t from[10] = {2, 'h', 'i', 'X', 'X'};
    std::uint8_t to[10] = {};
    // Counts the prefix and the 2 used characters. The target was zeroed, so to[3] shows that the
    // stale "X" behind them was not copied.
    EXPECT_EQ(3u, v.unPackCopy(to, from));
    EXPECT_EQ(0, to[3]);
    // Trusting the 200 would read far past the 10-byte source; the copy is limited to the field
    // length.
    from[0] = 200;  // a length above the room copies the room only
    EXPECT_EQ(10u, v.unPackCopy(to, from));
    fielddef l = makeField(ft_lvar, 10);
    std::uint8_t lv[10] = {1, 0, 'q'};
    // This type has a 2-byte prefix, so one data byte gives 3.
    EXPECT_EQ(3u, l.unPackCopy(to, lv));
    fielddef f = makeField(ft_integer, 4);
    EXPECT_EQ(4u, f.unPackCopy(to, from));
}

namespace {

// A long-value reply header laid out as the library returns it.
struct replyHeader
{
    // Only the row count, the field count and the address of the first value are filled in. The
    // current row stays 0 from the initializer of bytes. The address is widened to 64 bits so that
    // it fills its 8-byte slot on a 32-bit build as well.
    explicit replyHeader(std::uint16_t rows, std::uint16_t fields, const void* first)
    {
        std::memcpy(bytes + layout::BLOB_HEADER_ROWS, &rows, 2);
        std::memcpy(bytes + layout::BLOB_HEADER_FIELD_COUNT, &fields, 2);
        std::uint64_t next = reinterpret_cast<std::uintptr_t>(first);
        std::memcpy(bytes + layout::BLOB_HEADER_NEXT_FIELD, &next, 8);
    }
    const blobHeader* header() const { return reinterpret_cast<const blobHeader*>(bytes); }
    // memcpy reads the number without asking for any alignment of its offset in the byte array.
    std::uint16_t curRow() const { std::uint16_t v; std::memcpy(&v, bytes + layout::BLOB_HEADER_CUR_ROW, 2); return v; }
    std::uint64_t next() const { std::uint64_t v; std::memcpy(&v, bytes + layout::BLOB_HEADER_NEXT_FIELD, 8); return v; }

    std::uint8_t bytes[layout::BLOB_HEADER_SIZE] = {};
};

}  // namespace

TEST(FielddefKey, LongValuesFromAReply)
{
    // A reply of one row with two long values: "abc" and an empty one.
    std::vector<std::uint8_t> reply(64, 0);
    std::uint8_t* e1 = reply.data();
    std::uint32_t n1 = 3;
    std::memcpy(e1, &n1, 4);
    std::memcpy(e1 + layout::BLOB_VALUE_HEADER, "abc", 3);
    // Values follow each other without padding, so the second header starts right after the "c".
    // Its length is 0 because the reply buffer was zeroed.
    std::uint8_t* e2 = e1 + layout::BLOB_VALUE_HEADER + 3;  // length 0
    replyHeader hd(1, 2, e1);

    fielddef text = makeField(ft_mytext, 9);
    std::uint8_t f1[9], f2[9];
    std::memset(f1, 0xEE, 9);
    std::memset(f2, 0xEE, 9);
    std::uint8_t store[16] = {};
    // One call takes one value: the text is copied to the store, the field gets its length and the
    // copy's address, and the header moves on to the next value. Calls therefore have to follow
    // the order of the values in the reply. The returned pointer is the free place for the next
    // copy.
    std::uint8_t* to = text.setBlobFieldPointer(f1, hd.header(), store, 0);
    EXPECT_EQ(store + 3, to);
    EXPECT_EQ(3, f1[0]);
    EXPECT_EQ(store, text.blobDataPtr(f1));
    EXPECT_EQ(0, std::memcmp(store, "abc", 3));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e2), hd.next());
    EXPECT_EQ(0, hd.curRow());

    // An empty value uses no store space, so the pointer comes back unchanged and the field holds
    // a null address. This is the second of two fields, so the header's current row goes from 0 to
    // 1.
    to = text.setBlobFieldPointer(f2, hd.header(), to, 1);
    EXPECT_EQ(store + 3, to);
    EXPECT_EQ(0, f2[0]);
    EXPECT_EQ(nullptr, text.blobDataPtr(f2));
    EXPECT_EQ(1, hd.curRow());

    // Past the last row nothing changes.
    std::memset(f1, 0xEE, 9);
    // The current row has reached the row count of 1, so the field keeps its 0xEE filling and the
    // header stays put.
    EXPECT_EQ(to, text.setBlobFieldPointer(f1, hd.header(), to, 0));
    EXPECT_EQ(0xEE, f1[0]);
    EXPECT_EQ(1, hd.curRow());

    // Without a copy buffer the field points into the reply.
    replyHeader again(1, 2, e1);
    EXPECT_EQ(nullptr, text.setBlobFieldPointer(f1, again.header(), nullptr, 0));
    EXPECT_EQ(e1 + layout::BLOB_VALUE_HEADER, text.blobDataPtr(f1));
}
