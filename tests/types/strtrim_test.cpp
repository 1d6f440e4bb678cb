/*
 * Checks that the trim functions remove spaces, but not tabs, from one end of narrow and wide
 * strings.
 */
#include "rtl/strtrim.h"

#include <gtest/gtest.h>

#include <string>

using namespace hvn::rtl;

TEST(StrTrim, BlanksOnly)
{
    struct
    {
        const char* in;
        const char* right;
        const char* left;
    } cases[] = {
        {"  ab  ", "  ab", "ab  "}, {"   ", "", ""}, {"", "", ""},
        {"a\t ", "a\t", "a\t "},    {"\t a", "\t a", "\t a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        // The functions take writable text, so each gets its own copy of the literal.
        std::string r(c.in), l(c.in);
        EXPECT_STREQ(c.right, strtrimA(&r[0]));
        EXPECT_STREQ(c.left, strltrimA(&l[0]));
        std::u16string wl(c.in, c.in + std::string(c.in).size());
        std::u16string expected(c.left, c.left + std::string(c.left).size());
        EXPECT_EQ(expected, std::u16string(wcsltrim(&wl[0])));
    }
    char16_t w[] = u"x  ";
    EXPECT_EQ(std::u16string(u"x"), wcstrim(w));
    // A null pointer is handed back, so callers may pass one on.
    EXPECT_EQ(nullptr, strtrimA(nullptr));
    EXPECT_EQ(nullptr, strltrimA(nullptr));
    EXPECT_EQ(nullptr, wcstrim(nullptr));
    EXPECT_EQ(nullptr, wcsltrim(nullptr));
}
