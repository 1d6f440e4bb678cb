// Passwords of URIs quoted in texts that reach a script.
#include "php/runtime/secretText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The key stays as written and its value goes, up to the next '&', space, tab or the end:
// "Pwd=a&x=1&pWd=b" becomes "Pwd=&x=1&pWd=". "password=" is a different key and keeps its value.
TEST(SecretText, PasswordValuesAreRemovedInAnyCase)
{
    struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"table_name:qorp://u@h/db?dbfile=t&pwd=Sesame \nmessage", "table_name:qorp://u@h/db?dbfile=t&pwd= \nmessage"},
        {"qorp://h/db?PWD=Sesame&dbfile=t", "qorp://h/db?PWD=&dbfile=t"},
        {"qorp://h/db?Pwd=a&x=1&pWd=b", "qorp://h/db?Pwd=&x=1&pWd="},
        {"pwd=Sesame", "pwd="},
        {"pwd=", "pwd="},
        {"password=x", "password=x"},
        {"no key here", "no key here"},
        {"", ""},
        {"the value runs to the line end pwd=a\tb", "the value runs to the line end pwd=\tb"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(hvn::php::hidePasswords(c.in), c.out) << c.in;
        // The in-place form must give the same text as the copying one. Every input row has to fit
        // these 128 bytes.
        char buf[128];
        std::strcpy(buf, c.in);
        hvn::php::hidePasswordsIn(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    EXPECT_EQ(hvn::php::hidePasswords(nullptr), "");
}

}  // namespace
