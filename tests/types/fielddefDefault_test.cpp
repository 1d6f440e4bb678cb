// Default values, comparison and the merge of server definitions.
#include "db/protocol/qorp/fielddef.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace hvn::db::protocol::qorp;
using qvtest::makeField;

// Each case writes a default as text, then reads it back both as text and as a number, so the
// stored form has to serve both readings. The output can differ from the input: decimals are
// padded, times gain a four-digit fraction and long texts are cut.
TEST(FielddefDefault, TextsByType)
{
    struct
    {
        int type, len, decimals;
        // An unsigned field accepts "-1" and wraps it to the largest 64-bit value, so both
        // ft_uinteger rows expect the same text.
        const char* in;
        const char* out;
        // A value of -1 means the number is not compared. The empty DATETIME2 does have one: its
        // first stored byte is 0x80 and the rest are zero, which reads as 128 with the low byte
        // first.
        double value;
    } cases[] = {
        {ft_integer, 4, 0, "-42", "-42", -42},
        {ft_autoinc, 4, 0, "7", "7", 7},
        {ft_uinteger, 8, 0, "18446744073709551615", "18446744073709551615", 18446744073709551615.0},
        {ft_uinteger, 8, 0, "-1", "18446744073709551615", 18446744073709551615.0},
        {ft_float, 8, 2, "1.5", "1.50", 1.5},
        {ft_mydecimal, 5, 3, "-2.25", "-2.250", -2.25},
        {ft_string, 10, 0, "abcdefghij", "abcdefg", 0},  // 7 characters are kept
        {ft_zstring, 10, 0, "12.5", "12.5", 12.5},       // texts read as numbers too
        {ft_mydatetime, 5, 0, "2016-03-01 12:34:56", "2016-03-01 12:34:56.0000", -1},
        {ft_mytimestamp, 7, 6, "2016-03-01 12:34:56.123456", "2016-03-01 12:34:56.0000", -1},
        {ft_mydate, 3, 0, "2016-03-01", "2016-03-01", -1},
        {ft_mytime, 4, 2, "12:34:56", "12:34:56.0000", -1},
        {ft_date, 4, 0, "2020-12-31", "2020-12-31", -1},
        {ft_timestamp, 8, 0, "2020-12-31 23:59:59", "2020-12-31 23:59:59.0000", -1},
        {ft_integer, 4, 0, "0", "", 0},                  // all bytes zero: empty text
        {ft_mydatetime, 5, 0, "", "", 128},  // the zero DATETIME2 0x8000000000
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(getTypeName(static_cast<short>(c.type))) + " " + c.in);
        fielddef fd = makeField(static_cast<std::uint8_t>(c.type), static_cast<std::uint16_t>(c.len),
                                static_cast<std::uint8_t>(c.decimals));
        // Starting from a NULL default makes the later check meaningful: storing a value has to
        // clear the NULL default by itself.
        fd.setNullable(true, true);
        fd.setDefaultValue(c.in);
        EXPECT_FALSE(fd.isDefaultNull());
        EXPECT_STREQ(c.out, fd.defaultValue_str());
        if (c.value != -1)
        {
            EXPECT_DOUBLE_EQ(+c.value, fd.defaultValue());
        }
    }
}

TEST(FielddefDefault, DateTimeDefaultsAreTheBigEndianForm)
{
    fielddef fd = makeField(ft_mydatetime, 5);
    // Set before the default is stored, because the flag shares the 8 bytes of defValue and a
    // careless write of the date would wipe it.
    fd.setTimeStampOnUpdate(true);
    fd.setDefaultValue("2016-03-01 12:34:56");
    // DATETIME2: bit 39, year * 13 + month 26211, day 1, 12:34:56; no fraction.
    const std::uint8_t expected[8] = {0x99, 0x98, 0xC2, 0xC8, 0xB8, 0, 0, 1};
    // The first five bytes hold the packed date and time, high byte first, so they compare in time
    // order. The last byte is the update flag, not part of the date.
    EXPECT_EQ(0, std::memcmp(expected, fd.defValue, 8));
    EXPECT_TRUE(fd.isTimeStampOnUpdate());  // the update flag stays
    // Leaving out the eighth byte matters: with the flag included, the number would be larger by 2
    // to the power 56.
    EXPECT_EQ(0xB8C8C29899LL, fd.defaultValue64());  // the 7 bytes little-endian
}

TEST(FielddefDefault, CurrentTimestamp)
{
    fielddef fd = makeField(ft_mytimestamp, 4);
    fd.setNullable(true, true);
    fd.setTimeStampOnUpdate(true);
    // The current-time default is stored as the number 1 and not as a date, so it reads back as
    // "1" in text form too. The update flag set before is kept next to it.
    fd.setDefaultValue(DFV_TIMESTAMP_DEFAULT);
    EXPECT_EQ(1, fd.defaultValue64());
    EXPECT_STREQ("1", fd.defaultValue_str());
    EXPECT_TRUE(fd.isTimeStampOnUpdate());
    EXPECT_FALSE(fd.isDefaultNull());
    // Passing a plain integer 1 gives a timestamp field the same reading as the named constant.
    fd.setDefaultValue(static_cast<std::int64_t>(1));
    EXPECT_EQ(1.0, fd.defaultValue());

    // On other types 1 is a number.
    fielddef i = makeField(ft_integer, 4);
    i.setDefaultValue(1.0);
    EXPECT_STREQ("1", i.defaultValue_str());
    fielddef f = makeField(ft_float, 8, 3);
    f.setDefaultValue(1.0);
    EXPECT_STREQ("1.000", f.defaultValue_str());
}

TEST(FielddefDefault, NumbersAndBitsets)
{
    fielddef i = makeField(ft_integer, 8);
    // The value is outside the 32-bit range and has to come back with all its digits and its sign.
    i.setDefaultValue(static_cast<std::int64_t>(-9000000000LL));
    EXPECT_EQ(-9000000000LL, i.defaultValue64());
    EXPECT_STREQ("-9000000000", i.defaultValue_str());

    fielddef b = makeField(ft_bit, 8);
    bitset bits;
    // The highest and lowest bits together make 2 to the power 63 plus 1. A double has too few
    // digits for that number, so a detour through one would lose bit 0.
    bits.setBit(63, true);
    bits.setBit(0, true);
    b.setDefaultValue(bits);
    EXPECT_EQ(bits.internalValue(), b.defaultValue64());
    // Bitsets print as unsigned; a signed reading of the same 64 bits would be negative.
    EXPECT_STREQ("9223372036854775809", b.defaultValue_str());

    fielddef d = makeField(ft_float, 8, 1);
    d.setDefaultValue(-7.25);
    EXPECT_STREQ("-7.2", d.defaultValue_str());  // printf rounding of the stored double
    // Reading as an integer drops the fraction towards zero, while the text above is rounded to
    // one decimal.
    EXPECT_EQ(-7, d.defaultValue64());
    // Far beyond the 64-bit range, where a plain C++ cast has no defined result, so the reading
    // has to stop at the largest integer.
    d.setDefaultValue(1e300);
    EXPECT_EQ(INT64_MAX, d.defaultValue64());
}

TEST(FielddefDefault, LongValuesHaveNone)
{
    fielddef fd = makeField(ft_myblob, 10);
    fd.setNullable(true, true);
    // The call is ignored for this type: neither the stored bytes nor the NULL default may change.
    fd.setDefaultValue("anything");
    for (std::uint8_t b : fd.defValue)
        EXPECT_EQ(0, b);
    EXPECT_TRUE(fd.isDefaultNull());  // the NULL default stays as it was
    EXPECT_STREQ("", fd.defaultValue_str());
}

TEST(FielddefDefault, StoredImagesWithoutTerminatorAreBounded)
{
    fielddef fd = makeField(ft_string, 10);
    // All 8 bytes are filled, leaving no room for a terminator. Reading has to stop at the eighth
    // byte and not run on into the members behind it.
    std::memset(fd.defValue, 'z', 8);
    EXPECT_STREQ("zzzzzzzz", fd.defaultValue_str());
    fielddef note = makeField(ft_note, 100);
    // A note keeps a short text default, unlike the long-value type in the test before.
    note.setDefaultValue("memo");
    EXPECT_STREQ("memo", note.defaultValue_str());
}

TEST(FielddefCompare, WhatTakesPart)
{
    fielddef a = makeField(ft_mychar, 30);
    a.setName("title");
    a.setCharsetIndex(22);
    a.setPadCharSettings(true, true);
    fielddef b = a;
    EXPECT_TRUE(a == b);

    b.setCharsetIndex(1);  // the character set alone does not count
    EXPECT_TRUE(a == b);
    // Only the trim setting changes here. The character sets still differ at this point, 22
    // against 1, and that is the condition under which pad options are compared.
    b.setPadCharSettings(true, false);  // pad options count when the sets differ
    EXPECT_FALSE(a == b);
    // Copying starts the option checks from equal definitions again, so each following result
    // depends on one option bit alone.
    b = a;
    b.options |= FIELD_OPTION_MARIADB;
    EXPECT_TRUE(a == b);
    b.options |= FIELD_OPTION_NULLABLE;
    EXPECT_FALSE(a == b);

    fielddef f1 = makeField(ft_float, 8, 1), f2 = makeField(ft_float, 8, 4);
    EXPECT_TRUE(f1 == f2);  // decimals of a float do not count
    fielddef d1 = makeField(ft_decimal, 6, 1), d2 = makeField(ft_decimal, 6, 2);
    EXPECT_FALSE(d1 == d2);

    fielddef n1 = makeField(ft_integer, 4), n2 = n1;
    // NaN is not equal to itself, so two definitions with the same contents differ as soon as one
    // limit is NaN. The same object still equals itself, which means its address has to be looked
    // at before its values.
    n1.max = n2.max = std::nan("");
    EXPECT_FALSE(n1 == n2);
    EXPECT_TRUE(n1 == n1);

    fielddef v1 = makeField(ft_integer, 4), v2 = v1;
    v1.setDefaultValue("5");
    EXPECT_FALSE(v1 == v2);
    v2.setDefaultValue("5");
    EXPECT_TRUE(v1 == v2);
    v2.setName("Other");
    EXPECT_FALSE(v1 == v2);
}

TEST(FielddefSynchronize, TakesClientSettings)
{
    fielddef old = makeField(ft_date, 4);
    old.setName("born");
    old.viewNum = 3;
    old.min = 1;
    old.max = 9;
    old.nullValue = 7;
    old.setChainChar("#");
    // The old definition has a NULL default and the server's has not, so the result shows which
    // side supplies that flag. The low bit and option 0x40 are set only on the old side and have
    // to survive.
    old.flags.all = 0x0001 | FIELD_FLAG_DEFAULT_NULL;
    old.options = 0x40;

    fielddef server = makeField(ft_integer, 4);  // the server shows the date as an integer
    server.setName("born");
    server.setNullable(true, false);
    // Called on the server's definition with the client's as the argument: the server object is
    // changed in place and the old one is only a source.
    server.synchronize(&old);
    EXPECT_EQ(ft_date, +server.type);
    EXPECT_EQ(3, +server.viewNum);
    EXPECT_EQ(9, +server.max);
    EXPECT_EQ(7, +server.nullValue);
    EXPECT_STREQ("#", server.chainChar());
    EXPECT_EQ(0x0001, +server.flags.all);                       // bit 15 from the server
    EXPECT_EQ(0x40 | FIELD_OPTION_NULLABLE, +server.options);   // bit 0 from the server

    // A fixed binary comes back 2 bytes longer as a binary.
    fielddef oldBin = makeField(ft_myfixedbinary, 16);
    // The server's length of 18 has to return to 16 along with the type; keeping it would shift
    // the fields behind this one by two bytes.
    fielddef srvBin = makeField(ft_myvarbinary, 18);
    srvBin.synchronize(&oldBin);
    EXPECT_EQ(ft_myfixedbinary, +srvBin.type);
    EXPECT_EQ(16, +srvBin.len);
    EXPECT_STREQ("0", srvBin.defaultValue_str());

    // Incompatible types keep the server's.
    fielddef oldStr = makeField(ft_zstring, 10);
    oldStr.setCharsetIndex(33);
    fielddef srvStr = makeField(ft_string, 10);
    srvStr.synchronize(&oldStr);
    EXPECT_EQ(ft_string, +srvStr.type);

    // With equal types the decimals still come from the old definition, since the server reports 0
    // for the float.
    fielddef oldFloat = makeField(ft_float, 8, 3);
    fielddef srvFloat = makeField(ft_float, 8, 0);
    srvFloat.synchronize(&oldFloat);
    EXPECT_EQ(3, +srvFloat.decimals);
}
