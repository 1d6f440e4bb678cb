/*
 * Checks that a missing library and a null handle both give null, and that tickCount advances
 * across sleepMs.
 */
#include "rtl/platform/platform.h"

#include <gtest/gtest.h>

using namespace hvn::rtl::platform;

TEST(Platform, MissingLibraryGivesNull)
{
    EXPECT_EQ(nullptr, loadLibrary("qv_no_such_library"));
    EXPECT_EQ(nullptr, findSymbol(nullptr, "BTRCALLID"));
}

TEST(Platform, TickCountIsMonotonicAcrossSleep)
{
    std::uint64_t before = tickCount();
    sleepMs(5);
    EXPECT_GE(tickCount() - before, 5u);
}
