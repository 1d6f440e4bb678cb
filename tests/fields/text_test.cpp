// Text fields in every character set, read and written as UTF-8, cp1252 or
// UTF-16: what fits comes back unchanged, what does not is cut after the
// last whole character, never past the room.
#include "fieldTestSupport.h"

#include "db/protocol/qorp/client/nsdatabase.h"
#include "rtl/platform/codePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvfields;
using hvn::rtl::platform::multiByteToWide;
using hvn::rtl::platform::wideToMultiByte;

namespace {

// A list of one field made while the execution code page is appCp.
struct textCell
{
    // The execution code page is process-wide state, so it is switched only while the list is
    // built and put back afterwards. Reads and writes done later through f() therefore run under
    // the caller's page, yet the tests still expect texts in appCp.
    textCell(std::uint8_t type, std::uint16_t len, std::uint8_t charset, unsigned int appCp, std::uint8_t pad = PADCHAR_SAVED)
    {
        const unsigned int old = nsdatabase::execCodePage();
        nsdatabase::setExecCodePage(appCp);
        fielddef fd = makeDef(type, len);
        // Charset and pad options must be in the definition before oneField is built from it
        // below.
        fd.setCharsetIndex(charset);
        fd.padCharOptions = pad;
        one.reset(new oneField(fd));
        nsdatabase::setExecCodePage(old);
    }
    field f() { return one->f(); }
    std::string hex() const { return one->hex(); }
    // Owns the list behind the field that f() returns, so the textCell must outlive that field.
    std::unique_ptr<oneField> one;
};

// Turns UTF-8 into UTF-16, giving the expected values for the wide reads.
std::u16string wide(const std::string& utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes: one byte gives one unit, four bytes give
    // a pair. The extra unit keeps the buffer from being empty when the input is.
    std::u16string w(utf8.size() + 1, u'\0');
    int n = multiByteToWide(65001, utf8.data(), static_cast<int>(utf8.size()), &w[0], static_cast<int>(w.size()));
    w.resize(static_cast<std::size_t>(n));
    return w;
}

// Goes through UTF-16, because the two conversion functions each have UTF-16 on one side. The
// result is cut to the count the converter returns, so the spare zeros don't take part in
// comparisons.
std::string inCp(unsigned int cp, const std::string& utf8)
{
    std::u16string w = wide(utf8);
    std::string s(4 * w.size() + 8, '\0');
    int n = wideToMultiByte(cp, w.data(), static_cast<int>(w.size()), &s[0], static_cast<int>(s.size()));
    s.resize(static_cast<std::size_t>(n));
    return s;
}

const std::uint8_t NARROW_TYPES[] = {ft_string, ft_zstring, ft_note, ft_lstring, ft_myvarchar, ft_myvarbinary,
                                     ft_mychar, ft_mytext, ft_myblob};
const std::uint8_t WIDE_TYPES[] = {ft_wstring, ft_wzstring, ft_mywvarchar, ft_mywvarbinary, ft_mywchar};

// Room enough for the samples in every set, by type.
std::uint16_t roomyLength(std::uint8_t type, std::uint8_t charset)
{
    // A blob's text lies outside the record, so the record length doesn't limit the samples.
    // LongTexts shows this with 255 bytes kept by a 9-byte field.
    if (fieldType::isBlob(type))
        return 10;
    // These types are sized in characters, so the byte length for 40 of them depends on both the
    // type and the set.
    if (type == ft_mychar || type == ft_myvarchar)
        return static_cast<std::uint16_t>(lenByCharnum(type, charset, 40));
    if (type == ft_mywchar || type == ft_mywvarchar)
        return static_cast<std::uint16_t>(lenByCharnum(type, charset, 40));
    // Plain byte room: 40 characters of four bytes each.
    return 160;
}

struct charsetSample
{
    std::uint8_t charset;
    const char* name;
    const char* sample;      // UTF-8; every character exists in the set
    // A null here makes the cp1252 pass skip the set, since the text could not survive the trip
    // through cp1252.
    const char* cp1252Sample;  // a sample that cp1252 holds too (NULL: none)
};

// The last two rows hold raw bytes, not UTF-8 text, so the wide checks leave out charsets 37 and
// 19.
const charsetSample CHARSETS[] = {
    {1, "latin1", "Grüße € é", "Grüße € é"},
    {7, "latin2", "Żółć łódź", "ó"},
    {11, "sjis", "日本語テキスト", nullptr},
    {38, "cp932", "①日本語ｶﾅ", nullptr},
    {40, "eucjpms", "日本語テキスト", nullptr},
    {2, "big5", "中文字", nullptr},
    {16, "gb2312", "中文汉字", nullptr},
    {30, "utf8mb4", "a€😀é中", "a€é"},
    {10, "ujis", "日本語のテキスト", nullptr},
    {32, "utf16", "aé€😀", "aé€"},
    {36, "utf32", "aé€😀", "aé€"},
    {37, "binary", "a\xC3\xA9\xFF\x01", nullptr},
    {19, "gbk", "\x81\x40\xFE\xFE", nullptr},
};

}  // namespace

// Runs each set through each narrow type, once with UTF-8 and once with cp1252 as the
// application's code page. The field is written narrow and read back, then written wide and read
// back both ways.
TEST(TextFields, WhatFitsComesBackInEverySet)
{
    for (const charsetSample& cs : CHARSETS)
        for (std::uint8_t type : NARROW_TYPES)
            for (unsigned int appCp : {65001u, 1252u})
            {
                const char* sample = appCp == 1252 ? cs.cp1252Sample : cs.sample;
                if (!sample)
                    continue;
                // The table is in UTF-8, so the cp1252 pass has to convert its sample first. "€"
                // then goes in as one byte instead of three.
                const std::string app = appCp == 1252 ? inCp(1252, sample) : std::string(sample);
                const std::string what = std::string(cs.name) + " type " + std::to_string(type) + " app " +
                                         std::to_string(appCp);
                // Ties the index in the table to the set's name. A wrong index would otherwise
                // test another set under this label.
                ASSERT_EQ(cs.charset, mysql::charsetIndex(cs.name));
                // Padding and trimming are both on, so the blanks that fill a fixed-length field
                // don't show up in the text read back.
                textCell c(type, roomyLength(type, cs.charset), cs.charset, appCp, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM);
                field f = c.f();
                FA::setFVA(f, app.c_str());
                EXPECT_EQ(app, FA::getFVAstr(f)) << what << " " << c.hex();
                if (cs.charset != 37 && cs.charset != 19)  // raw bytes are no UTF-16 text
                {
                    // Overwrites the narrow text with the same text in wide form. The narrow read
                    // after it must still give the application's bytes, so both ways of writing
                    // lead to the same content.
                    FA::setFVW(f, wide(sample).c_str());
                    EXPECT_EQ(wide(sample), FA::getFVWstr(f)) << what;
                    EXPECT_EQ(app, FA::getFVAstr(f)) << what;
                }
            }
}

TEST(TextFields, WideTypesHoldUtf16)
{
    for (std::uint8_t type : WIDE_TYPES)
        for (unsigned int appCp : {65001u, 1252u})
        {
            // The cp1252 sample leaves out the emoji and the Chinese character, which that code
            // page can't hold.
            const std::string sample = appCp == 1252 ? "Grüße €" : "Grüße € 😀 中";
            const std::string app = appCp == 1252 ? inCp(1252, sample) : sample;
            textCell c(type, roomyLength(type, 33), 33, appCp, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM);
            field f = c.f();
            FA::setFVA(f, app.c_str());
            EXPECT_EQ(app, FA::getFVAstr(f)) << int(type) << " " << appCp;
            EXPECT_EQ(wide(sample), FA::getFVWstr(f)) << int(type);
            // Writing wide and reading narrow checks the opposite direction to the first write.
            FA::setFVW(f, wide(sample).c_str());
            EXPECT_EQ(app, FA::getFVAstr(f)) << int(type);
        }
}

// Compares the whole record image as well as the text read back, so padding, length bytes and
// terminators are covered too. In the ujis row, room is 9 of 10 bytes: one character takes 3 + 2 +
// 3 = 8 with its escape sequences, and a second would make 10, so only one is kept.
TEST(TextFields, StoredBytes)
{
    const struct
    {
        std::uint8_t type;
        // Record length in bytes, including any length byte or terminator. In the ft_myvarchar
        // row, 31 is one length byte plus 30 bytes, and the text stops at ten characters although
        // twelve one-byte letters would fit.
        std::uint16_t len;
        std::uint8_t charset;
        unsigned int appCp;
        std::uint8_t pad;
        const char* in;  // UTF-8 (converted to cp1252 for that application code page)
        // The full record in hex, len bytes long, so bytes after the text are checked as well.
        const char* bytes;
        // Differs from the input where text was cut, replaced by '?' or read back with its
        // padding.
        const char* back;
    } cases[] = {
        // pad character on and off, the trim on reading
        {ft_string, 5, 1, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "ab", "61 62 20 20 20", "ab"},
        {ft_string, 5, 1, 65001, PADCHAR_SAVED | PADCHAR_TRIM, "ab", "61 62 00 00 00", "ab"},
        {ft_string, 5, 1, 65001, PADCHAR_SAVED | PADCHAR_USE, "ab", "61 62 20 20 20", "ab   "},
        // UTF-8: a cut character is removed and padded
        {ft_string, 4, 30, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "aあい", "61 E3 81 82", "aあ"},
        {ft_string, 4, 30, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "abあ", "61 62 20 20", "ab"},
        {ft_string, 5, 30, 65001, PADCHAR_SAVED, "ab😀", "61 62 00 00 00", "ab"},
        {ft_string, 6, 30, 65001, PADCHAR_SAVED, "ab😀", "61 62 F0 9F 98 80", "ab😀"},
        // double-byte cp932 in a zero-terminated field: room 3
        {ft_zstring, 4, 38, 65001, PADCHAR_SAVED, "aあい", "61 82 A0 00", "aあ"},
        {ft_zstring, 4, 38, 65001, PADCHAR_SAVED, "abあ", "61 62 00 00", "ab"},
        // the same for other multibyte sets: cut at a whole character
        {ft_zstring, 4, 16, 65001, PADCHAR_SAVED, "a中文", "61 D6 D0 00", "a中"},
        {ft_zstring, 4, 2, 65001, PADCHAR_SAVED, "ab中", "61 62 00 00", "ab"},
        {ft_zstring, 5, 40, 65001, PADCHAR_SAVED, "a日本", "61 C6 FC 00 00", "a日"},
        // a full zero-terminated field keeps its terminator
        {ft_zstring, 4, 1, 65001, PADCHAR_SAVED, "abcdef", "61 62 63 00", "abc"},
        // stateful ujis: the cut text still returns to its initial state
        {ft_zstring, 10, 10, 65001, PADCHAR_SAVED, "日本語", "1B 24 42 46 7C 1B 28 42 00 00", "日"},
        // cp1252 "€" is one byte; as UTF-8 three
        {ft_string, 1, 1, 65001, PADCHAR_SAVED, "€", "80", "€"},
        {ft_lstring, 2, 1, 65001, PADCHAR_SAVED, "€", "01 80", "€"},
        // unmappable: '?'
        {ft_string, 2, 7, 65001, PADCHAR_SAVED, "€x", "3F 78", "?x"},
        {ft_string, 2, 1, 65001, PADCHAR_SAVED, "中", "3F 00", "?"},
        // utf16 and utf32 in narrow fields, padded with their own blank
        {ft_string, 8, 32, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "aé", "00 61 00 E9 00 20 00 20", "aé"},
        {ft_string, 9, 32, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "aé", "00 61 00 E9 00 20 00 20 00", "aé"},
        {ft_string, 8, 36, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "é", "E9 00 00 00 20 00 00 00", "é"},
        {ft_string, 5, 32, 65001, PADCHAR_SAVED, "a😀", "00 61 00 00 00", "a"},
        // MySQL character counts
        {ft_myvarchar, 31, 22, 65001, PADCHAR_SAVED, "abcdefghijkl",
         "0A 61 62 63 64 65 66 67 68 69 6A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "abcdefghij"},
        {ft_mychar, 8, 30, 65001, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, "€€€", "E2 82 AC E2 82 AC 20 20", "€€"},
        // code page 0: bytes unchanged
        {ft_lstring, 5, 37, 65001, PADCHAR_SAVED, "\xFF\x80\x01", "03 FF 80 01 00", "\xFF\x80\x01"},
        {ft_string, 3, 19, 1252, PADCHAR_SAVED, "\x81\x40", "81 40 00", "\x81\x40"},
        // cp1252 text into a UTF-8 field
        {ft_lstring, 8, 30, 1252, PADCHAR_SAVED, "é€", "05 C3 A9 E2 82 AC 00 00", "é€"},
        {ft_lstring, 5, 30, 1252, PADCHAR_SAVED, "é€", "02 C3 A9 00 00", "é"},
    };
    for (const auto& c : cases)
    {
        // Charset 19 holds raw bytes such as 81 40, which are not UTF-8, so they must not be sent
        // through the cp1252 conversion.
        const std::string in = c.appCp == 1252 && c.charset != 19 ? inCp(1252, c.in) : std::string(c.in);
        const std::string back = c.appCp == 1252 && c.charset != 19 ? inCp(1252, c.back) : std::string(c.back);
        textCell t(c.type, c.len, c.charset, c.appCp, c.pad);
        field f = t.f();
        FA::setFVA(f, in.c_str());
        EXPECT_EQ(c.bytes, t.hex()) << int(c.type) << " " << int(c.charset) << " " << c.in;
        EXPECT_EQ(back, FA::getFVAstr(f)) << int(c.type) << " " << int(c.charset) << " " << c.in;
    }
}

// Units are stored low byte first: U+1F600 is the pair D83D DE00, kept as 3D D8 00 DE. The
// ft_mywchar row counts characters: the pair and "a" make two, so "b" is dropped and a blank
// stored, although its two bytes would fit.
TEST(TextFields, WideStoredUnits)
{
    const struct
    {
        std::uint8_t type;
        std::uint16_t len;
        std::uint8_t pad;
        std::u16string in;
        // For the types with a length byte, that byte counts bytes, not units: four letters give
        // 08.
        const char* bytes;
        std::u16string back;
    } cases[] = {
        // the room splits a surrogate pair: the high half is dropped
        {ft_wstring, 4, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, u"a\U0001F600", "61 00 20 00", u"a"},
        {ft_wstring, 6, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, u"a\U0001F600", "61 00 3D D8 00 DE", u"a\U0001F600"},
        {ft_wzstring, 6, PADCHAR_SAVED, u"abc", "61 00 62 00 00 00", u"ab"},
        {ft_wzstring, 6, PADCHAR_SAVED, u"a\U0001F600", "61 00 00 00 00 00", u"a"},
        {ft_mywchar, 8, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM, u"\U0001F600ab", "3D D8 00 DE 61 00 20 00",
         u"\U0001F600a"},
        {ft_mywvarchar, 33, PADCHAR_SAVED, u"abcd",
         "08 61 00 62 00 63 00 64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         u"abcd"},
        {ft_mywvarbinary, 5, PADCHAR_SAVED, u"a\U0001F600", "02 61 00 00 00", u"a"},
    };
    for (const auto& c : cases)
    {
        // The application page is UTF-8 here but plays no part in the expected values, as the text
        // is both written and read wide.
        textCell t(c.type, c.len, 33, 65001, c.pad);
        field f = t.f();
        FA::setFVW(f, c.in.c_str());
        EXPECT_EQ(c.bytes, t.hex()) << int(c.type);
        EXPECT_EQ(c.back, FA::getFVWstr(f)) << int(c.type);
    }
}

TEST(TextFields, InvalidInputBecomesReplacementCharacter)
{
    textCell w(ft_wstring, 8, 33, 65001);
    field f = w.f();
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // "b" is one.
    FA::setFVA(f, "a\xFF" "b");
    EXPECT_EQ(u"a\uFFFDb", std::u16string(FA::getFVWstr(f)));
    textCell n(ft_lstring, 10, 32, 65001);  // utf16 in a narrow field
    field g = n.f();
    // The bad byte is already replaced on writing to utf16, so the narrow read gives U+FFFD as its
    // three UTF-8 bytes, EF BF BD, and not the original FF.
    FA::setFVA(g, "a\xFF");
    EXPECT_EQ(u"a\uFFFD", std::u16string(FA::getFVWstr(g)));
    EXPECT_EQ("a\xEF\xBF\xBD", std::string(FA::getFVAstr(g)));
}

// For these two charsets a wide write stores UTF-8, and the narrow read hands those bytes back
// unconverted even though the application page is cp1252.
TEST(TextFields, WideTextWithoutACodePageIsKeptAsUtf8)
{
    for (std::uint8_t charset : {37, 19})
        for (std::uint8_t type : NARROW_TYPES)
        {
            textCell t(type, roomyLength(type, charset), charset, 1252, PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM);
            field f = t.f();
            // Mixes characters of two, four and three UTF-8 bytes, nine in all, which include a
            // surrogate pair in UTF-16.
            const std::u16string text = u"é😀中";
            FA::setFVW(f, text.c_str());
            EXPECT_EQ(text, FA::getFVWstr(f)) << int(type);
            EXPECT_EQ("\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD", std::string(FA::getFVAstr(f))) << int(type);
        }
}

TEST(TextFields, LongTexts)
{
    // A 1-byte length: at most 255 bytes, the text owned by the list.
    textCell t(ft_mytext, 9, 30, 65001);
    field f = t.f();
    std::string big(300, 'x');
    FA::setFVA(f, big.c_str());
    EXPECT_EQ(std::string(255, 'x'), FA::getFVAstr(f));
    // The first byte of the record is the length, and 255 is the most it can hold.
    EXPECT_EQ(255, t.one->bytes()[0]);
    // A character is never split by the limit.
    std::string accents;
    // 130 characters of two bytes make 260. The limit of 255 falls inside the 128th, so 127 whole
    // ones remain, which is 254 bytes.
    for (int i = 0; i < 130; ++i)
        accents += "é";
    FA::setFVA(f, accents.c_str());
    EXPECT_EQ(accents.substr(0, 254), FA::getFVAstr(f));
    // An empty text clears the whole record entry, and reads must then give an empty string, not
    // null.
    FA::setFVA(f, "");
    EXPECT_EQ("00 00 00 00 00 00 00 00 00", t.hex());
    EXPECT_STREQ("", FA::getFVAstr(f));
    EXPECT_EQ(std::u16string(), FA::getFVWstr(f));

    textCell l(ft_mytext, 10, 1, 1252);  // cp1252 application text, latin1 field
    field g = l.f();
    FA::setFVW(g, u"Grüße €");
    EXPECT_EQ(std::u16string(u"Grüße €"), FA::getFVWstr(g));
    EXPECT_EQ(inCp(1252, "Grüße €"), FA::getFVAstr(g));
    // The binary read reports the stored size: seven characters at one byte each in latin1, "€"
    // included.
    unsigned int n = 0;
    FA::getFVbin(g, n);
    EXPECT_EQ(7u, n);
}

// Field and application both use UTF-8, so no conversion is needed and a read can return the
// record's own memory. Such a pointer shows later changes to the record.
TEST(TextFields, UnconvertedReadsPointIntoTheRecord)
{
    textCell z(ft_zstring, 8, 30, 65001);
    field f = z.f();
    FA::setFVA(f, "abc");
    EXPECT_EQ(static_cast<const void*>(f.ptr()), static_cast<const void*>(FA::getFVAstr(f)));
    // A foreign image without a terminator is copied, never read past.
    std::fill(z.one->bytes().begin(), z.one->bytes().end(), 'q');
    EXPECT_EQ(std::string(8, 'q'), FA::getFVAstr(f));
    EXPECT_NE(static_cast<const void*>(f.ptr()), static_cast<const void*>(FA::getFVAstr(f)));

    // With a length byte in front, "abc" fills bytes 1 to 3. The read ends the text in place by
    // writing a zero to byte 4, so reading changes the record: the 'z' put there is gone
    // afterwards.
    textCell l(ft_lstring, 8, 30, 65001);
    field g = l.f();
    FA::setFVA(g, "abc");
    l.one->bytes()[4] = 'z';
    EXPECT_STREQ("abc", FA::getFVAstr(g));
    EXPECT_EQ(0, l.one->bytes()[4]);
}

TEST(TextFields, SingleByteSetsReadAsTheConverterGives)
{
    // Every byte of each single-byte set, read as UTF-8, equals the
    // conversion through UTF-16.
    for (unsigned int cp : {437u, 850u, 852u, 866u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u,
                            20866u, 21866u, 28591u, 28592u})
    {
        stringConverter cv(65001);
        cv.setFieldCodePage(cp);
        // Starts at 1, so the zero byte is not compared.
        for (int b = 1; b < 256; ++b)
        {
            const char in = static_cast<char>(b);
            char16_t u[4];
            const int units = multiByteToWide(cp, &in, 1, u, 4);
            char expect[8];
            const int n = wideToMultiByte(65001, u, units, expect, sizeof(expect));
            char got[8];
            const std::size_t m = cv.fromField(got, sizeof(got), &in, 1);
            // Neither buffer is terminated here, so both strings are built from the returned
            // counts.
            EXPECT_EQ(std::string(expect, static_cast<std::size_t>(n)), std::string(got, m)) << cp << " byte " << b;
        }
    }
}

// Checks the helpers that find whole-character limits. The trim functions shorten a text whose
// last character is incomplete, while the counting functions give the bytes or units taken by a
// number of characters.
TEST(TextFields, CountingAndCuttingMultibyteText)
{
    const struct
    {
        const char* bytes;
        int size;
        // Lead bytes pair up from the left in cp932. For F0 9F 98, the first two form a character
        // and 98 is left alone, giving 2, while UTF-8 sees one unfinished four-byte character and
        // gives 0.
        int cp932, utf8;  // trimCp932, trimUtf8 results
    } trims[] = {
        {"ab", 2, 2, 2},
        {"a\x82", 2, 1, 2},            // a lone cp932 lead byte; a stray UTF-8 continuation byte
        {"\x82\xA0", 2, 2, 2},          // a whole cp932 character
        {"\x82\x82\x82", 3, 2, 3},      // odd run of cp932 lead bytes
        {"a\xE3\x81\x82", 4, 3, 4},     // whole UTF-8; as cp932 three lead bytes
        {"a\xE3\x81", 3, 3, 1},
        {"\xF0\x9F\x98", 3, 2, 0},
        {"\x80\x80", 2, 2, 2},          // no lead byte: kept
        {"a\xC3", 2, 2, 1},
    };
    for (const auto& t : trims)
    {
        // Each trim gets its own copy, because trimUtf8 overwrites the bytes it cuts off with the
        // pad character.
        std::vector<unsigned char> a(t.bytes, t.bytes + t.size), b = a;
        EXPECT_EQ(t.cp932, trimCp932(a.data(), t.size, -1)) << t.bytes;
        EXPECT_EQ(t.utf8, trimUtf8(b.data(), t.size, '#')) << t.bytes;
        for (int i = t.utf8; i < t.size; ++i)
            EXPECT_EQ('#', b[i]);
    }
    unsigned char sjis[] = {'a', 0x82, 0xA0, 0x82, 0xA2, 'b'};
    // Two characters are "a" with one byte and a double-byte one, so 3. Asking for nine, more than
    // there are, gives the whole size.
    EXPECT_EQ(3, charBytesCp932(sjis, 6, 2));
    EXPECT_EQ(6, charBytesCp932(sjis, 6, 9));
    EXPECT_EQ(2, charBytesCp932(sjis, 2, 2));  // never past the size
    unsigned char utf8[] = {'a', 0xE3, 0x81, 0x82, 0x80, 'b', 'c'};
    // The three characters take 1 + 3 + 1 bytes. The rest is filled with the pad character, so the
    // "b" at index 5 becomes a blank.
    EXPECT_EQ(5, charBytes(65001, utf8, 7, 3, ' '));  // a stray continuation counts alone
    EXPECT_EQ(' ', utf8[5]);
    unsigned char gb[] = {0xD6, 0xD0, 'a', 0xCE, 0xC4};
    // A double-byte character followed by "a" takes 2 + 1 bytes.
    EXPECT_EQ(3, charBytes(936, gb, 5, 2, -1));
    unsigned char latin[] = {'a', 'b', 'c'};
    EXPECT_EQ(2, charBytes(1252, latin, 3, 2, -1));
    const char16_t pair[] = {u'a', 0xD83D, 0xDE00, u'b'};
    // A surrogate pair is one character but two units, so "a" and the pair take 3. With a size of
    // 2 the count stops there, even though that splits the pair.
    EXPECT_EQ(3, charUnitsUtf16(pair, 4, 2));
    EXPECT_EQ(2, charUnitsUtf16(pair, 2, 2));
    char16_t padded[] = {u'a', u' ', u'b', u' ', u' '};
    // The end pointer is one past the last unit, so the text needs no terminator beforehand. Only
    // the trailing blanks go: the one between the letters stays, and a zero is written at index 3.
    trimPadW(padded, padded + 5, u' ');
    EXPECT_EQ(std::u16string(u"a b"), std::u16string(padded, 3));
    EXPECT_EQ(0, padded[3]);
}
