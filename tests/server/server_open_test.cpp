// The open modes of the server: the key number read as bits, the sharing
// mode the core gets, and the open reply with the default record image and
// the table definition, through the call library.
#include <gtest/gtest.h>

#include "definitionSupport.h"
#include "engine/server/openMode.h"
#include "shopFixture.h"

using namespace qvtest;
namespace srv = hvn::engine::server;

namespace {

struct KeyCase {
    int mode;  // as the client adds its biases; the key byte is its low 8 bits
    std::uint8_t bits;
    bool readOnly, exclusive, mysqlNull, definition, image, binaryText;
    // The mode that remains for the core: in each row it is the negated low three bits. Bits 82
    // are 64 + 16 + 2, which leaves -2; bits 112 have none of the three and leave 0.
    signed char core;
};

}  // namespace

TEST(OpenKey, BiasesAreTheBitsOfTheNegatedKeyByte)
{
    // The rows pair the bits with the flags: 2 is read-only, 4 exclusive, 16 mysqlNull, 32 the
    // definition, 64 the default image and 128 the binary text defaults. Bit 1 sets no flag and
    // just reaches the core as -1.
    const KeyCase cases[] = {
        {0, 0, false, false, false, false, false, false, 0},
        {-2, 2, true, false, false, false, false, false, -2},
        {-4, 4, false, true, false, false, false, false, -4},
        {-6, 6, true, true, false, false, false, false, -6},
        {-1, 1, false, false, false, false, false, false, -1},
        {-16, 16, false, false, true, false, false, false, 0},
        {-2 - 16 - 64, 82, true, false, true, false, true, false, -2},
        {-16 - 64 - 32, 112, false, false, true, true, true, false, 0},
        {-2 - 16 - 64 - 32 - 128, 242, true, false, true, true, true, true, -2},
        // -244 does not fit a signed byte: it wraps to 12, whose negation
        // gives the same bits back.
        {-4 - 16 - 64 - 32 - 128, 244, false, true, true, true, true, true, -4},
        {-6 - 16 - 64 - 32 - 128, 246, true, true, true, true, true, true, -6},
    };
    for (const KeyCase& c : cases) {
        // Cuts the mode to the byte that a key number has room for. -82 becomes 174 and, read as
        // signed, -82 again; -242 becomes 14, and the decoder must still find 242 in it.
        const signed char key = static_cast<signed char>(static_cast<std::uint8_t>(c.mode & 0xFF));
        const srv::OpenRequest r = srv::decodeOpenKey(key);
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " key " + std::to_string(key));
        EXPECT_EQ(c.bits, r.bits);
        EXPECT_EQ(c.readOnly, r.readOnly);
        EXPECT_EQ(c.exclusive, r.exclusive);
        EXPECT_EQ(c.mysqlNull, r.mysqlNull);
        EXPECT_EQ(c.definition, r.sendDefinition);
        EXPECT_EQ(c.image, r.sendDefaultImage);
        EXPECT_EQ(c.binaryText, r.binaryTextDefaults);
        EXPECT_EQ(c.core, r.coreMode);
    }
    EXPECT_EQ(12, static_cast<signed char>(-244 & 0xFF));
}

namespace {

// Calls the entry directly, so that a test chooses both the raw key byte and the exact room, and
// can compare the reply length with it.
class ServerOpen : public ShopServer {
protected:
    /// Opens with `room` bytes offered for the reply; the reply in `t.data`.
    short open(Table& t, const std::string& table, int mode, unsigned int room)
    {
        std::string key = uri(table);
        // Zeroed on each open, so bytes of an earlier reply cannot pass for new ones. The buffer
        // has at least 16 bytes even when less room is offered.
        t.data.assign(room > 16 ? room : 16, 0);
        t.datalen = room;
        // datalen goes in as the room and comes back as the length of the reply. The key length
        // counts the terminating null of the URI.
        return callEntry()(OP_OPEN, t.posblk, t.data.data(), &t.datalen, &key[0],
                           static_cast<unsigned short>(key.size() + 1), static_cast<char>(mode & 0xFF), id.bytes);
    }
};

// Joins two bytes, low byte first: 0x2C, 0x01 gives 300. Both at and at + 1 must lie inside the
// vector.
std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Builds the definition that both reply tests create and compare with. Every field but note gets a
// default; note is nullable and so must come back as null.
std::vector<unsigned char> withDefaults()
{
    auto image = definitionImage("items", {{"id", qorp::ft_integer, 4},
                                           {"name", qorp::ft_mychar, 8, 1},
                                           {"note", qorp::ft_myvarchar, 21, 1, true},
                                           {"qty", qorp::ft_integer, 2, 0, true},
                                           {"bin", qorp::ft_myvarbinary, 9}},
                                 {{{0}, 0x0002}});
    // The setters work on the bytes of image in place, so the returned vector holds the defaults.
    // The pointers hold as long as the vector is not resized.
    qorp::tabledef& t = *reinterpret_cast<qorp::tabledef*>(image.data());
    qorp::fielddef* f = t.setFielddefsPtr();
    f[0].setDefaultValue(static_cast<std::int64_t>(-7));
    f[1].setDefaultValue("ab");
    f[3].setNullable(true, false);
    f[3].setDefaultValue(static_cast<std::int64_t>(300));
    f[4].setDefaultValue("xy");
    // Comes after the last change to the fields, because the tests take recordlen() of this image
    // as the expected size of the default record.
    t.calcReclordlen(true);
    return image;
}

}  // namespace

TEST_F(ServerOpen, TheReplyCarriesTheDefaultImageAndTheDefinition)
{
    const auto image = withDefaults();
    ASSERT_EQ(0, createFrom("items", image));
    const qorp::tabledef& def = defOf(image);

    struct Case {
        int mode;
        bool wantImage, wantDefinition;
        const char* binText;  // the binary field's default as the image holds it
    };
    // Bias 128 changes neither n nor m, just the content of the image: without it the binary field
    // is empty, with it the field holds xy.
    const Case cases[] = {
        {0, false, false, ""},
        {-16, false, false, ""},
        {-16 - 64, true, false, ""},
        {-16 - 32, false, true, ""},
        {-16 - 64 - 32, true, true, ""},
        {-16 - 64 - 32 - 128, true, true, "xy"},
        {-4 - 16 - 64 - 32 - 128, true, true, "xy"},  // sent as 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        Table t(callEntry(), &id);
        ASSERT_EQ(0, open(t, "items", c.mode, 4096));
        // The reply is the bookmark length (2 bytes), n (2), the default image (n bytes), m (2)
        // and the definition (m bytes). The definition therefore starts at 6 + n, and m can be
        // read only once the reply is known to reach that far.
        const std::uint16_t n = u16(t.data, 2);
        ASSERT_GE(t.datalen, 6u + n);
        const std::uint16_t m = u16(t.data, 4 + n);
        EXPECT_EQ(6u + n + m, t.datalen) << "the long-value layout never reaches the caller";
        EXPECT_EQ(c.wantImage ? def.recordlen() : 0, n);
        EXPECT_EQ(c.wantDefinition ? image.size() : 0u, m);
        if (c.wantDefinition) {
            EXPECT_EQ(0, std::memcmp(t.data.data() + 6 + n, image.data(), image.size()));
        }
        if (c.wantImage) {
            const unsigned char* rec = t.data.data() + 4;
            std::int32_t id0;
            // Copied out, since a field in a packed record need not be aligned for an int.
            std::memcpy(&id0, rec + fieldAt(image, 0), 4);
            EXPECT_EQ(-7, id0);
            EXPECT_EQ(0, std::memcmp(rec + fieldAt(image, 1), "ab      ", 8)) << "padded with spaces";
            const std::size_t note = fieldAt(image, 2);
            EXPECT_EQ(0, rec[note]) << "empty";
            // note and qty are nullable: note defaults to null, qty to 300
            const qorp::fielddef* f = def.fieldDefs();
            // Null bit k is bit k % 8 of byte k / 8, counted from the start of the record. Bit 10,
            // for example, would be mask 4 in byte 1.
            EXPECT_TRUE(rec[f[2].nullbit() / 8] & (1 << (f[2].nullbit() % 8)));
            EXPECT_FALSE(rec[f[3].nullbit() / 8] & (1 << (f[3].nullbit() % 8)));
            EXPECT_EQ(300, rec[fieldAt(image, 3)] | (rec[fieldAt(image, 3) + 1] << 8));
            const std::size_t bin = fieldAt(image, 4);
            // The variable-length field is one length byte followed by its content, so xy is
            // stored as 2, x, y.
            EXPECT_EQ(std::strlen(c.binText), rec[bin]);
            EXPECT_EQ(0, std::memcmp(rec + bin + 1, c.binText, std::strlen(c.binText)));
        }
        EXPECT_EQ(0, t.close());
    }
}

TEST_F(ServerOpen, PartsThatDoNotFitTheRoomAreLeftOut)
{
    const auto image = withDefaults();
    ASSERT_EQ(0, createFrom("items", image));
    const unsigned int n = defOf(image).recordlen();
    const unsigned int whole = 6 + n + static_cast<unsigned int>(image.size());
    // Each part is sent whole or not at all. Room 3 + n is one byte short of the image, so the
    // reply shrinks to 6 bytes with n as 0. Room 4 + n takes the image but leaves no space for m.
    // One byte less than whole still carries m, so the reply is 6 + n long. Rooms 2 and 5 cut into
    // the fixed part itself.
    const struct {
        unsigned int room;
        unsigned int replyLength;
        bool withImage, withDefinition;
    } cases[] = {
        {2, 2, false, false},         {5, 5, false, false},          {6, 6, false, false},
        {3 + n, 6, false, false},     {4 + n, 4 + n, true, false},   {whole - 1, 6 + n, true, false},
        {whole, whole, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        Table t(callEntry(), &id);
        ASSERT_EQ(0, open(t, "items", -16 - 64 - 32, c.room));
        EXPECT_EQ(c.replyLength, t.datalen);
        EXPECT_EQ(4, u16(t.data, 0)) << "the bookmark length";
        // With room 2 the reply ends before n, so there is nothing to compare.
        if (c.room >= 4) {
            EXPECT_EQ(c.withImage ? n : 0, u16(t.data, 2));
        }
        if (c.withDefinition) {
            EXPECT_EQ(image.size(), u16(t.data, 4 + n));
        }
        EXPECT_EQ(0, t.close());
    }
}

TEST_F(ServerOpen, ModesReachTheCore)
{
    ASSERT_EQ(0, createPeople(id, uri("people")));
    Table first(callEntry(), &id);
    ASSERT_EQ(0, open(first, "people", -4 - 16 - 64 - 32 - 128, 64)) << "exclusive, sent as 12";
    Table second(callEntry(), &id);
    // Both handles use the same client identifier, so the exclusive open shuts out even its own
    // connection.
    EXPECT_EQ(85, open(second, "people", -16, 64)) << "the exclusive open holds the file";
    EXPECT_EQ(0, first.close());
    ASSERT_EQ(0, open(first, "people", -2 - 16, 64));
    EXPECT_EQ(2u + 4u, first.datalen) << "no definition: n and m are 0";
    EXPECT_NE(0, first.insert(person(1))) << "read-only";
    EXPECT_EQ(0, first.close());
}
