// fielddef: comparison and the merge of a definition fetched from the server.
#include "db/protocol/qorp/fielddef.h"

#include "db/protocol/qorp/mysql/characterset.h"
#include "rtl/platform/cNumber.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Whether a field the server reports as type `s` may be the held type `c`
// (same length L; the held character set cs).
bool compatibleType(std::uint8_t s, std::uint8_t c, unsigned int L, std::uint8_t cs)
{
    // The relation is one-way: s is what the server reports and c is what the held definition
    // claims. Pairs not listed are incompatible, and synchronize then keeps the reported type.
    switch (s)
    {
    case ft_integer:
        // Length decides between the groups: a 4-byte integer may be held as a date or time, an
        // 8-byte one as a currency, timestamp or datetime.
        return ((c == ft_date || c == ft_time) && L == 4) ||
               ((c == ft_currency || c == ft_timestamp || c == ft_datetime) && L == 8);
    case ft_uinteger:
        return (c == ft_logical && L <= 2) || ((c == ft_bit || c == ft_enum || c == ft_set) && L <= 8);
    case ft_myvarbinary:
        return c == ft_myvarbinary || c == ft_lstring || c == ft_note || c == ft_lvar ||
               c == ft_myfixedbinary || (c == ft_mywvarbinary && cs == mysql::CHARSET_UTF16LE);
    case ft_string:
        switch (c)
        {
        case ft_string: case ft_decimal: case ft_money: case ft_numeric: case ft_bfloat:
        case ft_numericsts: case ft_numericsa: case ft_guid:
            return true;
        // The server reports these string types alike, so the held character set must agree with
        // the held type: utf16le for the wide ones, anything else for ft_zstring.
        case ft_zstring:
            return cs != mysql::CHARSET_UTF16LE;
        case ft_wstring: case ft_wzstring:
            return cs == mysql::CHARSET_UTF16LE;
        }
        return false;
    }
    return false;
}

}  // namespace

bool fielddef::operator==(const fielddef& r) const
{
    // Besides saving work, this keeps a field equal to itself even if max or min is NaN, which the
    // comparisons below would treat as different.
    if (this == &r)
        return true;
    const std::uint8_t PAD_BITS = PADCHAR_USE | PADCHAR_TRIM;
    // Pad settings count only when the character sets differ as well, and the saved bit is left
    // out of the comparison.
    if (isStringType() && m_charsetIndex != r.m_charsetIndex && isPadCharType() &&
        (padCharOptions & PAD_BITS) != (r.padCharOptions & PAD_BITS))
        return false;
    // Decimals of an ft_float are not compared; synchronize likewise takes them from the held
    // definition.
    if (decimals != r.decimals && type != ft_float)
        return false;
    char a[64], b[64];
    // Defaults are compared as text, each rendered by its own field, not as the raw bytes of
    // defValue.
    if (std::strcmp(defaultValue_strA(a, sizeof(a)), r.defaultValue_strA(b, sizeof(b))) != 0)
        return false;
    if (std::strncmp(m_name, r.m_name, sizeof(m_name)) != 0)
        return false;
    // The derived pos, m_nullbit and m_nullbytes take part, so two otherwise identical fields at
    // different places in a record are unequal.
    if (type != r.type || len != r.len || viewNum != r.viewNum || reserved69 != r.reserved69 ||
        !(max == r.max) || !(min == r.min) || reserved95 != r.reserved95 ||
        reserved96 != r.reserved96 || reserved97 != r.reserved97 || reserved99 != r.reserved99 ||
        pos != r.pos || m_nullbit != r.m_nullbit || m_nullbytes != r.m_nullbytes ||
        std::memcmp(m_chainChar, r.m_chainChar, sizeof(m_chainChar)) != 0 || ddfid != r.ddfid ||
        reserved108 != r.reserved108 || reserved110 != r.reserved110 ||
        nullValue != r.nullValue || reserved112 != r.reserved112 ||
        reserved114 != r.reserved114 || keylen != r.keylen)
        return false;
    // The MariaDB time-format bit follows the server and is not compared.
    const std::uint8_t OPTION_MASK = static_cast<std::uint8_t>(~FIELD_OPTION_MARIADB);
    if ((options & OPTION_MASK) != (r.options & OPTION_MASK))
        return false;
    return flags.all == r.flags.all;
}

short fielddef::synchronize(const fielddef* old)
{
    if (!old || old == this)
        return 0;
    // This object holds the server's definition and old the held one. Name, pos, null bitmap
    // position and keylen are not copied, so they keep the server's values.
    viewNum = old->viewNum;
    reserved69 = old->reserved69;
    max = old->max;
    min = old->min;
    reserved95 = old->reserved95;
    reserved96 = old->reserved96;
    reserved97 = old->reserved97;
    reserved99 = old->reserved99;
    std::memcpy(m_chainChar, old->m_chainChar, sizeof(m_chainChar));
    ddfid = old->ddfid;
    reserved108 = old->reserved108;
    reserved110 = old->reserved110;
    nullValue = old->nullValue;
    reserved112 = old->reserved112;
    reserved114 = old->reserved114;

    // Nullability and the default-NULL bit come from the server.
    options = static_cast<std::uint8_t>((old->options & ~FIELD_OPTION_NULLABLE) |
                                        (options & FIELD_OPTION_NULLABLE));
    // With old flags 0x8001 and fetched flags 0 the result is 0x0001: the view bit survives from
    // old, while the default-NULL bit follows the server.
    flags.all = static_cast<std::uint16_t>((old->flags.all & ~FIELD_FLAG_DEFAULT_NULL) |
                                           (flags.all & FIELD_FLAG_DEFAULT_NULL));
    if (isPadCharType())
        padCharOptions = old->padCharOptions;

    // The server shows a fixed binary as a binary 2 bytes longer.
    if (old->type == ft_myfixedbinary && len == old->len + 2)
    {
        // A held length of 100 matches a reported 102. Afterwards the lengths agree, but
        // compatibleType has no case for ft_myfixedbinary as the reported type, so the next block
        // leaves the type and character set alone.
        len = old->len;
        type = ft_myfixedbinary;
    }
    if (len == old->len && compatibleType(type, old->type, len, old->m_charsetIndex))
    {
        // The type has to be settled here, because the tests below for the default value and the
        // decimals act on the final type.
        type = old->type;
        m_charsetIndex = old->m_charsetIndex;
    }
    if (type == ft_lvar || type == ft_myfixedbinary)
    {
        char text[320];
        // Builds a zero with the field's number of decimals, "0.00" for 2, and replaces the
        // fetched default with it. Decimals is one byte, so at most 255 digits follow the point
        // and the text fits the buffer.
        rtl::platform::formatC(text, sizeof(text), "%.*lf", static_cast<int>(decimals), 0.0);
        setDefaultValue(text);
    }
    if (type == ft_float)
        decimals = old->decimals;
    return 0;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
