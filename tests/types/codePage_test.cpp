/*
 * Checks conversion between code-page bytes and UTF-16 through two sets of calls. toUtf16 and
 * fromUtf16 return the units or bytes produced and report through a flag whether all the input
 * fitted. multiByteToWide and wideToMultiByte return 0 when the output is too small. The toWide
 * and fromWide helpers turn the first set into strings for the round-trip and bad-input tests.
 */
#include "rtl/platform/codePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace hvn::rtl::platform;

namespace {

// The flag must come back true even for malformed input: replacing a bad byte is not the same as
// running out of room. Results are limited to 256 units.
std::u16string toWide(unsigned cp, const std::string& s)
{
    char16_t buf[256];
    bool complete = false;
    std::size_t n = toUtf16(cp, s.data(), s.size(), buf, 256, &complete);
    EXPECT_TRUE(complete);
    return std::u16string(buf, n);
}

std::string fromWide(unsigned cp, const std::u16string& s)
{
    char buf[256];
    bool complete = false;
    std::size_t n = fromUtf16(cp, s.data(), s.size(), buf, sizeof(buf), &complete);
    EXPECT_TRUE(complete);
    return std::string(buf, n);
}

}  // namespace

TEST(CodePage, RoundTripsThroughUtf16)
{
    struct
    {
        unsigned cp;
        const char* bytes;
        const char16_t* wide;
    } cases[] = {
        {1252, "Gr\xF6\xDF" "e \x80", u"Größe €"},
        {65001, "Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80", u"Größe 😀"},
        {932, "\x93\xFA\x96\x7B" "A", u"日本A"},
        {20866, "\xC1", u"а"},  // koi8-r
        {51932, "\xC6\xFC", u"日"},
        {1200, "A\0B\0", u"AB"},
        {50220, "\x1B$BF|\x1B(B", u"日"},  // stateful: ends with the shift back
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cp);
        // UTF-16 text holds zero bytes, so strlen would stop after the "A" and return 1; its 4
        // bytes are given by hand.
        std::size_t len = c.cp == 1200 ? 4 : std::strlen(c.bytes);
        std::string bytes(c.bytes, len);
        EXPECT_EQ(std::u16string(c.wide), toWide(c.cp, bytes));
        EXPECT_EQ(bytes, fromWide(c.cp, c.wide));
    }
}

TEST(CodePage, BadInputAndMissingCharacters)
{
    // One bad byte becomes one U+FFFD and decoding resumes at the next byte, so the "b" survives.
    EXPECT_EQ(u"a\xFFFD" "b", toWide(65001, "a\xFF" "b"));
    EXPECT_EQ(u"a\xFFFD", toWide(65001, "a\xE6\x97"));  // cut inside a character
    EXPECT_EQ("a?b", fromWide(1252, u"a日b"));
    EXPECT_EQ("?x", fromWide(65001, std::u16string(1, char16_t(0xD800)) + u"x"));  // lone surrogate
}

TEST(CodePage, OutputHoldsWholeCharactersOnly)
{
    char buf[4];
    bool complete = true;
    std::size_t n = fromUtf16(65001, u"aé日", 3, buf, 4, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(3u, n);  // "a" and "é"; the 3 bytes of 日 do not fit
    EXPECT_EQ(0, std::memcmp(buf, "a\xC3\xA9", 3));

    char16_t wide[2];
    n = toUtf16(65001, "\xF0\x9F\x98\x80" "a", 5, wide, 1, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(0u, n);  // a surrogate pair needs 2 units

    // Measuring: no output buffer.
    EXPECT_EQ(9u, fromUtf16(65001, u"日本語", 3, nullptr, 0));
    EXPECT_EQ(3u, toUtf16(932, "\x93\xFA\x96\x7B" "A", 5, nullptr, 0));
}

TEST(CodePage, WindowsForms)
{
    char16_t wide[16];
    EXPECT_EQ(4, multiByteToWide(65001, "abc", -1, wide, 16));  // the terminator too
    EXPECT_EQ(0, wide[3]);
    EXPECT_EQ(4, multiByteToWide(65001, "abc", -1, nullptr, 0));
    // Returning 0 does not mean the buffer is untouched: three units were already stored.
    EXPECT_EQ(0, multiByteToWide(65001, "abcdef", 6, wide, 3));  // does not fit
    EXPECT_EQ(u'c', wide[2]);  // what fitted is written
    char narrow[16];
    EXPECT_EQ(3, wideToMultiByte(932, u"日A", 2, narrow, 16));
    // The kanji takes 2 bytes and the "A" a third, one more than the room given.
    EXPECT_EQ(0, wideToMultiByte(932, u"日A", 2, narrow, 2));
    EXPECT_EQ(0, multiByteToWide(4242, "abc", 3, wide, 16));  // unknown code page
    EXPECT_EQ(nullptr, codePageName(4242));
    EXPECT_STREQ("UTF-8", codePageName(65001));
    EXPECT_EQ(65001u, ansiCodePage());
}
