// Tables made on the server from table definitions: creation and the
// definition read back (98) and gathered into a schema table (90), key
// orders by field type, packed records, refused images, long values (93,
// 92), the version reply's server type and the timestamp mode (80).
#include <gtest/gtest.h>

#include <algorithm>

#include "db/protocol/qorp/blobHeader.h"
#include "definitionSupport.h"
#include "remoteSupport.h"

using namespace qvtest;

namespace {

enum : unsigned short { OP_TIMESTAMP_MODE = 80, OP_BUILD_SCHEMA = 90, OP_RELEASE_BLOBS = 92, OP_GET_BLOBS = 93,
                        OP_DEFINITION = 98 };

// Gives the low n bytes, lowest first. A negative number wraps to unsigned, so le(-1, 4) is four
// bytes of 0xFF, the two's complement form the integer fields use.
std::vector<unsigned char> le(std::uint64_t v, std::size_t n) { return enginetest::le(v, n); }

// Each test gets its own server, an empty directory and one connected client. The database is made
// in SetUp because create() only adds tables to it.
class ServerTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path()));
        ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
        ASSERT_EQ(0, createDatabase(id, server.uri("shop", "dbfile=quorvella_schema")));
    }
    void TearDown() override { plain(id, OP_STOP); }

    std::string uri(const std::string& table) { return server.uri("shop", "dbfile=" + table); }

    // The mode travels as the key number. With 1, creating a table that exists gives 59 and leaves
    // it alone. The image is copied because the call takes writable data.
    short create(const std::string& table, const std::vector<unsigned char>& image, char mode = 1)
    {
        std::vector<unsigned char> data = image;
        std::string key = uri(table);
        unsigned int len = static_cast<unsigned int>(data.size());
        unsigned char pb[128] = {};
        return callEntry()(OP_CREATE, pb, data.data(), &len, &key[0], static_cast<unsigned short>(key.size()), mode,
                           id.bytes);
    }

    // Key number 0 asks for the binary image and -1 for the CREATE text. On success out is cut to
    // the length returned; on failure it is empty.
    short definition(const std::string& table, std::vector<unsigned char>& out, char keynum = 0)
    {
        out.assign(65536, 0);
        std::string key = uri(table);
        unsigned int len = static_cast<unsigned int>(out.size());
        short st = callEntry()(OP_DEFINITION, nullptr, out.data(), &len, &key[0],
                               static_cast<unsigned short>(key.size() + 1), keynum, id.bytes);
        out.resize(st ? 0 : len);
        return st;
    }

    /// The values of key 0 in key order, field `field` of each record.
    std::vector<std::vector<unsigned char>> inOrder(Table& t, std::size_t at, std::size_t len)
    {
        // Takes len bytes at offset at from each record. The walk ends at the first non-zero
        // status of any kind, so a read error shows up as missing values in the caller's
        // comparison.
        std::vector<std::vector<unsigned char>> out;
        for (short st = t.call(OP_GET_FIRST, 0); st == 0; st = t.call(OP_GET_NEXT, 0))
            out.emplace_back(t.data.begin() + at, t.data.begin() + at + len);
        return out;
    }

    // Members are destroyed in reverse order, so the server object goes before the directory it
    // works in.
    TempDir dir;
    ServerProcess server;
    ClientId id{1};
};

// The name holds up to 30 characters behind one length byte. Only stock may be null, so it owns
// null bit 0 of the record.
const std::vector<FieldSpec> ITEM_FIELDS = {
    {"id", qorp::ft_integer, 4},
    {"name", qorp::ft_myvarchar, 31, 1},
    {"price", qorp::ft_mydecimal, 5},
    {"stock", qorp::ft_integer, 4, 0, true},
};

}  // namespace

TEST_F(ServerTables, DefinitionsComeBackThroughTheTableAndTheSchemaTable)
{
    const auto items = definitionImage("items", ITEM_FIELDS, {{{0}, 0x0002}, {{1}, 0x0003}});
    const auto tags = definitionImage("tags", {{"tag", qorp::ft_mychar, 10, 1}}, {{{0}, 0}});
    ASSERT_EQ(0, create("items", items));
    ASSERT_EQ(59, create("items", items)) << "mode 1 keeps an existing table";
    ASSERT_EQ(0, create("tags", tags, 2));
    ASSERT_EQ(0, createPeople(id, uri("people")));  // a table without a definition

    std::vector<unsigned char> got;
    ASSERT_EQ(0, definition("items", got));
    // Compared byte for byte: the server must hand the image back unchanged.
    EXPECT_EQ(items, got) << "the image the table was created from";
    expectSameDefinition(items, got);
    EXPECT_EQ(41, definition("people", got)) << "a table from a file spec has no definition";
    EXPECT_EQ(0, definition("items", got, -1)) << "its CREATE text";
    EXPECT_EQ(41, definition("people", got, -1));

    // The schema table: variable-length records keyed by the 2-byte id.
    Spec spec(388, 1);
    spec.key({{1, 2, 0x0002, 1}});
    ASSERT_EQ(0, enginetest::createFile(callEntry(), uri("quorvella_schema"), spec, 0, id.bytes));
    Table schema(callEntry(), &id);
    // Records of this table are whole definition images, so the buffer has to be far larger than
    // the 388 bytes of the spec.
    schema.data.resize(65536);
    ASSERT_EQ(0, schema.open(uri("quorvella_schema")));
    ASSERT_EQ(0, schema.insert(std::vector<unsigned char>(400, 7))) << "an old record, replaced";
    // The second round shows that building again replaces the records: adding to them would give
    // four.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0, schema.call(OP_BUILD_SCHEMA, 0));
        std::vector<std::vector<unsigned char>> images;
        for (short st = schema.call(OP_GET_FIRST, 0); st == 0; st = schema.call(OP_GET_NEXT, 0))
            images.push_back(schema.record());
        ASSERT_EQ(2u, images.size()) << "one record per table from a definition";
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto& want = i == 0 ? items : tags;
            // Ids start at 1 in key order, with items before tags. The people table takes no id,
            // as it has no definition.
            EXPECT_EQ(i + 1, defOf(images[i]).id);
            // varSize counts the bytes after the first four, which hold the id and varSize itself.
            EXPECT_EQ(want.size() - 4, defOf(images[i]).varSize);
            std::vector<unsigned char> expect = want;
            // Those four bytes are set by the build and differ from the image sent, so they are
            // taken over before the rest is compared.
            std::memcpy(expect.data(), images[i].data(), 4);
            expectSameDefinition(expect, images[i]);
        }
    }
}

TEST_F(ServerTables, KeysFollowTheirFieldTypes)
{
    // Builds the stored form, in which plain byte order is numeric order: the top bit is flipped,
    // and a negative number has its bytes inverted as well. For example 3.99 becomes 80 00 00 03
    // 63, and -1.05 goes from 00 00 00 01 05 to 7F FF FF FE FA, which sorts below it.
    auto decimal = [](bool negative, std::uint32_t whole, std::uint8_t cents) {
        // MySQL DECIMAL(10,2): 8 integer digits in 4 bytes, 2 in 1, big-endian.
        std::vector<unsigned char> b = {static_cast<unsigned char>(whole >> 24), static_cast<unsigned char>(whole >> 16),
                                        static_cast<unsigned char>(whole >> 8), static_cast<unsigned char>(whole), cents};
        if (negative)
            for (auto& c : b)
                c = static_cast<unsigned char>(~c);
        b[0] ^= 0x80;
        return b;
    };
    auto dbl = [](double d) {
        std::vector<unsigned char> b(8);
        std::memcpy(b.data(), &d, 8);
        return b;
    };
    // One length byte, the characters, then zeros up to len. The string must be shorter than len.
    auto text = [](const std::string& s, std::size_t len) {
        std::vector<unsigned char> b(len, 0);
        b[0] = static_cast<unsigned char>(s.size());
        std::memcpy(b.data() + 1, s.data(), s.size());
        return b;
    };
    // Day in the low 5 bits, month in the next 4, year above. 1999-12-31 is 1023903, stored 9F 9F
    // 0F, and 2000-01-01 is 1024033, stored 21 A0 0F: comparing the bytes from the left would put
    // them the wrong way round.
    auto date = [](unsigned y, unsigned m, unsigned d) { return le(d + m * 32 + y * 512, 3); };
    const std::vector<unsigned char> NUL;  // a null value
    static const std::vector<std::uint8_t> noCharset;
    // The values of sorted stand in the order the key must return them. Several cases fail if keys
    // are compared as raw bytes: 256 is stored 00 01 and would come before 255, stored FF 00.
    struct Case {
        const char* what;
        FieldSpec field;
        std::vector<std::vector<unsigned char>> sorted;
    } cases[] = {
        {"signed", {"v", qorp::ft_integer, 4}, {le(-70000, 4), le(-1, 4), le(0, 4), le(5, 4), le(70000, 4)}},
        {"unsigned", {"v", qorp::ft_uinteger, 2}, {le(1, 2), le(255, 2), le(256, 2), le(65535, 2)}},
        {"float", {"v", qorp::ft_float, 8}, {dbl(-1e9), dbl(-2.5), dbl(0), dbl(0.125), dbl(3e12)}},
        {"decimal", {"v", qorp::ft_mydecimal, 5},
         {decimal(true, 123, 50), decimal(true, 1, 5), decimal(false, 0, 0), decimal(false, 3, 99),
          decimal(false, 123456, 78)}},
        {"date", {"v", qorp::ft_mydate, 3}, {date(1999, 12, 31), date(2000, 1, 1), date(2000, 2, 1), date(2024, 6, 9)}},
        {"latin1 text ignores case", {"v", qorp::ft_myvarchar, 21, 1},
         {text("", 21), text("apple", 21), text("Banana", 21), text("banana2", 21), text("cherry", 21)}},
        {"binary text keeps case", {"v", qorp::ft_myvarbinary, 21},
         {text("Banana", 21), text("Cherry", 21), text("apple", 21)}},
        {"null first", {"v", qorp::ft_integer, 4, 0, true}, {NUL, le(-3, 4), le(8, 4)}},
    };
    // Numbers the tables t0, t1 and so on in the order of the cases. The seek after the loop
    // relies on this: t5 is the latin1 case, cases[5].
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "t" + std::to_string(n++);
        const auto image = definitionImage(name, {c.field, {"seq", qorp::ft_integer, 4}}, {{{0}, 0x0003}});
        ASSERT_EQ(0, create(name, image));
        // The offset of v lies behind the null bytes, so it must come from the image and cannot be
        // taken as 0.
        const std::size_t at = fieldAt(image, 0);
        const std::size_t reclen = defOf(image).m_recordlen;
        Table t(callEntry(), &id);
        ASSERT_EQ(0, t.open(uri(name)));
        // Written out of key order: reversed, then rotated by one.
        std::vector<std::size_t> order;
        // Five values give 4 3 2 1 0, and after the rotation 3 2 1 0 4, so neither insertion order
        // nor its reverse matches the expected one.
        for (std::size_t i = c.sorted.size(); i-- > 0;)
            order.push_back(i);
        std::rotate(order.begin(), order.begin() + 1, order.end());
        for (std::size_t i : order) {
            std::vector<unsigned char> rec(reclen, 0);
            if (c.sorted[i].empty())
                rec[0] = 1;  // the field's null bit
            else
                std::memcpy(rec.data() + at, c.sorted[i].data(), c.sorted[i].size());
            ASSERT_EQ(0, t.insert(rec, -1));
        }
        std::vector<std::vector<unsigned char>> want;
        // A null reads back as zeros, because its record was inserted with zeros there. By value 0
        // would fall between -3 and 8, so finding it first shows that the null bit decides.
        for (const auto& v : c.sorted)
            want.push_back(v.empty() ? std::vector<unsigned char>(c.field.len, 0) : v);
        EXPECT_EQ(want, inOrder(t, at, c.field.len));
    }

    // Equal without case: the seek for "BANANA" finds "Banana".
    Table t(callEntry(), &id);
    ASSERT_EQ(0, t.open(uri("t5")));
    std::vector<unsigned char> k = text("BANANA", 21);
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, k));
    // The one-field image serves only to find the offset of v; the added 1 skips the length byte.
    EXPECT_EQ(0, std::memcmp(t.data.data() + fieldAt(definitionImage("t5", {cases[5].field}, {}), 0) + 1, "Banana", 6));
}

TEST_F(ServerTables, PackedRecordsAreStoredWhole)
{
    const auto image = definitionImage("items", ITEM_FIELDS, {{{0}, 0x0002}});
    ASSERT_EQ(0, create("items", image));
    const qorp::tabledef& d = defOf(image);
    std::vector<unsigned char> full(d.m_recordlen, 0);
    const auto id7 = le(7, 4);
    std::memcpy(full.data() + fieldAt(image, 0), id7.data(), 4);
    full[fieldAt(image, 1)] = 3;
    std::memcpy(full.data() + fieldAt(image, 1) + 1, "pen", 3);
    full[0] = 1;  // null bit 0: stock is null
    std::vector<unsigned char> packed = full;
    // A separate copy, because setFielddefsPtr writes into the image and pack needs those
    // pointers.
    std::vector<unsigned char> layout = image;
    qorp::tabledef& t = *reinterpret_cast<qorp::tabledef*>(layout.data());
    t.setFielddefsPtr();
    // Packing works in place and returns the new length, so the resize drops the unused tail.
    packed.resize(t.pack(reinterpret_cast<char*>(packed.data()), d.m_recordlen - d.m_nullbytes));
    // Guards the test itself: "pen" uses 4 of the name's 31 bytes, and without a shorter record
    // nothing below would exercise unpacking.
    ASSERT_LT(packed.size(), full.size());

    Table tb(callEntry(), &id);
    ASSERT_EQ(0, tb.open(uri("items")));
    ASSERT_EQ(0, tb.insert(packed));
    ASSERT_EQ(0, tb.seek(OP_GET_EQUAL, 0, id7));
    EXPECT_EQ(full, tb.record());

    std::vector<unsigned char> bad = packed;
    bad[fieldAt(image, 1)] = 200;  // a length beyond the field
    EXPECT_EQ(22, tb.insert(bad));
    // Three bytes do not even reach the end of the id.
    EXPECT_EQ(22, tb.insert(std::vector<unsigned char>(packed.begin(), packed.begin() + 3)));

    // Packed records in one insert extended (40): each is stored whole,
    // and none spills into the next one's place in the request.
    std::vector<unsigned char> many = le(2, 2);
    for (std::uint32_t id : {8u, 9u}) {
        std::vector<unsigned char> rec = packed;
        // The id comes before the variable-length name, so its offset is the same in the packed
        // and the full record. Each copy needs a new id, as key 0 is unique.
        std::memcpy(rec.data() + fieldAt(image, 0), le(id, 4).data(), 4);
        const auto n = le(rec.size(), 2);
        many.insert(many.end(), n.begin(), n.end());
        many.insert(many.end(), rec.begin(), rec.end());
    }
    ASSERT_EQ(0, tb.call(40, -1, many.data(), static_cast<unsigned int>(many.size())));
    for (std::uint32_t id : {8u, 9u}) {
        ASSERT_EQ(0, tb.seek(OP_GET_EQUAL, 0, le(id, 4))) << id;
        std::vector<unsigned char> want = full;
        std::memcpy(want.data() + fieldAt(image, 0), le(id, 4).data(), 4);
        EXPECT_EQ(want, tb.record()) << id;
    }
}

TEST_F(ServerTables, BadDefinitionImagesAreRefused)
{
    const auto good = definitionImage("items", ITEM_FIELDS, {{{0}, 0x0002}});
    // Overwrites bytes of a copy and keeps its size, so a case differs from the good image only in
    // those bytes.
    auto mutate = [&](std::size_t offset, std::vector<unsigned char> bytes) {
        auto b = good;
        std::memcpy(b.data() + offset, bytes.data(), bytes.size());
        return b;
    };
    // Field entries of 124 bytes follow the header, and the keys follow the last field. In an
    // entry the name starts at 0, the type is at 64 and the 2-byte length at 65. A key starts with
    // its segment count, then the first segment's field number; with four fields, 4 is the first
    // one out of range.
    const std::size_t f0 = qorp::TABLEDEF_HEADER_SIZE, k0 = f0 + 124 * ITEM_FIELDS.size();
    std::vector<std::pair<const char*, std::vector<unsigned char>>> cases = {
        {"short header", std::vector<unsigned char>(good.begin(), good.begin() + 300)},
        {"short arrays", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"no fields", mutate(6, {0, 0})},
        {"more fields than sent", mutate(6, {9, 0})},
        {"too many keys", mutate(8, {120})},
        {"old field form", mutate(354, {0})},
        {"field length 0", mutate(f0 + 65, {0, 0})},
        {"unknown type", mutate(f0 + 64, {31})},
        {"long-value length 13", mutate(f0 + 64, {qorp::ft_myblob, 13, 0})},
        {"record over 64 KiB", mutate(f0 + 124 * 1 + 65, {0xFF, 0xFF})},
        {"name without end", mutate(f0, std::vector<unsigned char>(64, 'x'))},
        {"no segments", mutate(k0, {0})},
        {"nine segments", mutate(k0, {9})},
        {"segment field out of range", mutate(k0 + 1, {4})},
        {"key on a long value", mutate(f0 + 64, {qorp::ft_myblob, 9, 0})},
    };
    // The position in the list gives each case its own table name, so no refusal can come from a
    // table that already exists.
    for (const auto& c : cases)
        EXPECT_EQ(25, create(std::string("bad") + std::to_string(&c - &cases[0]), c.second)) << c.first;
    // The unchanged image is accepted, so the refusals above come from the changed bytes.
    EXPECT_EQ(0, create("items", good));
}

TEST_F(ServerTables, LongValuesTravelWithTheRecord)
{
    // id, a text with 3 length bytes, a blob with 4.
    const auto image = definitionImage(
        "docs", {{"id", qorp::ft_integer, 4}, {"body", qorp::ft_mytext, 11, 1}, {"raw", qorp::ft_myblob, 12}},
        {{{0}, 0x0002}});
    ASSERT_EQ(0, create("docs", image));
    const std::size_t reclen = defOf(image).m_recordlen;
    const std::size_t bodyAt = fieldAt(image, 1), rawAt = fieldAt(image, 2);
    // As 131 is odd, the pattern runs through all 256 byte values, zeros included, so a value
    // treated as a C string would come back short. Different seeds keep the two values of a record
    // apart.
    auto bytes = [](std::size_t n, unsigned seed) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>((i * 131 + seed) & 0xFF);
        return s;
    };
    struct Doc {
        int id;
        std::string body, raw;
    };
    // The sizes cover empty values, tiny ones and ones above 65535 bytes, which no longer fit a
    // 2-byte length.
    std::vector<Doc> docs = {{1, "", ""}, {2, "abc", "x"}, {3, bytes(70000, 1), bytes(100000, 2)}};
    // Writes a length and then the caller's 8-byte address for each long value; an empty value
    // gets address 0. The record only points at the strings of d, so they must stay alive and
    // unchanged until the call is done.
    auto record = [&](const Doc& d) {
        std::vector<unsigned char> r(reclen, 0);
        const auto k = le(d.id, 4);
        std::memcpy(r.data() + fieldAt(image, 0), k.data(), 4);
        const auto bl = le(d.body.size(), 3), rl = le(d.raw.size(), 4);
        std::memcpy(r.data() + bodyAt, bl.data(), 3);
        std::memcpy(r.data() + rawAt, rl.data(), 4);
        const std::uint64_t pb = d.body.empty() ? 0 : reinterpret_cast<std::uintptr_t>(d.body.data());
        const std::uint64_t pr = d.raw.empty() ? 0 : reinterpret_cast<std::uintptr_t>(d.raw.data());
        std::memcpy(r.data() + bodyAt + 3, &pb, 8);
        std::memcpy(r.data() + rawAt + 4, &pr, 8);
        return r;
    };
    // Walks the chain of fields behind the header and copies each value, so the result stays valid
    // after the header is released. The unary plus passes the size as a plain number, not as a
    // reference into the header.
    auto valuesOf = [](const hvn::db::blobHeader* h) {
        std::vector<std::string> out;
        const hvn::db::blobField* f = h->nextFieldPtr();
        for (int i = 0; i < h->fieldCount; ++i, f = f->next())
            out.emplace_back(reinterpret_cast<const char*>(f->data()), +f->size);
        return out;
    };

    Table t(callEntry(), &id);
    ASSERT_EQ(0, t.open(uri("docs")));
    for (const Doc& d : docs) {
        const auto r = record(d);
        ASSERT_EQ(0, t.insert(r));
        // The insert must not overwrite the address fields in the caller's buffer.
        EXPECT_EQ(r, t.record()) << "the caller's addresses stay in its record";
    }
    // The string may move when it is assigned, so the record for the update is built afterwards.
    // The seek makes record 2 the current one, which the update then replaces.
    docs[1].raw = bytes(66000, 3);
    ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, le(2, 4)));
    ASSERT_EQ(0, t.update(record(docs[1])));

    ClientId otherId{2};
    Table other(callEntry(), &otherId);
    ASSERT_EQ(0, other.open(uri("docs")));
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.id);
        ASSERT_EQ(0, t.seek(OP_GET_EQUAL, 0, le(d.id, 4)));
        // The record keeps its fixed length; the long values are fetched by a separate call.
        ASSERT_EQ(reclen, t.datalen);
        std::uint64_t zero = 0;
        EXPECT_EQ(0, std::memcmp(t.data.data() + bodyAt + 3, &zero, 8)) << "no server address travels";
        ASSERT_EQ(0, t.call(OP_GET_BLOBS, 0));
        ASSERT_EQ(8u, t.datalen);
        // The reply is an address in this process, where the header can be read directly until it
        // is released.
        std::uint64_t address;
        std::memcpy(&address, t.data.data(), 8);
        const auto* h = reinterpret_cast<const hvn::db::blobHeader*>(static_cast<std::uintptr_t>(address));
        ASSERT_NE(nullptr, h);
        // A call of another connection leaves the header alone.
        EXPECT_EQ(0, other.call(OP_GET_FIRST, 0));
        EXPECT_EQ(1, +h->rows);
        EXPECT_EQ(0, +h->curRow);
        EXPECT_EQ(d.body.size() + d.raw.size(), +h->dataSize);
        // Empty values count too: the first record must give two empty strings, not an empty list.
        EXPECT_EQ((std::vector<std::string>{d.body, d.raw}), valuesOf(h));
        EXPECT_EQ(0, t.call(OP_RELEASE_BLOBS, 0));
    }

    // The length of raw still says 100000 while its address is 0, so the insert has nothing to
    // read and must give 22.
    std::vector<unsigned char> noAddress = record(docs[2]);
    std::memset(noAddress.data() + rawAt + 4, 0, 8);
    EXPECT_EQ(22, t.insert(noAddress)) << "a length without its value";
}

TEST_F(ServerTables, TimestampModeIsAccepted)
{
    const auto image = definitionImage("items", ITEM_FIELDS, {{{0}, 0x0002}});
    ASSERT_EQ(0, create("items", image));
    Table t(callEntry(), &id);
    ASSERT_EQ(0, t.open(uri("items")));
    // The mode is passed as the key number; 0 and 1 are accepted, and 5 gives 41.
    EXPECT_EQ(0, t.call(OP_TIMESTAMP_MODE, 1));
    EXPECT_EQ(0, t.call(OP_TIMESTAMP_MODE, 0));
    EXPECT_EQ(41, t.call(OP_TIMESTAMP_MODE, 5));
}

TEST(ServerVersion, TheServerTypeIsASetting)
{
    // The type is fixed when a server starts, so each one needs its own process and directory.
    // That is why this test does without the fixture.
    for (const char* type : {"M", "A"}) {
        TempDir dir;
        ServerProcess server;
        ASSERT_TRUE(server.start(dir.path(), 0, {"--server-type", type}));
        ClientId id{1};
        ASSERT_EQ(0, connection(id, server.uri("shop"), CONNECT));
        Table d(callEntry(), &id);
        ASSERT_EQ(0, d.call(OP_VERSION, 0));
        // Three entries of 5 bytes: a 2-byte version, a 2-byte revision, both low byte first, and
        // a type letter. Byte 9 is therefore the second entry's type, and bytes 10 to 13 are the
        // third entry's version and revision.
        ASSERT_EQ(15u, d.datalen);
        EXPECT_EQ(type[0], static_cast<char>(d.data[9]));
        EXPECT_EQ(3, d.data[10] | (d.data[11] << 8)) << "plug-in 3.8";
        EXPECT_EQ(8, d.data[12] | (d.data[13] << 8));
        plain(id, OP_STOP);
    }
}
