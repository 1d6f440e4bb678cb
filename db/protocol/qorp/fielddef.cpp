// fielddef: identity, type families, character sets, pad characters, nulls.
#include "db/protocol/qorp/fielddef.h"

#include "db/protocol/qorp/mysql/characterset.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Copies at most size - 1 bytes of s into a field of `size` bytes, zeroing
// the rest so that stored images do not carry stale bytes.
void copyText(char* field, std::size_t size, const char* s)
{
    // The copy below stops at size - 1, so the last byte keeps this zero and the text stays
    // terminated even when s is too long. A null s leaves the field empty.
    std::memset(field, 0, size);
    if (s)
        std::strncpy(field, s, size - 1);
}

}  // namespace

void fielddef::setName(const char* s)
{
    copyText(m_name, sizeof(m_name), s);
}

void fielddef::setChainChar(const char* s)
{
    copyText(m_chainChar, sizeof(m_chainChar), s);
}

bool fielddef::isIntegerType() const
{
    switch (type)
    {
    case ft_integer: case ft_logical: case ft_uinteger: case ft_autoinc: case ft_bit:
    case ft_autoIncUnsigned: case ft_enum: case ft_set: case ft_myyear:
        return true;
    }
    return false;
}

bool fielddef::isNumericType() const
{
    switch (type)
    {
    case ft_float: case ft_decimal: case ft_money: case ft_numeric: case ft_bfloat:
    case ft_numericsts: case ft_numericsa: case ft_currency: case ft_mydecimal:
        return true;
    }
    // Integer types count as numeric too, so a type added to isIntegerType is numeric without a
    // change here.
    return isIntegerType();
}

bool fielddef::isDateTimeType() const
{
    switch (type)
    {
    case ft_date: case ft_time: case ft_timestamp: case ft_datetime: case ft_mydate:
    case ft_mytime: case ft_mydatetime: case ft_mytimestamp:
        return true;
    }
    return false;
}

bool fielddef::isNullKeysegType() const
{
    // Only fields of at most 8 bytes whose nullValue is 0 qualify, whatever their type.
    if (nullValue != 0 || len > 8)
        return false;
    switch (type)
    {
    case ft_integer: case ft_logical: case ft_uinteger: case ft_enum: case ft_set:
        return true;
    }
    return false;
}

void fielddef::setCharsetIndex(std::uint8_t index)
{
    // The choice depends on the current type, so type must be set first; changing type later does
    // not adjust the index.
    m_charsetIndex = fieldType::isWide(type) ? mysql::CHARSET_UTF16LE : index;
}

unsigned int fielddef::codePage() const
{
    return mysql::codePage(m_charsetIndex);
}

void fielddef::setLenByCharnum(std::uint16_t charnum)
{
    // Reads type and m_charsetIndex, so both must be final before this call.
    len = lenByCharnum(type, m_charsetIndex, charnum);
}

// Bytes per character of the types that count characters: the wide ones
// always in utf16le.
unsigned int fielddef::charsizeOfField() const
{
    if (type == ft_mywchar || type == ft_mywvarchar)
        return mysql::charsize(mysql::CHARSET_UTF16LE);
    return mysql::charsize(m_charsetIndex);
}

unsigned int fielddef::charNum() const
{
    switch (type)
    {
    case ft_mychar:
    case ft_mywchar:
        return len / charsizeOfField();
    case ft_myvarchar:
    case ft_mywvarchar:
        // The prefix is taken off before dividing: a len of 402 with 4-byte characters gives (402
        // - 2) / 4 = 100. A len no larger than the prefix gives 0, which also keeps the
        // subtraction from going negative.
        return len > prefixBytes() ? (len - prefixBytes()) / charsizeOfField() : 0;
    }
    // Other types do not count characters, so their byte length is returned.
    return len;
}

bool fielddef::isValidCharNum() const
{
    // charNum rounds down, so multiplying back exposes a leftover part of a character: an
    // ft_mychar of 10 bytes with 3-byte characters gives 3, and 9 differs from 10.
    unsigned int n = charNum();
    switch (type)
    {
    case ft_mychar:
    case ft_mywchar:
        return len == n * charsizeOfField();
    case ft_myvarchar:
    case ft_mywvarchar:
        return len >= prefixBytes() && static_cast<unsigned int>(len - prefixBytes()) == n * charsizeOfField();
    }
    return true;
}

void fielddef::fixCharnum_bug()
{
    // The count is taken before len changes, since charNum itself depends on len. With 3-byte
    // characters an ft_myvarchar of len 12 has (12 - 1) / 3 = 3 characters and becomes 3 * 3 + 1 =
    // 10.
    unsigned int n = charNum();
    switch (type)
    {
    case ft_mychar:
    case ft_mywchar:
        len = static_cast<std::uint16_t>(n * charsizeOfField());
        break;
    case ft_myvarchar:
    case ft_mywvarchar:
        // A len too short for its own prefix is left as it is.
        if (len >= prefixBytes())
            len = static_cast<std::uint16_t>(n * charsizeOfField() + prefixBytes());
        break;
    }
}

void fielddef::setDecimalDigits(int digits, int decimalDigits)
{
    if (type != ft_mydecimal)
        return;
    // Bytes of the MySQL DECIMAL form: 4 per 9 digits, the rest by B.
    static const int B[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
    // The total digit count is kept in ddfid, which serves as the dictionary id for other types.
    ddfid = static_cast<std::uint16_t>(digits);
    decimals = static_cast<std::uint8_t>(decimalDigits);
    int frac = decimalDigits > 0 ? decimalDigits : 0;
    int intg = digits > frac ? digits - frac : 0;
    // Integer and fraction digits are packed separately. For 20 digits with 5 decimals, 15 integer
    // digits take 4 + B[6] = 7 bytes and 5 fraction digits take B[5] = 3, so len is 10.
    len = static_cast<std::uint16_t>(B[intg % 9] + B[frac % 9] + 4 * (intg / 9 + frac / 9));
}

void fielddef::setPadCharSettings(bool set, bool trim)
{
    // Earlier options are dropped, and the saved bit tells setPadCharDefaultSettings that the
    // choice was explicit. For ft_mychar and ft_mywchar the set argument has no effect: padding is
    // always on and only trimming can be chosen.
    padCharOptions = PADCHAR_SAVED;
    if (type == ft_string || type == ft_wstring)
    {
        if (set)
            padCharOptions |= PADCHAR_USE;
        if (trim)
            padCharOptions |= PADCHAR_TRIM;
    }
    else if (type == ft_mychar || type == ft_mywchar)
        padCharOptions |= PADCHAR_USE | (trim ? PADCHAR_TRIM : 0);
}

void fielddef::setPadCharDefaultSettings()
{
    // Defaults are applied without setting the saved bit, so they stay distinguishable from an
    // explicit choice. Where a choice was saved, its trim bit is respected and only the padding
    // that the two MySQL char types always use is added.
    if (!isPadCharOptionSaved())
    {
        if (isPadCharType())
            padCharOptions |= PADCHAR_USE | PADCHAR_TRIM;
    }
    else if (type == ft_mychar || type == ft_mywchar)
        padCharOptions |= PADCHAR_USE;
}

void fielddef::setNullable(bool nullable, bool defaultNull)
{
    if (nullable)
    {
        options |= FIELD_OPTION_NULLABLE;
        flags.bitF = defaultNull ? 1 : 0;
    }
    else
    {
        options &= static_cast<std::uint8_t>(~FIELD_OPTION_NULLABLE);
        // A field that cannot be null must not keep a null default, so defaultNull is ignored on
        // this path.
        flags.bitF = 0;
    }
}

void fielddef::setTimeStampOnUpdate(bool on)
{
    // The last byte of the default value doubles as the on-update marker for these two types. For
    // other types it belongs to the default itself, hence the type test here and in
    // isTimeStampOnUpdate.
    if (type == ft_mydatetime || type == ft_mytimestamp)
        defValue[7] = on ? 1 : 0;
}

bool fielddef::isTimeStampOnUpdate() const
{
    return (type == ft_mydatetime || type == ft_mytimestamp) && defValue[7] == 1;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
