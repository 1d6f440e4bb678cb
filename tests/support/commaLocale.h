#pragma once
// A process locale with ',' as decimal point, for tests that must behave the
// same under any locale: an installed one, or one compiled into the build
// folder when localedef can (once; about a second).

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qvtest {

// Test programs that may run at once pass folders of their own.
inline bool setCommaLocale(const char* folder = "test-locales")
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            return true;
    const char* bin = std::getenv("QV_TEST_BINARY_DIR");
    std::string dir = std::string(bin ? bin : "/tmp") + "/" + folder;
    std::string cmd = "mkdir -p '" + dir + "' && (test -d '" + dir + "/de_DE.UTF-8' || localedef -i de_DE -f UTF-8 '" +
                      dir + "/de_DE.UTF-8') >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

/// Runs each test under the comma locale and puts "C" back after it.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!setCommaLocale())
            GTEST_SKIP() << "no locale with a decimal comma can be had here";
        char check[16];
        std::snprintf(check, sizeof(check), "%.1f", 1.5);
        ASSERT_STREQ("1,5", check);
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

}  // namespace qvtest
