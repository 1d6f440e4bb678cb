/*
 * Tests the field definition: its byte layout, its type families and how its settings turn into
 * lengths, code pages and pad options. The tests build a definition with makeField, change it
 * through its setters and compare the stored members or the derived answers. Several settings
 * depend on the type, so the tests also call setters on types that must ignore them. The last test
 * applies definitions to raw record bytes to find where a value starts and how long it is.
 */
#include "db/protocol/qorp/fielddef.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

using namespace hvn::db::protocol::qorp;
using qvtest::makeField;

namespace {

// The character set goes in after the type because setCharsetIndex looks at it: a wide type
// replaces the index it is given.
fielddef withCharset(std::uint8_t type, std::uint16_t len, std::uint8_t charset)
{
    fielddef fd = makeField(type, len);
    fd.setCharsetIndex(charset);
    return fd;
}

}  // namespace

TEST(Fielddef, LayoutOfBothForms)
{
    // These offsets are the binary form of a definition, so a member that is added, resized or
    // moved breaks the build here. Several of them are odd, len at 65 for example, so the members
    // are packed without padding.
    static_assert(offsetof(fielddef_t_my, type) == 64 && offsetof(fielddef_t_my, len) == 65 &&
                      offsetof(fielddef_t_my, max) == 71 && offsetof(fielddef_t_my, defValue) == 87 &&
                      offsetof(fielddef_t_my, pos) == 100 && offsetof(fielddef_t_my, m_chainChar) == 104 &&
                      offsetof(fielddef_t_my, nullValue) == 111 && offsetof(fielddef_t_my, keylen) == 115 &&
                      offsetof(fielddef_t_my, m_charsetIndex) == 117 &&
                      offsetof(fielddef_t_my, schemaCodePage) == 118 &&
                      offsetof(fielddef_t_my, padCharOptions) == 120 &&
                      offsetof(fielddef_t_my, options) == 121 && offsetof(fielddef_t_my, flags) == 122,
                  "124-byte field definition");
    static_assert(offsetof(fielddef_t_pv, type) == 20 && offsetof(fielddef_t_pv, flags) == 78,
                  "80-byte field definition: the same 60 bytes after a 20-byte name");
    fielddef fd = fielddef();
    // Looks at the raw bytes and not at the members, so a gap left unset would be found too.
    // ASSERT stops at the first wrong byte.
    for (std::size_t i = 0; i < sizeof(fd); ++i)
        ASSERT_EQ(0, reinterpret_cast<const unsigned char*>(&fd)[i]);
}

TEST(Fielddef, NamesAreCutAndTerminated)
{
    fielddef fd = fielddef();
    // The name has 64 bytes including the terminator. With all 70 characters the copy would run
    // into the type at offset 64.
    fd.setName(std::string(70, 'n').c_str());
    EXPECT_EQ(std::string(63, 'n'), fd.name());
    fd.setName(nullptr);
    EXPECT_STREQ("", fd.name());
    fd.setChainChar("xy");
    EXPECT_STREQ("x", fd.chainChar());
    // The definition is still zeroed, and type code 0 is String, which is why it has a name and an
    // alignment without being set up.
    EXPECT_STREQ("String", fd.typeName());
    EXPECT_EQ(0, fd.align());
}

TEST(Fielddef, TypeFamilies)
{
    struct
    {
        int type;
        // In these rows an integer type is also numeric, but not the reverse: float, decimal and
        // currency are numeric only. A string type need not use pad characters, as the binary and
        // long-value types show.
        bool str, pad, integer, numeric, date, blob;
    } cases[] = {
        {ft_string, 1, 1, 0, 0, 0, 0},     {ft_integer, 0, 0, 1, 1, 0, 0},
        {ft_float, 0, 0, 0, 1, 0, 0},      {ft_date, 0, 0, 0, 0, 1, 0},
        {ft_lvar, 0, 0, 0, 0, 0, 0},       {ft_bit, 0, 0, 1, 1, 0, 0},
        {ft_timestamp, 0, 0, 0, 0, 1, 0},  {ft_wstring, 1, 1, 0, 0, 0, 0},
        {ft_datetime, 0, 0, 0, 0, 1, 0},   {ft_myvarbinary, 1, 0, 0, 0, 0, 0},
        {ft_mychar, 1, 1, 0, 0, 0, 0},     {ft_mytimestamp, 0, 0, 0, 0, 1, 0},
        {ft_mytext, 1, 0, 0, 0, 0, 1},     {ft_myfixedbinary, 0, 0, 0, 0, 0, 0},
        {ft_myyear, 0, 0, 1, 1, 0, 0},     {ft_myjson, 1, 0, 0, 0, 0, 1},
        {ft_mydecimal, 0, 0, 0, 1, 0, 0},  {ft_currency, 0, 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        fielddef fd = makeField(static_cast<std::uint8_t>(c.type), 4);
        EXPECT_EQ(+c.str, fd.isStringType());
        EXPECT_EQ(+c.pad, fd.isPadCharType());
        EXPECT_EQ(+c.integer, fd.isIntegerType());
        EXPECT_EQ(+c.numeric, fd.isNumericType());
        EXPECT_EQ(+c.date, fd.isDateTimeType());
        EXPECT_EQ(+c.blob, fd.isBlob());
    }
    fielddef small = makeField(ft_integer, 8);
    // Needs a plain integer of at most 8 bytes whose null value is 0. The next three checks each
    // break one condition: the null value, the length and the type.
    EXPECT_TRUE(small.isNullKeysegType());
    small.nullValue = 1;
    EXPECT_FALSE(small.isNullKeysegType());
    EXPECT_FALSE(makeField(ft_integer, 9).isNullKeysegType());
    EXPECT_FALSE(makeField(ft_autoinc, 4).isNullKeysegType());
}

TEST(Fielddef, CharacterCounts)
{
    struct
    {
        int type, len, charset;
        // The count is the data bytes divided by the bytes per character, rounded down. A length
        // is valid only when nothing is left over.
        unsigned chars;
        bool valid;
        int fixedLen;
    } cases[] = {
        {ft_mychar, 10, 22, 3, false, 9},
        {ft_mychar, 9, 22, 3, true, 9},
        {ft_myvarchar, 301, 22, 99, false, 299},  // 301 - 2 = 299, 99 characters
        {ft_myvarchar, 31, 22, 10, true, 31},
        {ft_mywchar, 10, 0, 2, false, 8},          // wide: 4 bytes a character
        {ft_mywvarchar, 33, 0, 8, true, 33},
        {ft_string, 10, 22, 10, true, 10},         // other types count bytes
        {ft_myvarchar, 0, 22, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        // The length is part of the trace because types repeat: the two ft_mychar rows would
        // otherwise look the same in a failure.
        SCOPED_TRACE(c.type * 1000 + c.len);
        fielddef fd = withCharset(static_cast<std::uint8_t>(c.type), static_cast<std::uint16_t>(c.len),
                                  static_cast<std::uint8_t>(c.charset));
        EXPECT_EQ(+c.chars, fd.charNum());
        EXPECT_EQ(+c.valid, fd.isValidCharNum());
        // Comes after the two checks because it changes the length. It cuts the length to whole
        // characters plus the prefix: 99 * 3 + 2 = 299 for the 301-byte field. A length of 0 stays
        // 0 and does not wrap when the prefix is taken off.
        fd.fixCharnum_bug();
        // The unary plus passes a copy of the value. EXPECT_EQ takes references, and a packed
        // member at an odd offset such as len cannot be bound to one portably.
        EXPECT_EQ(+c.fixedLen, +fd.len);
    }
    fielddef fd = withCharset(ft_mychar, 1, 22);
    fd.setLenByCharnum(10);
    EXPECT_EQ(30, +fd.len);
}

TEST(Fielddef, CharsetIndexAndCodePage)
{
    fielddef w = makeField(ft_wstring, 10);
    // The index 22 is not kept: a wide string type always gets 33 here, which leads to UTF-16,
    // code page 1200.
    w.setCharsetIndex(22);
    EXPECT_EQ(33, w.charsetIndex());
    EXPECT_EQ(1200u, w.codePage());
    fielddef c = makeField(ft_mychar, 10);
    c.setCharsetIndex(22);
    EXPECT_EQ(22, c.charsetIndex());
    EXPECT_EQ(65001u, c.codePage());
    c.setCharsetIndex(0);
    // Index 0 names no character set, so the code page is 0 and not a default one.
    EXPECT_EQ(0u, c.codePage());
}

TEST(Fielddef, DecimalDigitsSizeAMyDecimal)
{
    fielddef d = makeField(ft_mydecimal, 1);
    d.setDecimalDigits(10, 2);  // 8 integer digits: 4 bytes; 2 fraction digits: 1 byte
    EXPECT_EQ(5, +d.len);
    EXPECT_EQ(10, +d.ddfid);
    EXPECT_EQ(2, +d.decimals);
    // Nine digits take 4 bytes and a shorter rest takes fewer. The 35 integer digits are three
    // groups and 8 digits, 12 + 4 bytes; the 30 fraction digits are three groups and 3 digits, 12
    // + 2.
    d.setDecimalDigits(65, 30);  // 35 + 30 digits
    EXPECT_EQ(4 + 12 + 2 + 12, +d.len);
    // The integer part would be 2 - 5 = -3 digits and has to count as none. The 3 bytes are those
    // of the five fraction digits.
    d.setDecimalDigits(2, 5);  // more decimals than digits: no negative sizes
    EXPECT_EQ(3, +d.len);
    fielddef other = makeField(ft_decimal, 6);
    // Other decimal types have a length chosen directly, so the call must leave both members
    // alone.
    other.setDecimalDigits(10, 2);
    EXPECT_EQ(6, +other.len);
    EXPECT_EQ(0, +other.ddfid);
}

TEST(Fielddef, PadCharSettings)
{
    struct
    {
        int type;
        bool set, trim;
        // Bit 1 records that the settings were saved, 2 is use and 4 is trim. The two character
        // types from MySQL always have use set, so (false, false) still gives 3. Types without pad
        // characters keep only the saved bit.
        int options;
    } cases[] = {
        {ft_string, true, false, 3},   {ft_string, false, true, 5},  {ft_wstring, true, true, 7},
        {ft_mychar, false, false, 3},  {ft_mywchar, false, true, 7}, {ft_integer, true, true, 1},
        {ft_zstring, true, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        fielddef fd = makeField(static_cast<std::uint8_t>(c.type), 4);
        fd.setPadCharSettings(c.set, c.trim);
        EXPECT_EQ(+c.options, +fd.padCharOptions);
        EXPECT_TRUE(fd.isPadCharOptionSaved());
    }

    fielddef fresh = makeField(ft_string, 4);
    fresh.setPadCharDefaultSettings();
    EXPECT_TRUE(fresh.isUsePadChar());
    EXPECT_TRUE(fresh.isTrimPadChar());
    fielddef saved = makeField(ft_mychar, 4);
    // Marks the settings as already chosen, with trim off. The defaults may not turn trim on
    // again, but use is still added because this type requires it.
    saved.padCharOptions = PADCHAR_SAVED;
    saved.setPadCharDefaultSettings();
    EXPECT_EQ(PADCHAR_SAVED | PADCHAR_USE, +saved.padCharOptions);
}

TEST(Fielddef, NullableAndOnUpdate)
{
    fielddef fd = makeField(ft_mytimestamp, 4);
    // With one argument the default becomes NULL as well; the second argument is there to prevent
    // that.
    fd.setNullable(true);
    EXPECT_TRUE(fd.isNullable());
    EXPECT_TRUE(fd.isDefaultNull());
    fd.setNullable(true, false);
    EXPECT_FALSE(fd.isDefaultNull());
    // A field that cannot be null cannot have a NULL default, so the second argument has no effect
    // here.
    fd.setNullable(false, true);
    EXPECT_FALSE(fd.isNullable());
    EXPECT_FALSE(fd.isDefaultNull());

    fd.setTimeStampOnUpdate(true);
    EXPECT_TRUE(fd.isTimeStampOnUpdate());
    // The flag lives in the last byte of the default value, so code that writes all 8 bytes has to
    // keep it. A date type refuses the flag and its byte stays 0.
    EXPECT_EQ(1, +fd.defValue[7]);
    fielddef other = makeField(ft_mydate, 3);
    other.setTimeStampOnUpdate(true);
    EXPECT_FALSE(other.isTimeStampOnUpdate());
    EXPECT_EQ(0, +other.defValue[7]);
}

TEST(Fielddef, ValueLayoutInARecord)
{
    struct
    {
        int type, len;
        // A long-value field is a length followed by an 8-byte address, so its length bytes are
        // len - 8. They also set the limit: 1 byte allows 255, 2 allow 65535 and 3 allow 16777215.
        unsigned varBytes, blobBytes, maxVar, keyVarBytes;
    } cases[] = {
        {ft_lstring, 20, 1, 0, 19, 1},      {ft_myvarchar, 300, 2, 0, 298, 2},
        {ft_lvar, 100, 2, 0, 96, 0},        {ft_mytext, 9, 0, 1, 255, 1},
        {ft_myblob, 10, 0, 2, 65535, 2},    {ft_mygeometry, 11, 0, 3, 16777215, 3},
        {ft_myjson, 12, 0, 4, 4294967295u, 4}, {ft_integer, 4, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        fielddef fd = makeField(static_cast<std::uint8_t>(c.type), static_cast<std::uint16_t>(c.len));
        EXPECT_EQ(+c.varBytes, fd.varLenBytes());
        EXPECT_EQ(+c.blobBytes, fd.blobLenBytes());
        EXPECT_EQ(+c.maxVar, fd.maxVarDatalen());
        EXPECT_EQ(+c.keyVarBytes, fd.varLenByteForKey());
    }

    // A 2-byte-prefix value.
    fielddef v = makeField(ft_myvarchar, 300);
    // The prefix is low byte first, so 3, 0 means three bytes, and the data starts at offset 2.
    std::uint8_t rec[300] = {3, 0, 'a', 'b', 'c'};
    EXPECT_EQ(3u, v.dataLen(rec));
    EXPECT_EQ(3u, v.keyDataLen(rec));
    EXPECT_EQ(rec + 2, v.keyData(rec));

    // A long value: length in len - 8 bytes, then the 8-byte address.
    fielddef b = makeField(ft_myblob, 10);
    const char data[] = "long value";
    std::uint8_t field[10] = {10, 0};
    const char* p = data;
    // The address sits at offset 2, where a pointer is not aligned, so it is copied bytewise.
    std::memcpy(field + 2, &p, sizeof(p));
    EXPECT_EQ(10u, b.blobDataLen(field));
    EXPECT_EQ(10u, b.keyDataLen(field));
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(data), b.blobDataPtr(field));
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(data), b.keyData(field));
    // The same bytes under an integer type must not be taken for an address, so the answer is
    // null.
    EXPECT_EQ(nullptr, makeField(ft_integer, 8).blobDataPtr(field));

    // Partial compare lengths of texts stop at the terminator.
    fielddef s = makeField(ft_string, 8);
    std::uint8_t text[8] = {'a', 'b', 0, 'x', 'x', 'x', 'x', 'x'};
    // With the flag set the count ends before the zero at index 2; without it the whole field
    // counts, including the bytes behind the terminator.
    EXPECT_EQ(2u, s.compDataLen(text, true));
    EXPECT_EQ(8u, s.compDataLen(text, false));
    fielddef w = makeField(ft_wstring, 8);
    // Every second byte is zero, so the search has to step by 2-byte units: a byte search would
    // stop at 1. With no zero unit present it has to end at the field length of 8.
    std::uint8_t wide[8] = {'a', 0, 'b', 0, 'c', 0, 'd', 0};  // no terminator in the field
    EXPECT_EQ(8u, w.compDataLen(wide, true));
}
