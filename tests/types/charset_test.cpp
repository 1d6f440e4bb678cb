/*
 * Checks the character set table in both directions: from a name or code page to a row index, and
 * from an index to character size, name and code page. Failed lookups return all ones, while bad
 * indexes give harmless defaults.
 */
#include "db/protocol/qorp/mysql/characterset.h"

#include <gtest/gtest.h>

#include <string>

using namespace hvn::db::protocol::qorp::mysql;

TEST(Charset, LookupsByNameAndCodePage)
{
    // The cast selects the code page overload; a bare 0 further down could also mean a null name.
    EXPECT_EQ(38u, charsetIndex(static_cast<unsigned short>(932)));  // cp932, not sjis (11)
    EXPECT_EQ(11u, charsetIndex("sjis"));
    EXPECT_EQ(22u, charsetIndex(static_cast<unsigned short>(65001)));  // never utf8mb4
    EXPECT_EQ(1u, charsetIndex(static_cast<unsigned short>(1252)));
    EXPECT_EQ(23u, charsetIndex(static_cast<unsigned short>(1200)));
    EXPECT_EQ(5u, charsetIndex(static_cast<unsigned short>(0)));       // hp8 has no code page
    EXPECT_EQ(0xFFFFFFFFu, charsetIndex(static_cast<unsigned short>(12345)));
    EXPECT_EQ(0xFFFFFFFFu, charsetIndex("UTF8"));  // names are exact
    EXPECT_EQ(0xFFFFFFFFu, charsetIndex("acp"));   // row 0 is not a MySQL set
    EXPECT_EQ(0xFFFFFFFFu, charsetIndex(static_cast<const char*>(nullptr)));
}

TEST(Charset, SizesNamesAndCodePagesOfTheRows)
{
    EXPECT_EQ(4u, charsize(33));
    EXPECT_EQ(1u, charsize(41));
    EXPECT_EQ(1u, charsize(0));
    // Indexes outside the table, here -1 and 41, give size 1, an empty name and code page 0.
    EXPECT_EQ(1u, charsize(-1));
    EXPECT_EQ(3u, charsize(CHARSET_UTF8));
    EXPECT_EQ(4u, charsize(CHARSET_UTF8B4));
    EXPECT_STREQ("", charsetName(0));
    EXPECT_STREQ("", charsetName(41));
    EXPECT_STREQ("eucjpms", charsetName(40));
    EXPECT_EQ(0u, codePage(41));
    EXPECT_EQ(0u, codePage(0));
    EXPECT_EQ(51932u, codePage(CHARSET_EUCJ));
    EXPECT_EQ(0u, codePage(37));  // binary

    // Every MySQL row is found again by its name.
    for (int i = 1; i < MAX_CHAR_INFO; ++i)
    {
        SCOPED_TRACE(i);
        // This holds only while no two rows share a name, since a duplicate would return the other
        // row's index.
        EXPECT_EQ(static_cast<unsigned>(i), charsetIndex(charsetName(i)));
    }
}
