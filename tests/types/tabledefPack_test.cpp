// The packed record form: round trips and corrupt images.
#include "db/protocol/qorp/tabledef.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace hvn::db::protocol::qorp;
using qvtest::makeDefBlock;

namespace {

// id integer(4) | name myvarchar(11) | note nullable lstring(6) |
// bin fixed binary(5) | big nullable myvarchar(300)
class PackTest : public ::testing::Test
{
protected:
    // The null mode is set last because it computes the layout from the finished fields. The
    // expected length is one null byte, holding the bits of note and big, plus the field lengths:
    // 327 in total.
    void SetUp() override
    {
        block = makeDefBlock(5, 0);
        tabledef* td = block.get();
        td->charsetIndex = 1;
        add(0, "id", ft_integer, 4);
        add(1, "name", ft_myvarchar, 11);
        add(2, "note", ft_lstring, 6).setNullable(true);
        add(3, "bin", ft_myfixedbinary, 5);
        add(4, "big", ft_myvarchar, 300).setNullable(true);
        td->setMysqlNullMode(true);
        ASSERT_EQ(1 + 4 + 11 + 6 + 5 + 300, td->recordlen());
    }

    // Returns a reference into the block so that a caller can add options such as setNullable().
    fielddef& add(int i, const char* name, std::uint8_t type, std::uint16_t len)
    {
        fielddef& fd = block->fieldDefs()[i];
        fd.setName(name);
        fd.type = type;
        fd.len = len;
        return fd;
    }

    // A record image of exactly the record length (ASan sees any overrun).
    std::vector<char> record(bool noteNull, bool bigNull) const
    {
        // Unused room is zero, which is also what unPack() fills in, so whole records can be
        // compared.
        std::vector<char> r(block->recordlen(), 0);
        // Null bits follow the order of the nullable fields: note has bit 0 and big has bit 1.
        r[0] = static_cast<char>((noteNull ? 1 : 0) | (bigNull ? 2 : 0));
        char* p = r.data() + 1;
        std::memcpy(p, "\x01\x02\x03\x04", 4);
        // The literals are split because a hex escape would take the following letters a, b and c
        // as further digits.
        std::memcpy(p + 4, "\x03" "abc", 4);
        if (!noteNull)
            std::memcpy(p + 15, "\x02" "xy", 3);
        std::memcpy(p + 21, "BIN", 3);
        // A field of 300 bytes needs a two-byte length, low byte first; name and note have one.
        if (!bigNull)
            std::memcpy(p + 26, "\x05\x00" "hello", 7);
        return r;
    }

    // pack() takes the length without the null bytes, but its result includes them.
    unsigned int dataSize() const { return block->recordlen() - block->nullbytes(); }

    qvtest::defBlock block;
};

}  // namespace

TEST_F(PackTest, RoundTrips)
{
    // Packed parts are the null byte, id 4, name 1 + 3, note 1 + 2, bin 2 + 3 and big 2 + 5, which
    // makes 24. A null field takes no room, and bin loses its trailing zeros.
    struct
    {
        bool noteNull, bigNull;
        unsigned packedLen;
    } cases[] = {
        {false, false, 1 + 4 + 4 + 3 + 5 + 7},
        {true, false, 1 + 4 + 4 + 0 + 5 + 7},
        {false, true, 1 + 4 + 4 + 3 + 5 + 0},
        {true, true, 1 + 4 + 4 + 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.noteNull * 2 + c.bigNull);
        std::vector<char> rec = record(c.noteNull, c.bigNull);
        // pack() works in place, so the original stays in rec for the final comparison.
        std::vector<char> buf = rec;
        unsigned int packed = block->pack(buf.data(), dataSize());
        ASSERT_EQ(+c.packedLen, packed);
        int bin = 1 + 4 + 4 + (c.noteNull ? 0 : 3);
        EXPECT_EQ(0, std::memcmp(buf.data() + bin, "\x03\x00" "BIN", 5));  // length in front
        std::vector<char> wire(buf.begin(), buf.begin() + packed);
        // unPack() also works in place and needs room for a full record. The 0x55 filler shows up
        // in the comparison if a byte is not written.
        wire.resize(block->recordlen(), 0x55);  // whatever follows is not read
        ASSERT_EQ(block->recordlen(), block->unPack(wire.data(), packed - 1));
        EXPECT_EQ(rec, wire);
    }
}

TEST_F(PackTest, ShortValuesComeBackZeroFilled)
{
    // Packed by the server: the variable field's value is 1 byte long and the
    // null field is absent.
    std::vector<char> wire(block->recordlen(), 0x55);
    // The null byte marks note as null, so its value is left out; big is present with length 0.
    const char packed[] = "\x01" "\x01\x02\x03\x04" "\x01" "q" "\x02\x00" "BIN" "\x00\x00";
    std::memcpy(wire.data(), packed, sizeof(packed) - 1);
    // One byte is taken off for the literal's terminator and one for the null byte: 15 - 2 = 13.
    ASSERT_EQ(block->recordlen(), block->unPack(wire.data(), sizeof(packed) - 2));
    EXPECT_EQ(0, std::memcmp(wire.data() + 5, "\x01q\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(std::vector<char>(6, 0), std::vector<char>(wire.begin() + 16, wire.begin() + 22));
    EXPECT_EQ(0, std::memcmp(wire.data() + 22, "BIN\0\0", 5));
    EXPECT_EQ(0, std::memcmp(wire.data() + 27, "\0\0\0", 3));
}

TEST_F(PackTest, CorruptImagesAreRejected)
{
    std::vector<char> good = record(false, false);
    unsigned int packed = block->pack(good.data(), dataSize());
    std::vector<char> wire(good.begin(), good.begin() + packed);

    // In the 24 packed bytes, offset 5 holds the length of name (room for 10), 12 that of bin
    // (room for 5) and 17 that of big. 0x7F would fit big's room, but only 5 bytes of data follow.
    // The last case claims 423 bytes, more than the 326 a record can hold.
    struct
    {
        const char* what;
        int offset;  // byte to change, -1 none
        char value;
        int sizeDelta;
    } cases[] = {
        {"truncated", -1, 0, -3},
        {"length above the room", 5, 20, 0},
        {"fixed binary length above the field", 12, 9, 0},
        {"variable length past the data", 17, 0x7F, 0},
        {"longer than a record", -1, 0, 400},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, since unPack() may change the buffer.
        std::vector<char> buf(block->recordlen(), 0);
        std::memcpy(buf.data(), wire.data(), wire.size());
        if (c.offset >= 0)
            buf[c.offset] = c.value;
        EXPECT_EQ(0u, block->unPack(buf.data(), packed - 1 + c.sizeDelta));
    }
}

TEST_F(PackTest, PackClampsALengthAboveTheRoom)
{
    std::vector<char> rec = record(true, true);
    rec[5] = 100;  // name claims 100 bytes in a room of 10
    unsigned int packed = block->pack(rec.data(), dataSize());
    // name contributes its length byte and the 10 bytes of its room; the null fields add nothing.
    // The corrected length is also written to the buffer.
    EXPECT_EQ(1u + 4 + 11 + 5, packed);
    EXPECT_EQ(10, rec[5]);
}
