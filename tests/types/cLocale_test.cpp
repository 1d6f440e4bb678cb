// Numbers in texts keep the '.' whatever locale the process sets.
#include "db/protocol/qorp/fielddef.h"
#include "rtl/platform/cNumber.h"
#include "tests/support/commaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hvn::db::protocol::qorp;
using namespace hvn::rtl::platform;

using qvtest::CommaLocale;

TEST_F(CommaLocale, DefaultValuesKeepThePoint)
{
    fielddef fd = fielddef();
    fd.type = ft_float;
    fd.len = 8;
    fd.decimals = 2;
    // The number is stored as text with the field's two decimals, so 1.5 becomes "1.50" and must
    // be read back with the same point.
    fd.setDefaultValue(1.5);
    EXPECT_STREQ("1.50", fd.defaultValue_str());
    EXPECT_DOUBLE_EQ(1.5, fd.defaultValue());
    fd.setDefaultValue("2.25");
    EXPECT_DOUBLE_EQ(2.25, fd.defaultValue());

    // A string field takes another type's path, yet its text must still convert to a number with
    // '.'.
    fielddef text = fielddef();
    text.type = ft_string;
    text.len = 10;
    text.setDefaultValue("3.75");
    EXPECT_DOUBLE_EQ(3.75, text.defaultValue());
}

TEST_F(CommaLocale, FormatAndParse)
{
    char buf[32];
    formatC(buf, sizeof(buf), "%.3f", 0.125);
    EXPECT_STREQ("0.125", buf);
    EXPECT_DOUBLE_EQ(0.5, parseDouble("0.5"));
    EXPECT_DOUBLE_EQ(0, parseDouble(nullptr));
    // Plain snprintf proves that the comma locale is really active; without this check the
    // expectations above could pass under a '.' locale.
    std::snprintf(buf, sizeof(buf), "%.1f", 1.5);
    EXPECT_STREQ("1,5", buf);  // the process locale itself is left as set
}
