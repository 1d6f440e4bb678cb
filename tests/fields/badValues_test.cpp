// Values that do not fit or are malformed: each is stored within the field,
// read within the field and the text space, and sets no status.
#include "fieldTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

using namespace qvfields;

// A number text counts up to its first character that is no digit, leading blanks are skipped, and
// a text without digits is 0. The values 12 and 7 fit even the one-byte fields, so a failure
// points at the parsing and not at the room.
TEST(BadValues, NumberTextsWithGarbage)
{
    const struct
    {
        std::uint8_t type;
        std::uint16_t len;
        std::uint8_t dec;
    } types[] = {{ft_integer, 4, 0},   {ft_uinteger, 2, 0}, {ft_autoinc, 8, 0}, {ft_float, 8, 0},
                 {ft_bfloat, 4, 0},    {ft_decimal, 5, 0},  {ft_money, 5, 0},   {ft_numeric, 6, 0},
                 {ft_numericsa, 6, 0}, {ft_numericsts, 6, 0}, {ft_logical, 2, 0},
                 {ft_enum, 1, 0},      {ft_bit, 1, 0}};
    for (const auto& t : types)
    {
        oneField one(makeDef(t.type, t.len, t.dec));
        field f = one.f();
        FA::setFVA(f, "12abc");
        EXPECT_EQ(12, FA::getFV64(f)) << int(t.type);
        FA::setFVA(f, "abc");
        EXPECT_EQ(0, FA::getFV64(f)) << int(t.type);
        FA::setFVA(f, "  7");
        EXPECT_EQ(7, FA::getFV64(f)) << int(t.type);
        // The wide setter must stop at a character outside ASCII just as the narrow one stops at a
        // letter.
        FA::setFVW(f, u"12\u00E9");
        EXPECT_EQ(12, FA::getFV64(f)) << int(t.type);
    }
}

// A value too large for the field is cut to its low bytes, not clamped: 300 is 0x12C and leaves
// 0x2C, 44, in one byte; 70000 is 0x11170 and leaves 0x1170, 4464, in two. The sign then comes
// from the top bit kept, so 200 reads -56 when signed and 1 << 23 turns negative in three bytes.
TEST(BadValues, IntegersKeepTheirLowBytes)
{
    const struct
    {
        std::uint8_t type;
        std::uint16_t len;
        std::int64_t in, out;
    } cases[] = {
        {ft_integer, 1, 300, 44},       {ft_uinteger, 1, 300, 44},  {ft_integer, 1, 200, -56},
        {ft_integer, 2, 70000, 4464},   {ft_integer, 3, -5, -5},    {ft_uinteger, 3, -5, 16777211},
        {ft_integer, 3, 1 << 23, -(1 << 23)}, {ft_uinteger, 2, -1, 65535}, {ft_integer, 4, 1LL << 32, 0},
    };
    for (const auto& c : cases)
    {
        oneField one(makeDef(c.type, c.len));
        field f = one.f();
        FA::setFV(f, c.in);
        EXPECT_EQ(c.out, FA::getFV64(f)) << c.in;
        // The same number given as text must end in the same bytes as the integer.
        FA::setFVA(f, std::to_string(c.in).c_str());
        EXPECT_EQ(c.out, FA::getFV64(f)) << c.in;
    }
    oneField u(makeDef(ft_uinteger, 2));
    field f = u.f();
    // The fraction is dropped toward zero before the bytes are cut: -1.9 becomes -1 and reads
    // 65535 unsigned. Rounding to -2 would give 65534.
    FA::setFV(f, -1.9);
    EXPECT_EQ(65535, FA::getFV64(f));
    oneField i(makeDef(ft_integer, 2));
    field g = i.f();
    FA::setFV(g, -1.9);
    EXPECT_EQ(-1, FA::getFV64(g));
}

// Converting a double outside the integer's range is undefined in C++, so the value has to be
// limited to 64 bits first. Only then are the low bytes kept: in two bytes 1e300 goes through
// INT64_MAX to 0xFFFF, read as -1, and -1e300 through INT64_MIN to 0. NaN counts as 0.
TEST(BadValues, DoublesOutsideTheIntegerRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        std::uint8_t type;
        std::uint16_t len;
        double in;
        std::int64_t out;
    } cases[] = {
        {ft_integer, 8, 1e300, INT64_MAX},  {ft_integer, 8, -1e300, INT64_MIN}, {ft_integer, 8, inf, INT64_MAX},
        {ft_integer, 8, -inf, INT64_MIN},   {ft_integer, 8, NAN, 0},            {ft_integer, 2, 1e300, -1},
        {ft_integer, 2, -1e300, 0},         {ft_uinteger, 4, NAN, 0},           {ft_integer, 8, 9.3e18, INT64_MAX},
        {ft_currency, 8, 1e300, INT64_MAX}, {ft_currency, 8, NAN, 0},           {ft_myyear, 1, 1e300, 0},
        {ft_mydatetime, 5, NAN, 0},         {ft_logical, 1, NAN, 0},            {ft_bit, 8, NAN, 0},
    };
    for (const auto& c : cases)
    {
        oneField one(makeDef(c.type, c.len));
        field f = one.f();
        FA::setFV(f, c.in);
        EXPECT_EQ(c.out, FA::getFV64(f)) << int(c.type) << " " << c.in;
    }
    // Floats: a double beyond the float range is infinite, not undefined.
    oneField fl(makeDef(ft_float, 4));
    field f = fl.f();
    FA::setFV(f, 1e300);
    EXPECT_TRUE(std::isinf(FA::getFVdbl(f)));
    // The infinity now in the field must also be limited when it is read as an integer.
    EXPECT_EQ(INT64_MAX, FA::getFV64(f));
    oneField db(makeDef(ft_float, 8));
    field g = db.f();
    FA::setFV(g, 1e300);
    // Eight bytes have room for 1e300, yet the value read through f() is infinite, as in the
    // four-byte field.
    EXPECT_TRUE(std::isinf(g.f()));
    FA::setFV(g, NAN);
    EXPECT_EQ(0, FA::getFV64(g));
    // Packed and digit text overflow to their largest value, NaN to 0.
    for (std::uint8_t type : {ft_decimal, ft_numeric, ft_numericsts})
    {
        // In four bytes ft_numericsts spends one on the sign and keeps three digits, 99.9 with one
        // decimal, so the bound of 99.0 suits the narrowest of the three types as well.
        oneField p(makeDef(type, 4, 1));
        field h = p.f();
        FA::setFV(h, inf);
        EXPECT_GT(FA::getFVdbl(h), 99.0) << int(type);
        FA::setFV(h, -1e300);
        EXPECT_LT(FA::getFVdbl(h), -99.0) << int(type);
        FA::setFV(h, NAN);
        EXPECT_EQ(0.0, FA::getFVdbl(h)) << int(type);
    }
}

TEST(BadValues, TextsLongerThanTheRoomStayInTheField)
{
    // The record is allocated to its exact size: the sanitizer sees any
    // byte written after it.
    const std::uint8_t types[] = {ft_string,     ft_zstring,      ft_note,     ft_lstring,
                                  ft_myvarchar,  ft_myvarbinary,  ft_mychar,   ft_wstring,
                                  ft_wzstring,   ft_mywvarchar,   ft_mywvarbinary, ft_mywchar};
    // Characters of 1 to 4 bytes that each set holds.
    const struct
    {
        std::uint8_t charset;
        const char* unit;
        const char16_t* wideUnit;
    } sets[] = {{30, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
                {1, "a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
                {32, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
                {38, "a\xE3\x81\x82", u"a\u3042"}};
    for (std::uint8_t type : types)
        for (const auto& set : sets)
            for (std::uint16_t len : {1, 2, 3, 5, 8, 255, 300})
            {
                const std::uint8_t charset = set.charset;
                std::string longText;
                std::u16string longWide;
                // The shortest unit has 4 bytes, or 2 wide characters, so 200 of them make 800
                // bytes in either form, well above the longest field of 300.
                for (int i = 0; i < 200; ++i)
                {
                    longText += set.unit;
                    longWide += set.wideUnit;
                }
                // A wide character takes at least two bytes; with a length byte before it, three
                // is the least that holds one.
                if (fieldType::isWide(type) && len < 3)
                    continue;
                fielddef fd = makeDef(type, len);
                fd.setCharsetIndex(charset);
                // Padding left on the text read back would fail the prefix checks below, so it has
                // to be trimmed.
                fd.padCharOptions = PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM;
                oneField one(fd);
                field f = one.f();
                FA::setFVA(f, longText.c_str());
                const std::string back = FA::getFVAstr(f);
                // A character can take more bytes in UTF-8 than in the field's own set, hence a
                // bound of four times the length.
                EXPECT_LE(back.size(), 4u * len) << int(type) << "/" << len;
                // find returns 0 only when the text read back is the beginning of the one stored,
                // so a character cut in half or replaced fails here. An empty text passes, as when
                // the field is too short for any character.
                EXPECT_EQ(0u, longText.find(back)) << int(type) << "/" << int(charset) << "/" << len;
                FA::setFVW(f, longWide.c_str());
                const std::u16string wback = FA::getFVWstr(f);
                EXPECT_EQ(0u, longWide.find(wback)) << int(type) << "/" << int(charset) << "/" << len;
                unsigned int n = 0;
                FA::getFVbin(f, n);
                EXPECT_LE(n, len) << int(type);
            }
}

// The prefix claims 255 or 65535 bytes, more than the field has, and the reads must stop at the
// field's end. With length 10 the room is 9 bytes: 9 narrow characters or 4 wide ones. With 300 it
// is 298 bytes, or 149 wide characters.
TEST(BadValues, LengthPrefixAboveTheRoom)
{
    for (std::uint8_t type : {ft_lstring, ft_myvarchar, ft_myvarbinary, ft_mywvarchar, ft_mywvarbinary})
        for (std::uint16_t len : {10, 300})
        {
            fielddef fd = makeDef(type, len);
            fd.setCharsetIndex(1);
            oneField one(fd);
            std::vector<unsigned char>& b = one.bytes();
            std::fill(b.begin(), b.end(), 'x');
            b[0] = 0xFF;
            // From 256 bytes on the prefix is two bytes wide, and both must be set to claim the
            // largest length.
            if (len >= 256)
                b[1] = 0xFF;
            const std::size_t prefix = len < 256 ? 1 : 2;
            field f = one.f();
            const std::size_t room = len - prefix;
            const std::size_t chars = fieldType::isWide(type) ? room / 2 : room;  // 'x' or U+7878
            EXPECT_EQ(chars, std::u16string(FA::getFVWstr(f)).size()) << int(type) << "/" << len;
            if (!fieldType::isWide(type))
            {
                EXPECT_EQ(chars, std::string(FA::getFVAstr(f)).size()) << int(type) << "/" << len;
            }
            unsigned int n = 0;
            FA::getFVbin(f, n);
            // The binary read gives the whole room, including the odd ninth byte that a wide text
            // leaves out.
            EXPECT_EQ(room, n);
        }
}

TEST(BadValues, DamagedDecimalImages)
{
    fielddef fd = makeDef(ft_mydecimal, 0);
    fd.setDecimalDigits(65, 30);
    oneField one(fd);
    // The set top bit makes the number positive, and each group of digits is above what its digits
    // can hold, so each reads as all nines: 65 - 30 = 35 before the point and 30 after it.
    std::fill(one.bytes().begin(), one.bytes().end(), 0xFF);
    field f = one.f();
    const std::string text = FA::getFVAstr(f);
    EXPECT_LE(text.size(), 69u);
    EXPECT_EQ(std::string(35, '9') + "." + std::string(30, '9'), text);
    // Negative numbers are stored with their bytes inverted, so zeros here are the same damage as
    // 0xFF above.
    std::fill(one.bytes().begin(), one.bytes().end(), 0x00);  // negative, every group damaged
    EXPECT_EQ("-" + std::string(35, '9') + "." + std::string(30, '9'), FA::getFVAstr(f));

    // A definition the codec does not accept reads 0 and stores nothing.
    fielddef bad = makeDef(ft_mydecimal, 4);
    bad.ddfid = 90;
    bad.decimals = 2;
    oneField b(bad);
    field g = b.f();
    FA::setFVA(g, "12.5");
    EXPECT_EQ("00 00 00 00", b.hex());
    EXPECT_STREQ("0", FA::getFVAstr(g));

    oneField p(makeDef(ft_decimal, 10, 4));
    // Both nibbles, A and B, are above 9, so there is no digit to read, and B is not the negative
    // sign.
    std::fill(p.bytes().begin(), p.bytes().end(), 0xAB);
    field h = p.f();
    EXPECT_EQ(0.0, FA::getFVdbl(h));
    EXPECT_STREQ("0.0000", FA::getFVAstr(h));

    oneField n(makeDef(ft_numeric, 15, 2));
    std::fill(n.bytes().begin(), n.bytes().end(), 0xFF);
    field k = n.f();
    EXPECT_EQ(0.0, FA::getFVdbl(k));
}

// These types take neither text nor numbers. A setter that cleared the null state without storing
// a value would turn a null into a field that looks filled, so all four are tried before the state
// is checked.
TEST(BadValues, SettersWithoutAConversionKeepTheNullState)
{
    for (std::uint8_t type : {ft_mygeometry, ft_lvar, ft_guid, ft_timestamp, ft_myfixedbinary, ft_blob})
    {
        fielddef fd = makeDef(type, type == ft_mygeometry ? 12 : 16);
        fd.setNullable(true);
        fd.m_nullbytes = 1;
        oneField one(fd);
        field f = one.f();
        f.setNull(true);
        FA::setFVA(f, "text");
        FA::setFV(f, static_cast<std::int64_t>(5));
        FA::setFV(f, 5.0);
        FA::setFVW(f, u"text");
        EXPECT_TRUE(f.isNull()) << int(type);
        // Byte 0 is the null byte that m_nullbytes puts before the value, so the check starts
        // behind it.
        for (std::size_t i = 1; i < one.bytes().size(); ++i)
            EXPECT_EQ(0, one.bytes()[i]) << int(type);
    }
    // A JSON text is stored as the text it is.
    fielddef json = makeDef(ft_myjson, 12);
    json.setCharsetIndex(30);
    json.setNullable(true);
    json.m_nullbytes = 1;
    oneField j(json);
    field f = j.f();
    // The field starts as null to show that a setter which does store a value clears the state.
    f.setNull(true);
    FA::setFVA(f, "{\"a\":1}");
    EXPECT_FALSE(f.isNull());
    EXPECT_STREQ("{\"a\":1}", FA::getFVAstr(f));
    FA::setFV(f, static_cast<std::int64_t>(42));
    EXPECT_EQ(42, FA::getFV64(f));
    // The temporary oneField lives until the comparison is done, so the pointer it returned is
    // still valid there.
    EXPECT_STREQ("", oneField(makeDef(ft_mygeometry, 12)).f().c_str());
    EXPECT_STREQ("0", oneField(makeDef(ft_lvar, 12)).f().c_str());
}

TEST(TextLifetime, TextsOfOneRecordStayValidUntilReset)
{
    std::vector<fielddef> defs;
    for (int i = 0; i < 50; ++i)
    {
        fielddef fd = makeDef(ft_mytext, 10, 0, ("t" + std::to_string(i)).c_str());
        fd.setCharsetIndex(1);  // converted to UTF-8: each read takes new space
        defs.push_back(fd);
    }
    listPtr l = makeList(defs);
    testRecord rec(l.get());
    for (short i = 0; i < 50; ++i)
    {
        field f = rec.at(i);
        // The letter changes from field to field, so a text that overwrote its neighbour would
        // show. The declared length of 10 does not limit what ft_mytext stores.
        FA::setFVA(f, std::string(4150, static_cast<char>('A' + i % 26)).c_str());
    }
    // All 50 pointers are collected before the first is compared. Together the texts take over
    // 200,000 bytes, so space that moved or was reused while growing would spoil the earlier ones.
    std::vector<const char*> texts;
    for (short i = 0; i < 50; ++i)
        texts.push_back(FA::getFVAstr(rec.at(i)));
    for (short i = 0; i < 50; ++i)
        EXPECT_EQ(std::string(4150, static_cast<char>('A' + i % 26)), texts[i]) << i;
    // After the owner moves on, a round of reads settles in one block.
    l->resetStrBufs();
    for (int round = 0; round < 3; ++round)
    {
        for (short i = 0; i < 50; ++i)
            FA::getFVAstr(rec.at(i));
        // No block may be retired even in the first round: the reset must leave one block large
        // enough for all 50 texts.
        EXPECT_EQ(0u, fielddefsTestAccess::strBufs(*l)->retiredBlocks()) << round;
        l->resetStrBufs();
    }
}

// Under a locale whose decimal point is ',' (the process's, as a script may set).
struct CommaLocale : ::testing::Test
{
    void SetUp() override
    {
        if (!qvtest::setCommaLocale("test-locales-fields"))
            GTEST_SKIP() << "no locale with a decimal comma can be had here";
    }
    // The locale belongs to the whole process, and this runs after a skipped SetUp too, so later
    // tests find the "C" locale again.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Under such a locale the C library's strtod stops at the point and reads "1.5" as 1, and printf
// writes "1,50". The fields must do neither, for text and for double input.
TEST_F(CommaLocale, ParsingAndPrintingKeepThePoint)
{
    const struct
    {
        std::uint8_t type;
        std::uint16_t len;
        std::uint8_t dec;
        const char* in;
        const char* out;
        double d;
    } cases[] = {
        {ft_float, 8, 2, "1.5", "1.50", 1.5},      {ft_float, 4, 3, "-0.25", "-0.250", -0.25},
        {ft_decimal, 5, 2, "12.34", "12.34", 12.34}, {ft_numeric, 6, 2, "-1.25", "-1.25", -1.25},
        {ft_currency, 8, 4, "2.5", "2.5000", 2.5}, {ft_mydecimal, 0, 2, "3.14", "3.14", 3.14},
        {ft_zstring, 20, 0, "6.75", "6.75", 6.75},
    };
    for (const auto& c : cases)
    {
        fielddef fd = makeDef(c.type, c.len, c.dec);
        // The length given for ft_mydecimal is 0; its size follows from the digits set here.
        if (c.type == ft_mydecimal)
            fd.setDecimalDigits(10, 2);
        oneField one(fd);
        field f = one.f();
        FA::setFVA(f, c.in);
        EXPECT_STREQ(c.out, FA::getFVAstr(f)) << int(c.type);
        EXPECT_DOUBLE_EQ(c.d, FA::getFVdbl(f)) << int(c.type);
        FA::setFV(f, c.d);
        EXPECT_DOUBLE_EQ(c.d, FA::getFVdbl(f)) << int(c.type);
    }
    oneField text(makeDef(ft_zstring, 20));
    field f = text.f();
    // A text field without decimals gets the six that "%f" prints by default.
    FA::setFV(f, 2.5);
    EXPECT_STREQ("2.500000", FA::getFVAstr(f));
}
