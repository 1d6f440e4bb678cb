// Texts of the numbers in seek-value lists.
#include "php/runtime/numberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

TEST(NumberText, IntegersInDecimal)
{
    EXPECT_EQ(hvn::php::int64ToString(0), "0");
    EXPECT_EQ(hvn::php::int64ToString(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(hvn::php::int64ToString(9000000000LL), "9000000000");
}

// Every text reads back as the value it was made from, including values
// too small for 16 decimals and too large for a 256-byte buffer.
TEST(NumberText, DoublesKeepTheirValue)
{
    struct
    {
        double v;
        const char* text;  // NULL: only the round trip is checked
    } cases[] = {
        {1.5, "1.5000000000000000"},
        {-2.25, "-2.2500000000000000"},
        {0.0, "0.0000000000000000"},
        {1e-20, "1e-20"},
        {1e239, nullptr},
        {1e300, "1e+300"},
        {1.7976931348623157e308, nullptr},
        {0.1, "0.1000000000000000"},
        {123456789.125, "123456789.1250000000000000"},
        {4.9e-324, nullptr},
    };
    for (const auto& c : cases)
    {
        std::string text = hvn::php::doubleToString(c.v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.v) << text;
        EXPECT_LE(text.size(), std::size_t(255)) << text;
        if (c.text)
        {
            EXPECT_EQ(text, c.text);
        }
    }
    EXPECT_EQ(hvn::php::doubleToString(std::nan("")), "nan");
}

TEST(NumberText, IgnoresTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(hvn::php::doubleToString(1.5), "1.5000000000000000");
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
