/*
 * Pins the rules kept for field type codes: name, alignment, string family and the lengths a field
 * may have. ROWS is the expected table, and the first test walks it through getTypeName,
 * getTypeAlign, isStringType and fieldValidLength. The second test takes codes absent from the
 * table and expects the fallback answers. The last one covers lenByCharnum, which turns a
 * character count into a field length in bytes from the type and the character set index.
 */
#include "db/protocol/qorp/fieldTypes.h"

#include <gtest/gtest.h>

using namespace hvn::db::protocol::qorp;

namespace {

struct typeRow
{
    int code;
    const char* name;
    int align;
    bool isString;
    // Lengths are in bytes. A decimals value of -1 stands for a type without a decimals setting,
    // while 0 and 2 are real settings, as for Decimal and Money.
    int minLen, maxLen, defLen, decimals;
};

// The type table as the schema tools show it.
const typeRow ROWS[] = {
    {0, "String", 0, true, 1, 255, 1, -1},        {1, "Integer", 1, false, 1, 8, 2, -1},
    {2, "Float", 1, false, 4, 8, 4, -1},          {3, "Date", 0, false, 4, 4, 4, -1},
    {4, "Time", 0, false, 4, 4, 4, -1},           {5, "Decimal", 1, false, 1, 10, 6, 0},
    {6, "Money", 1, false, 1, 10, 6, 2},          {7, "Logical", 1, false, 1, 2, 2, -1},
    {8, "Numeric", 1, false, 1, 15, 6, 0},        {9, "BFloat", 1, false, 4, 8, 4, -1},
    {10, "LString", 0, true, 2, 255, 2, -1},      {11, "ZString", 0, true, 2, 255, 2, -1},
    {12, "Note", 0, true, 2, 32761, 2, -1},       {13, "Lvar", 1, false, 5, 32761, 5, -1},
    {14, "Unsigned Binary", 1, false, 1, 8, 2, -1}, {15, "AutoIncrement", 1, false, 2, 8, 4, -1},
    {16, "Bit", 1, false, 1, 8, 1, -1},           {17, "Numericsts", 1, false, 2, 15, 6, 0},
    {18, "Numericsa", 1, false, 1, 15, 6, 0},     {19, "Currency", 1, false, 8, 8, 8, -1},
    {20, "TimeStamp", 0, false, 8, 8, 8, -1},     {21, "Blob", 1, false, 0, 0, 0, -1},
    {22, "Unknown", 1, false, 0, 0, 0, -1},       {25, "WString", 0, true, 2, 255, 2, -1},
    {26, "WZstring", 0, true, 3, 255, 2, -1},     {27, "Guid", 1, false, 0, 0, 0, -1},
    {30, "DateTime", 1, false, 0, 0, 0, -1},      {40, "myVarChar", 0, true, 1, 65535, 2, -1},
    {41, "myVarBinary", 0, true, 1, 65535, 2, -1}, {42, "myWVarChar", 0, true, 1, 65535, 3, -1},
    {43, "myWVarBinary", 0, true, 1, 65535, 3, -1}, {44, "myChar", 0, true, 1, 255, 1, -1},
    {45, "myWChar", 0, true, 2, 255, 2, -1},      {46, "myDate", 0, false, 3, 3, 3, -1},
    {47, "myTime", 0, false, 3, 6, 4, -1},        {48, "myDateTime", 0, false, 5, 8, 5, -1},
    {49, "myTimeStamp", 0, false, 4, 7, 7, -1},   {50, "myText", 0, true, 9, 12, 9, -1},
    {51, "myBlob", 0, true, 9, 12, 9, -1},        {52, "AutoIncUnsigned", 1, false, 2, 8, 4, -1},
    {53, "myFixedBinary", 0, false, 3, 60000, 1024, -1}, {54, "Enum", 1, false, 1, 2, 1, -1},
    {55, "Set", 1, false, 1, 8, 1, -1},           {59, "myYear", 0, false, 1, 1, 1, -1},
    {60, "myGeometry", 0, true, 12, 12, 12, -1},  {61, "myJson", 0, true, 12, 12, 12, -1},
    {62, "myDecimal", 1, false, 1, 32, 5, 0},     {255, "Nullindicator", 1, false, 0, 0, 0, -1},
};

}  // namespace

TEST(FieldTypes, EachTypeHasItsNameAlignmentAndLengthRule)
{
    for (const typeRow& r : ROWS)
    {
        SCOPED_TRACE(r.code);
        // The name and alignment lookups take the code as a short, the other two as a single byte,
        // hence the different casts of the same code.
        EXPECT_STREQ(r.name, getTypeName(static_cast<short>(r.code)));
        EXPECT_EQ(+r.align, getTypeAlign(static_cast<short>(r.code)));
        EXPECT_EQ(+r.isString, isStringType(static_cast<std::uint8_t>(r.code)));
        std::uint8_t t = static_cast<std::uint8_t>(r.code);
        EXPECT_EQ(static_cast<unsigned>(r.minLen), fieldValidLength(eMinlen, t));
        EXPECT_EQ(static_cast<unsigned>(r.maxLen), fieldValidLength(eMaxlen, t));
        EXPECT_EQ(static_cast<unsigned>(r.defLen), fieldValidLength(eDefaultlen, t));
        // The cast turns -1 into 0xFFFFFFFF, which is what the unsigned result holds for a type
        // without decimals. A caller must test for that value before using the result as a count.
        EXPECT_EQ(static_cast<unsigned>(r.decimals), fieldValidLength(eDecimals, t));
    }
}

TEST(FieldTypes, CodesWithoutARowAreUnknown)
{
    // The list takes codes from the gaps between rows, such as 23 and 24 after Unknown, and values
    // outside a byte. A type added to the table under one of these codes has to leave this list.
    for (int code : {23, 24, 28, 29, 31, 39, 56, 57, 58, 63, 254, -1, 256, 32767})
    {
        SCOPED_TRACE(code);
        EXPECT_STREQ("Unknown", getTypeName(static_cast<short>(code)));
        EXPECT_EQ(BT_AL_RIGHT, getTypeAlign(static_cast<short>(code)));
        // Only codes that fit a byte go to the byte-based calls. Without this guard 256 would be
        // cut to 0 and be checked as String, and -1 would become 255, which is Nullindicator and
        // has a row of its own.
        if (code >= 0 && code < 256)
        {
            EXPECT_FALSE(isStringType(static_cast<std::uint8_t>(code)));
            EXPECT_EQ(0u, fieldValidLength(eMaxlen, static_cast<std::uint8_t>(code)));
            EXPECT_EQ(0xFFFFFFFFu, fieldValidLength(eDecimals, static_cast<std::uint8_t>(code)));
        }
    }
    // A query number outside the four rules gives 0 even for a type with a row. For String the
    // real answers are 1, 255, 1 and 0xFFFFFFFF, so 0 cannot come from one of them by mistake.
    EXPECT_EQ(0u, fieldValidLength(static_cast<eFieldQuery>(4), ft_string));
}

TEST(FieldTypes, LenByCharnum)
{
    struct
    {
        // The expected length is chars times the bytes per character, plus a length prefix for the
        // variable types. The prefix depends on the data bytes, not on the characters: 63 wide
        // characters are 252 bytes and take 1 more, giving 253.
        int type, charset, chars, expected;
    } cases[] = {
        {ft_mychar, 22, 10, 30},       // utf8: 3 bytes a character
        {ft_myvarchar, 22, 100, 302},  // 300 data bytes and a 2-byte prefix
        {ft_myvarchar, 0, 10, 11},     // index 0: no multiplication, 1-byte prefix
        {ft_mywchar, 0, 10, 40},       // wide types count 4 bytes (utf16le)
        {ft_wstring, 22, 10, 40},
        {ft_mywvarchar, 0, 63, 253},
        {ft_mywvarchar, 0, 64, 258},   // 256 data bytes need the 2-byte prefix
        {ft_mychar, 22, 100, 255},     // fixed types are capped
        {ft_string, 0, 20, 20},
        {ft_zstring, 30, 10, 40},      // utf8mb4
        {ft_myvarbinary, 22, 10, 31},  // the binary type is multiplied too
        {ft_integer, 22, 4, 4},        // other types keep the count
        {ft_lstring, 22, 10, 10},
        {ft_myvarchar, 22, 30000, 24466}, // 90000 wraps to 24464 in 16 bits
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The three inputs are narrowed to the parameter widths here, and the count of 30000 still
        // fits 16 bits. The wrap in the last row therefore happens inside the call: 90000 - 65536
        // = 24464, and the 2-byte prefix makes 24466.
        EXPECT_EQ(+c.expected, lenByCharnum(static_cast<std::uint8_t>(c.type),
                                           static_cast<std::uint8_t>(c.charset),
                                           static_cast<std::uint16_t>(c.chars)));
    }
}
