// Definitions built through the API against hand-written byte images.
#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/qorpSchema.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;

namespace {

// Values are ints so byte constants and text characters can share one list; image() narrows each
// to a single byte.
struct patch
{
    int offset;
    std::vector<int> bytes;
};

// An image of `size` zero bytes with the given bytes and texts written in.
std::vector<std::uint8_t> image(std::size_t size, const std::vector<patch>& patches)
{
    // Bytes that no patch covers stay zero, so a comparison also proves that the definition left
    // them zero. Offsets are not checked: offset plus patch length must stay within size. Where
    // patches overlap, the later one wins.
    std::vector<std::uint8_t> img(size, 0);
    for (const patch& p : patches)
        for (std::size_t i = 0; i < p.bytes.size(); ++i)
            img[p.offset + i] = static_cast<std::uint8_t>(p.bytes[i]);
    return img;
}

// The terminating zero is not included; in an image it comes from the zero fill.
std::vector<int> text(const char* s)
{
    return std::vector<int>(s, s + std::strlen(s));
}

std::string diff(const std::uint8_t* got, const std::vector<std::uint8_t>& want)
{
    // An empty result means equal. Each difference gets its own line, so one run shows the whole
    // pattern. The caller must make sure that got has at least want.size() readable bytes.
    std::string out;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i])
            out += "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " != " +
                   std::to_string(want[i]) + "\n";
    return out;
}

}  // namespace

TEST(Golden, RecordSizes)
{
    // Images are compared byte for byte, so a changed size must stop the build. Both field forms
    // share a 60-byte tail after the name: 124 - 64 and 80 - 20.
    static_assert(sizeof(tabledef) == 388 && sizeof(fielddef) == 124 && sizeof(fielddef_t<20>) == 80 &&
                      sizeof(keydef) == 26 && sizeof(keySegment) == 3 && sizeof(FLAGS) == 2 &&
                      sizeof(bitset) == 8 && sizeof(BOOKMARK) == 113,
                  "record sizes");
    BOOKMARK bm;
    EXPECT_TRUE(bm.isEmpty());
    EXPECT_EQ(offsetof(BOOKMARK, empty), 112u);
}

TEST(Golden, TableDefinitionBlock)
{
    // Three fields and one key give 388 + 3 * 124 + 26 = 786 bytes, the size of the expected
    // image.
    auto block = qvtest::makeDefBlock(3, 1);
    tabledef* td = block.get();
    td->id = 1;
    td->setFileName("users.dat");
    td->setTableName("users");
    td->charsetIndex = 22;
    td->primaryKeyNum = 0;
    fielddef* fds = td->fieldDefs();
    fds[0].setName("id");
    fds[0].type = ft_integer;
    fds[0].len = 4;
    fds[0].setDefaultValue("5");
    fds[1].setName("name");
    fds[1].type = ft_myvarchar;
    fds[1].setCharsetIndex(22);
    // The expected length is 31: 10 characters of 3 bytes and one length byte.
    fds[1].setLenByCharnum(10);
    fds[2].setName("note");
    fds[2].type = ft_mytext;
    fds[2].len = 10;
    fds[2].setNullable(true);
    keydef& k = td->keyDefs()[0];
    k.segmentCount = 1;
    k.segments[0].fieldNum = 0;
    k.segments[0].flags.bit4 = 1;
    // This computes the null bits, positions and record length, so it comes after the fields and
    // keys are filled in. The length becomes 1 null byte + 4 + 31 + 10 = 46.
    td->setMysqlNullMode(true);

    // Each field takes 124 bytes: 388 + 124 = 512, then 636, then 760, where the keys start.
    const int F0 = 388, F1 = 512, F2 = 636, K0 = 760;
    // Numbers are stored low byte first. Field positions leave out the null byte, so the second
    // field is at 4 and the third at 4 + 31 = 35.
    std::vector<std::uint8_t> want = image(786, {
        {0, {0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x03, 0x00, 0x01}},  // id, page size, counts
        {9, text("users.dat")},
        {275, text("users")},
        {309, {22, 1, 1, 0, 1, 1, 0, 0, 0xFF, 0xFF}},  // charset, null fields/bytes, mode, MariaDB
        {329, {0, 0xFF, 0xFF}},                         // primary, parent, replica keys
        {336, {46, 0}},                                  // record length
        {342, {46, 0}},                                  // fixed record length
        {350, {0xE9, 0xFD, 0x00, 0x00, 0x01}},           // schema code page 65001, format 1
        {380, {0x84, 0x01, 0, 0, 0xF8, 0x02, 0, 0}},     // field array at 388, keys at 760
        {F0, text("id")},
        {F0 + 64, {ft_integer, 4, 0}},
        {F0 + 87, {5}},                                  // default 5 as a 64-bit integer
        {F0 + 103, {1}},
        {F0 + 117, {22, 0xE9, 0xFD}},
        {F1, text("name")},
        {F1 + 64, {ft_myvarchar, 31, 0}},                // 10 utf8 characters and a prefix
        {F1 + 100, {4, 0, 0, 1}},                        // pos, null bit, null bytes
        {F1 + 117, {22, 0xE9, 0xFD}},
        {F2, text("note")},
        {F2 + 64, {ft_mytext, 10, 0}},
        {F2 + 100, {35, 0, 0, 1}},
        {F2 + 117, {22, 0xE9, 0xFD, 0, 1, 0x00, 0x80}},  // nullable, default NULL
        {K0, {1, 0, 0x10, 0x00}},
    });
    // This must stop the test on a mismatch, because diff() reads want.size() bytes from the
    // block.
    ASSERT_EQ(static_cast<int>(want.size()), td->size());
    EXPECT_EQ("", diff(reinterpret_cast<const std::uint8_t*>(td), want));
}

TEST(Golden, OldFieldFormIsTheSameTail)
{
    // Value initialization zeroes the members not set below, which the image expects to be zero.
    fielddef_t<20> old = fielddef_t<20>();
    std::strcpy(old.m_name, "legacy");
    old.type = ft_zstring;
    old.len = 21;
    old.keylen = 3;
    // Stored low byte first as 0x01, 0x80 at tail offset 58. In the 64-byte name form the same
    // place is 64 + 58 = 122.
    old.flags.all = 0x8001;
    std::vector<std::uint8_t> want = image(80, {
        {0, text("legacy")},
        {20, {ft_zstring, 21, 0}},
        {20 + 51, {3, 0}},
        {20 + 58, {0x01, 0x80}},
    });
    EXPECT_EQ("", diff(reinterpret_cast<const std::uint8_t*>(&old), want));
}

TEST(Golden, FlagBitsAndBitsets)
{
    // The unary plus passes a promoted copy, as EXPECT_EQ takes its arguments by reference. bitA
    // is bit 10 (1024) and bitF is bit 15 (32768).
    FLAGS f;
    f.all = 0;
    f.bitA = 1;
    EXPECT_EQ(1024, +f.all);
    f.bitF = 1;
    EXPECT_EQ(1024 + 32768, +f.all);
    f.bit0 = 1;
    EXPECT_EQ(1, f.all & 1);

    bitset b;
    // Bit 32 is the lowest bit of byte 4, since 32 / 8 = 4.
    b.setBit(32, true);
    std::uint8_t raw[8];
    std::memcpy(raw, &b, 8);
    EXPECT_EQ(std::vector<std::uint8_t>({0, 0, 0, 0, 1, 0, 0, 0}), std::vector<std::uint8_t>(raw, raw + 8));
    bitset zero;
    EXPECT_FALSE(b.equals(zero));
    zero.setBit(0, true);
    EXPECT_FALSE(b.equals(zero));
    // Bits outside 0 to 63 must not read back as set or disturb bit 32.
    b.setBit(64, true);
    b.setBit(-1, true);
    EXPECT_FALSE(b.getBit(64));
    EXPECT_TRUE(b.getBit(32));
    // By default contains() asks for all bits of the argument, which an empty set meets trivially.
    // With false it asks for one common bit, which an empty set cannot give.
    bitset none;
    EXPECT_TRUE(b.contains(none));
    EXPECT_FALSE(b.contains(none, false));
    bitset x, y;
    x.setBit(1, true);
    x.setBit(2, true);
    y.setBit(2, true);
    EXPECT_TRUE(x.contains(y));
    // Bit 3 is missing from p, so the full test fails, while the shared bit 1 satisfies the other.
    bitset p, q;
    p.setBit(1, true);
    q.setBit(1, true);
    q.setBit(3, true);
    EXPECT_FALSE(p.contains(q));
    EXPECT_TRUE(p.contains(q, false));
}
