// The field view: null state, bytes, comparisons and the filter helpers.
#include "fieldTestSupport.h"

#include "db/protocol/qorp/fieldComp.h"

#include <gtest/gtest.h>

using namespace qvfields;

namespace {

// Bit 3 of a single null byte, so the null mask is 0x08 and the value begins at byte 1 of the
// record.
fielddef nullableDef(std::uint8_t type, std::uint16_t len)
{
    fielddef fd = makeDef(type, len);
    fd.setNullable(true, false);
    fd.m_nullbit = 3;
    fd.m_nullbytes = 1;
    return fd;
}

// The flag sits in the definition, not in the view, so it is shared by the views of that field and
// stays set. A check for false has to come before the first write.
bool updated(const field& f) { return (f.def()->flags.all & FIELD_FLAG_UPDATED) != 0; }

}  // namespace

// The null state is one bit kept apart from the value, so setNull(true) changes the null byte and
// leaves the 5 readable underneath.
TEST(Field, NullBitOfANullableField)
{
    oneField one(nullableDef(ft_integer, 4));
    field f = one.f();
    FA::setFV(f, static_cast<std::int64_t>(5));
    EXPECT_TRUE(updated(f));
    EXPECT_FALSE(f.isNull());
    EXPECT_EQ(0, one.bytes()[0]);
    f.setNull(true);
    EXPECT_EQ(0x08, one.bytes()[0]);  // bit 3 of the null byte
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(5, f.i());  // the value bytes stay

    // A copy whose state was read reads the same.
    field copy(f);
    EXPECT_TRUE(copy.isNull());
    field assigned;
    assigned = f;
    EXPECT_TRUE(assigned.isNull());

    // Unlike setNull(true), writing a null text also zeroes the value bytes.
    FA::setFVA(f, nullptr);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ("00 00 00 00", one.hex());
}

// Without a null bit, setNull(true) has nothing to record: the field stays not null and is not
// marked as updated. Only the later setBin marks it.
TEST(Field, FieldThatIsNotNullable)
{
    oneField one(makeDef(ft_integer, 4));
    field f = one.f();
    f.setNull(true);
    EXPECT_FALSE(f.isNull());
    EXPECT_FALSE(updated(f));
    const unsigned char b[] = {1, 2, 3, 4};
    f.setBin(b, 4);
    EXPECT_TRUE(updated(f));
    EXPECT_EQ("01 02 03 04", one.hex());
}

// The bytes say "not null, 9", yet the view reads null because its last constructor argument marks
// the record as missing. That state belongs to the view: it travels with copies and assignments,
// and setNull(false) cannot lift it.
TEST(Field, ViewOfAMissingRecordReadsNull)
{
    oneField one(nullableDef(ft_integer, 4));
    one.bytes()[0] = 0;
    one.bytes()[1] = 9;
    const fielddef& fd = (*one.list)[0];
    // The view takes the address after the null bytes, the same one testRecord::ptr returns.
    field f(one.bytes().data() + fd.nullbytes(), fd, one.list.get(), true);
    EXPECT_TRUE(f.isNull());
    f.setNull(false);
    EXPECT_TRUE(f.isNull());
    field copy(f);
    EXPECT_TRUE(copy.isNull());
    field assigned;
    assigned = f;
    EXPECT_TRUE(assigned.isNull());
    // The null byte is still 0, which shows that the missing state was never written into the
    // record.
    EXPECT_EQ(0, one.bytes()[0]);
    EXPECT_FALSE(f == "9");
    EXPECT_TRUE(f != "9");
    EXPECT_FALSE(f == 9);
    EXPECT_TRUE(f != 9);
}

// A default view has no record behind it, so getters return empty values and setters must return
// without touching memory.
TEST(Field, DefaultViewReadsEmptyAndIgnoresWrites)
{
    field f;
    EXPECT_STREQ("", f.c_str());
    EXPECT_EQ(std::u16string(), FA::getFVWstr(f));
    EXPECT_EQ(0, f.i64());
    EXPECT_EQ(0.0, f.d());
    // The 77 is a marker: getBin returns nullptr and leaves the size argument as it was, so
    // callers must test the pointer before using the size.
    unsigned int size = 77;
    EXPECT_EQ(nullptr, f.getBin(size));
    EXPECT_EQ(77u, size);
    EXPECT_FALSE(f.isNull());
    EXPECT_EQ(nullptr, f.ptr());
    FA::setFVA(f, "1");
    FA::setFV(f, 1.0);
    FA::setFV(f, static_cast<std::int64_t>(1));
    FA::setFVW(f, u"1");
    f.setNull(true);
    f.setBin("ab", 2);
    EXPECT_EQ(0, f.len());
}

TEST(Field, ComparisonsWithValues)
{
    oneField one(nullableDef(ft_integer, 8));
    field f = one.f();
    // 0x100000005 is 4294967301 and its low half is 5. Comparing with int or short therefore sees
    // 5, while the 64-bit, text and double comparisons see the whole number.
    FA::setFV(f, static_cast<std::int64_t>(0x100000005LL));
    EXPECT_TRUE(f == 5);                                  // low 32 bits
    EXPECT_TRUE(f == static_cast<short>(5));
    EXPECT_TRUE(f == static_cast<std::int64_t>(0x100000005LL));
    EXPECT_FALSE(f == static_cast<std::int64_t>(5));
    EXPECT_TRUE(f == "4294967301");
    EXPECT_TRUE(f != "5");
    EXPECT_TRUE(f == 4294967301.0);
    // Once null, a field equals no value and differs from each one, although its bytes still hold
    // the number.
    f.setNull(true);
    EXPECT_FALSE(f == 5);
    EXPECT_TRUE(f != 5);
    EXPECT_FALSE(f == 4294967301.0);
    EXPECT_TRUE(f != 4294967301.0f);
}

// Result 0 is a match, -1 and 1 order a null before a value, and 2 means that no null is involved
// and the values must decide. Codes 10 and 11 test the null state itself: 10 gives 0 for a null
// field, 11 gives 0 for a field with a value.
TEST(Field, NullOrderingCodes)
{
    oneField a(nullableDef(ft_integer, 4)), b(nullableDef(ft_integer, 4));
    field fa = a.f(), fb = b.f();
    fa.setNull(true);
    fb.setNull(true);
    EXPECT_EQ(0, FA::nullComp(fa, 10));
    EXPECT_EQ(-1, FA::nullComp(fa, 11));
    EXPECT_EQ(-1, FA::nullComp(fa, 1));
    EXPECT_EQ(0, FA::nullComp(fa, fb, 1));
    // Two nulls do not match here and give -1, where nullComp gives 0.
    EXPECT_EQ(-1, FA::nullCompMatch(fa, fb, 1));
    fb.setNull(false);
    EXPECT_EQ(-1, FA::nullComp(fa, fb, 1));
    EXPECT_EQ(1, FA::nullComp(fb, fa, 1));
    EXPECT_EQ(1, FA::nullCompMatch(fb, fa, 1));
    EXPECT_EQ(2, FA::nullComp(fb, fb, 1));
    EXPECT_EQ(1, FA::nullComp(fb, 10));
    EXPECT_EQ(0, FA::nullComp(fb, 11));
    EXPECT_EQ(2, FA::nullComp(fb, 3));
}

TEST(Field, BytesOfEachKindOfField)
{
    {
        // Length 101 is one prefix byte and 100 data bytes, so 300 bytes are cut to 100 and the
        // prefix reads 100.
        oneField one(makeDef(ft_myvarchar, 101));
        field f = one.f();
        std::string data(300, 'x');
        FA::setFV(f, data.data(), 300);
        unsigned int n = 0;
        const char* p = static_cast<const char*>(FA::getFVbin(f, n));
        EXPECT_EQ(100u, n);
        EXPECT_EQ(100, one.bytes()[0]);
        EXPECT_EQ(std::string(100, 'x'), std::string(p, n));
    }
    {
        // A prefix above the room reads as the room.
        oneField one(makeDef(ft_lstring, 10));
        // Length 10 leaves 9 bytes after the prefix, so the prefix of 200 has to be read as 9. The
        // data holds no zero byte, so the text can end only by that limit.
        one.bytes()[0] = 200;
        std::fill(one.bytes().begin() + 1, one.bytes().end(), 'a');
        field f = one.f();
        unsigned int n = 0;
        FA::getFVbin(f, n);
        EXPECT_EQ(9u, n);
        EXPECT_STREQ("aaaaaaaaa", f.c_str());
    }
    {
        // The prefix is two bytes, low byte first. Six bytes leave room for four, so "abcdefgh" is
        // stored as length 4 and "abcd".
        oneField one(makeDef(ft_lvar, 6));
        field f = one.f();
        FA::setFV(f, "abcdefgh", 8);
        EXPECT_EQ("04 00 61 62 63 64", one.hex());
    }
    {
        // There is no prefix here: the field is 16 plain bytes, and the last 3 of the 19 given are
        // dropped.
        oneField one(makeDef(ft_guid, 16));
        field f = one.f();
        FA::setFV(f, "0123456789abcdefXYZ", 19);
        unsigned int n = 0;
        EXPECT_EQ(0, std::memcmp("0123456789abcdef", FA::getFVbin(f, n), 16));
        EXPECT_EQ(16u, n);
    }
}

TEST(Field, LongValueBytesAreOwnedByTheList)
{
    oneField one(makeDef(ft_myblob, 10));  // 2-byte length, then the address
    field f = one.f();
    unsigned int n = 5;
    EXPECT_EQ(nullptr, FA::getFVbin(f, n));
    EXPECT_EQ(0u, n);
    {
        std::string temporary(1000, 'q');
        FA::setFV(f, temporary.data(), 1000);
        // Overwriting the source before it goes away exposes a record that kept the caller's
        // address: it would read 'z' or freed memory instead of 'q'.
        temporary.assign(1000, 'z');
    }
    const char* p = static_cast<const char*>(FA::getFVbin(f, n));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1000u, n);
    EXPECT_EQ(std::string(1000, 'q'), std::string(p, n));

    // Moving the stored address, as after relocating the buffer.
    FA::offsetBlobPtr(f, 10);
    // Only the address is compared; the bytes behind the moved pointer are not read.
    EXPECT_EQ(p + 10, FA::getFVbin(f, n));
}

// The offset may be applied only to fields that store an address. An integer 1000 must not become
// 1010.
TEST(Field, OffsetBlobPtrLeavesOtherFields)
{
    oneField one(makeDef(ft_integer, 4));
    field f = one.f();
    FA::setFV(f, static_cast<std::int64_t>(1000));
    FA::offsetBlobPtr(f, 10);
    EXPECT_EQ(1000, f.i());
}

// A trailing '*' marks a prefix value. The call drops it and turns the field's definition into
// ft_string, so that "ab" is compared as a beginning and not as a full padded value.
TEST(Field, PrefixValuesForFilters)
{
    fielddef fd = makeDef(ft_mychar, 8);
    fd.m_charsetIndex = mysql::CHARSET_LATIN1;
    oneField one(fd);
    field f = one.f();
    FA::setFVA(f, "ab*");
    EXPECT_TRUE(FA::isCompPartAndMakeValue(f));
    EXPECT_EQ(ft_string, f.type());
    EXPECT_EQ(5, f.def()->padCharOptions);
    EXPECT_STREQ("ab", f.c_str());

    // A list of its own is needed, because the call above changed the type in the first list's
    // definition.
    oneField plain(fd);
    field g = plain.f();
    FA::setFVA(g, "ab");
    EXPECT_FALSE(FA::isCompPartAndMakeValue(g));
    EXPECT_EQ(ft_mychar, g.type());

    oneField number(makeDef(ft_integer, 4));
    field n = number.f();
    EXPECT_FALSE(FA::isCompPartAndMakeValue(n));
}

TEST(Field, CompOrdersTwoFieldsOfOneLayout)
{
    // The result is the order of a and b; eGreater or eLess does not turn it round. Some rows
    // depend on the sign rule: 65535 in two unsigned bytes would be -1 if read as signed, and -1
    // in three bytes would be 16777215 if read as unsigned.
    const struct
    {
        std::uint8_t type;
        std::uint16_t len;
        std::uint8_t dec;
        const char *a, *b;
        char flags;
        int sign;
    } cases[] = {
        {ft_integer, 4, 0, "-5", "3", eEqual, -1},
        {ft_integer, 4, 0, "7", "7", eEqual, 0},
        {ft_uinteger, 2, 0, "65535", "1", eGreater, 1},
        {ft_integer, 3, 0, "-1", "1", eLess, -1},
        {ft_float, 8, 2, "-1.5", "-1.25", eLess, -1},
        {ft_zstring, 10, 0, "abc", "abd", eEqual, -1},
        {ft_zstring, 10, 0, "ABC", "abc", static_cast<char>(eEqual | CMPLOGICAL_CASEINSENSITIVE), 0},
        {ft_myvarchar, 11, 0, "b", "ab", eEqual, 1},
        // no raw rule: by the number
        {ft_decimal, 4, 2, "-10.5", "2.25", eLess, -1},
        {ft_decimal, 4, 2, "3.5", "3.5", eEqual, 0},
        {ft_numeric, 6, 0, "-3", "-20", eGreater, 1},
        {ft_datetime, 8, 0, "2020/01/02 03:04:05", "2020/01/02 03:04:06", eLess, -1},
    };
    for (const auto& c : cases)
    {
        fielddef fd = makeDef(c.type, c.len, c.dec);
        fd.setCharsetIndex(mysql::CHARSET_LATIN1);
        oneField a(fd), b(fd);
        field fa = a.f(), fb = b.f();
        FA::setFVA(fa, c.a);
        FA::setFVA(fb, c.b);
        // Only the sign is compared, as the size of the result is not fixed. Swapping the fields
        // must give the opposite sign, and 0 must stay 0.
        const int r = fa.comp(fb, c.flags);
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << int(c.type) << " " << c.a << " " << c.b;
        const int back = fb.comp(fa, c.flags);
        EXPECT_EQ(-c.sign, (back > 0) - (back < 0)) << int(c.type) << " " << c.a << " " << c.b;
    }
}

TEST(Field, CompWithNulls)
{
    fielddef fd = nullableDef(ft_integer, 4);
    oneField a(fd), b(fd);
    field fa = a.f(), fb = b.f();
    fa.setNull(true);
    fb.setNull(true);
    EXPECT_EQ(0, fa.comp(fb, eEqual));
    // Writing a value also clears the null state of fb, so from here one side is null and the
    // other is not. The null sorts below even -100.
    FA::setFV(fb, static_cast<std::int64_t>(-100));
    EXPECT_EQ(-1, fa.comp(fb, eEqual));
    EXPECT_EQ(1, fb.comp(fa, eGreater));
    // For these two operators 0 means that the condition holds for the left field; the right one
    // plays no part.
    EXPECT_EQ(0, fa.comp(fb, eIsNull));
    EXPECT_EQ(0, fb.comp(fa, eIsNotNull));
}
