/*
 * Loads the engine library by name, resolves BTRCALLID and checks that operation 75, sent with
 * null buffers, is answered with status 41.
 */
#include <gtest/gtest.h>

#include "db/protocol/qorp/sharedLayout.h"
#include "rtl/platform/platform.h"

TEST(EngineLibrary, LoadsByName)
{
    void* lib = hvn::rtl::platform::loadLibrary("W3Btrv7");
    ASSERT_NE(lib, nullptr);
    auto entry = reinterpret_cast<BTRCALLID_PTR>(hvn::rtl::platform::findSymbol(lib, "BTRCALLID"));
    ASSERT_NE(entry, nullptr);
    unsigned int len = 0;
    EXPECT_EQ(entry(75, nullptr, nullptr, &len, nullptr, 0, 0, nullptr), 41);
}
