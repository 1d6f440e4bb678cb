// The text buffer: texts handed out stay in place until reset.
#include "rtl/stringBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using hvn::rtl::stringBuffer;

TEST(StringBuffer, TextsStayInPlaceUntilReset)
{
    stringBuffer b(4096);
    std::vector<char*> texts;
    for (int i = 0; i < 60; ++i)
    {
        const std::size_t n = 5000 + i;  // past the wrap size of a plain ring
        char* p = b.getPtrA(n);
        ASSERT_NE(nullptr, p);
        std::memset(p, 'a' + i % 26, n);
        texts.push_back(p);
    }
    for (int i = 0; i < 60; ++i)
        for (std::size_t k = 0; k < 5000u + i; k += 997)
            ASSERT_EQ('a' + i % 26, texts[i][k]) << i;
    EXPECT_GT(b.retiredBlocks(), 0u);

    b.reset();
    EXPECT_EQ(0u, b.retiredBlocks());
    EXPECT_GE(b.size(), 60u * 5000u);  // the next round fits in one block
    char* first = b.getPtrA(16);
    for (int i = 0; i < 60; ++i)
        ASSERT_NE(nullptr, b.getPtrA(5000 + i));
    EXPECT_EQ(0u, b.retiredBlocks());
    b.reset();
    EXPECT_EQ(first, b.getPtrA(16));
}

TEST(StringBuffer, GrowthRoundsTo8192AndWideSpaceIsAligned)
{
    stringBuffer b(4096);
    EXPECT_EQ(8192u, b.grow(8192));
    EXPECT_EQ(16384u, b.grow(8193));
    EXPECT_EQ(16384u, b.grow(100));  // never shrinks
    b.getPtrA(3);
    char16_t* w = b.getPtrW(10);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(w) % alignof(char16_t));
    EXPECT_EQ(10u, b.lastLength());
    EXPECT_EQ(16384u, b.grow(1u << 20));  // texts are out: no move
    EXPECT_EQ(nullptr, b.getPtrA(static_cast<std::size_t>(-1) - 100));  // no size wraps around
    EXPECT_NE(nullptr, b.getPtrA(1));
}
