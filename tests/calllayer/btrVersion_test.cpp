// Version records: wire layout, time-format predicates and texts.

#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/tabledef.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hvn::db::protocol::qorp;

namespace {

// Checks the version records that a server's version reply fills in. One test copies raw bytes
// over the records to pin their layout; the others build single records with make and compare the
// time-format predicates and module texts with tables of expected values. Another test puts the
// same servers through a table definition, so the two places that judge time formats cannot drift
// apart unnoticed.
btrVersion make(unsigned short major, unsigned short minor, char type)
{
    btrVersion v;
    v.majorVersion = major;
    v.minorVersion = minor;
    v.type = type;
    return v;
}

}  // namespace

TEST(BtrVersion, WireLayoutIsLittleEndian)
{
    // Records follow each other every five bytes: major at offset 0, minor at 2, type at 4. The
    // second one therefore starts at byte 5, where 0x0A, 0x01 reads low byte first as 0x010A.
    // Bytes not listed are zero.
    const unsigned char wire[20] = {5, 0, 6, 0, 'M', 0x0A, 0x01, 0x02, 0x00, 'A'};
    btrVersions vs;
    std::memcpy(&vs, wire, sizeof(vs));
    EXPECT_EQ(5, int(vs.version(0)->majorVersion));
    EXPECT_EQ(6, int(vs.version(0)->minorVersion));
    EXPECT_EQ('M', int(vs.version(0)->type));
    EXPECT_EQ(0x010A, int(vs.version(1)->majorVersion));
    EXPECT_EQ(2, int(vs.version(1)->minorVersion));
    EXPECT_TRUE(vs.version(1)->isMariaDB());

    btrVersion copy = *vs.version(1);
    // Comparing raw bytes shows that a copied record keeps the packed form, with no padding before
    // the type.
    EXPECT_EQ(0, std::memcmp(&copy, wire + 5, 5));
}

TEST(BtrVersion, TimeFormatPredicates)
{
    static const struct
    {
        btrVersion v;
        bool mysql56, multiTimeStamp, fullLegacy;
    } cases[] = {
        {make(5, 6, 'M'), true, true, false},
        {make(5, 5, 'M'), false, false, true},
        {make(10, 0, 'A'), false, true, false},
        {make(10, 1, 'A'), true, true, false},
        {make(5, 5, 'A'), false, false, false},
        // Later major versions are judged by the major version, not by a
        // minor version below 6.
        {make(8, 0, 'M'), true, true, false},
        {make(11, 4, 'A'), true, true, false},
        {make(4, 1, 'M'), false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.v.majorVersion) << "." << int(c.v.minorVersion) << c.v.type);
        EXPECT_EQ(c.mysql56, c.v.isMysql56TimeFormat());
        EXPECT_EQ(c.multiTimeStamp, c.v.isSupportMultiTimeStamp());
        // Both timestamp predicates are held to the same column, so they must agree for each
        // server listed.
        EXPECT_EQ(c.multiTimeStamp, c.v.isSupportDateTimeTimeStamp());
        EXPECT_EQ(c.fullLegacy, c.v.isFullLegacyTimeFormat());
    }
}

// The version record and a table definition validated against the same
// server judge the time forms alike.
TEST(BtrVersion, TimeFormsAgreeWithTableDefinitions)
{
    static const btrVersion servers[] = {make(5, 5, 'M'), make(5, 6, 'M'), make(8, 0, 'M'),
                                         make(5, 5, 'A'), make(10, 0, 'A'), make(10, 1, 'A'),
                                         make(11, 4, 'A')};
    for (const btrVersion& v : servers)
    {
        SCOPED_TRACE(testing::Message() << int(v.majorVersion) << "." << int(v.minorVersion) << v.type);
        tabledef td;
        td.setValidationTarget(v.isMariaDB(), static_cast<std::uint8_t>(v.minorVersion));
        // setValidationTarget is given just the MariaDB flag and the minor number, so the major
        // number is written separately. Without it, 8.0 and a 5.0 server would look the same here.
        td.m_validationMajor = static_cast<std::uint8_t>(v.majorVersion);
        fielddef plain = {}, fraction = {};
        plain.type = fraction.type = ft_mydatetime;
        // The two fields differ in their decimals alone: fraction asks for six digits, plain for
        // none.
        fraction.decimals = 6;
        EXPECT_EQ(v.isFullLegacyTimeFormat(), td.isLegacyTimeFormat(fraction));
        // The 5.6 form is what remains when a field is neither legacy nor in MariaDB's own form.
        EXPECT_EQ(v.isMysql56TimeFormat(), !td.isLegacyTimeFormat(plain) && !td.isMariaTimeFormat());
    }
}

TEST(BtrVersion, ModuleTexts)
{
    static const struct
    {
        char type;
        const char* typeText;
        const char* shortText;
    } cases[] = {
        {'3', "Windows 32Bit Workstation MicroKernel", "W3Local 65535.65535"},
        {'9', "Windows 32Bit Workstation MicroKernel", "W3Local 65535.65535"},
        {'D', "DOS Workstation MicroKernel", "DosLocal 65535.65535"},
        {'F', "FileSharing WorkStation MicroKernel", "Unknown Type"},
        {'L', "Linux Server MicroKernel", "Lerver 65535.65535"},
        {'N', "Requester", "Reqster 65535.65535"},
        {'O', "OS/2 WorkStation MicroKernel", "OS/2Local 65535.65535"},
        {'S', "Netware Server MicroKernel", "NServer 65535.65535"},
        {'T', "Windows Server MicroKernel", "Server 65535.65535"},
        {'W', "Windows Workstation MicroKernel", "W1Local 65535.65535"},
        {'M', "Unknown Type", "Unknown Type"},
    };
    for (const auto& c : cases)
    {
        btrVersion v = make(65535, 65535, c.type);
        // The longest text, "OS/2Local 65535.65535", has 21 characters, so 22 bytes hold it with
        // its zero.
        char buf[22];
        std::strcpy(buf, "untouched");
        EXPECT_STREQ(c.typeText, v.moduleTypeString()) << c.type;
        const char* s = v.moduleVersionShortString(buf);
        EXPECT_STREQ(c.shortText, s) << c.type;
        // For an unknown type the returned text lies outside buf, which stays as it was. 'F' has a
        // module text and yet no short one.
        if (std::strcmp(c.shortText, "Unknown Type") == 0)
            EXPECT_STREQ("untouched", buf);
        else
            EXPECT_EQ(buf, s);
    }
}
