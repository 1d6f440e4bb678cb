/*
 * Answers questions about a field type code: display name, alignment, string family, valid lengths
 * and default decimals. These facts sit in one constant table, and find turns a code into its row
 * or into null, so the small public functions only read one column and supply a fallback for codes
 * without a row. lenByCharnum does not use the table; it works from type tests and the character
 * sizes of the character set module. The only state is a lookup index built on the first call and
 * read-only afterwards.
 */
#include "db/protocol/qorp/fieldTypes.h"

#include "db/protocol/qorp/mysql/characterset.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// The align column holds the BT_AL_* values as plain numbers, and -1 in decimals means that the
// type has no default decimals.
struct typeInfo
{
    int code;
    const char* name;
    int align;
    bool isString;
    int minLen, maxLen, defaultLen, decimals;
};

// Row order does not matter because find goes by code, but each code must lie in 0 to 255: the
// index constructor writes rows[t.code] without a range check. If two rows shared a code, the
// later one would win.
const typeInfo TYPES[] = {
    {ft_string, "String", 0, true, 1, 255, 1, -1},
    {ft_integer, "Integer", 1, false, 1, 8, 2, -1},
    {ft_float, "Float", 1, false, 4, 8, 4, -1},
    {ft_date, "Date", 0, false, 4, 4, 4, -1},
    {ft_time, "Time", 0, false, 4, 4, 4, -1},
    {ft_decimal, "Decimal", 1, false, 1, 10, 6, 0},
    {ft_money, "Money", 1, false, 1, 10, 6, 2},
    {ft_logical, "Logical", 1, false, 1, 2, 2, -1},
    {ft_numeric, "Numeric", 1, false, 1, 15, 6, 0},
    {ft_bfloat, "BFloat", 1, false, 4, 8, 4, -1},
    {ft_lstring, "LString", 0, true, 2, 255, 2, -1},
    {ft_zstring, "ZString", 0, true, 2, 255, 2, -1},
    {ft_note, "Note", 0, true, 2, 32761, 2, -1},
    {ft_lvar, "Lvar", 1, false, 5, 32761, 5, -1},
    {ft_uinteger, "Unsigned Binary", 1, false, 1, 8, 2, -1},
    {ft_autoinc, "AutoIncrement", 1, false, 2, 8, 4, -1},
    {ft_bit, "Bit", 1, false, 1, 8, 1, -1},
    {ft_numericsts, "Numericsts", 1, false, 2, 15, 6, 0},
    {ft_numericsa, "Numericsa", 1, false, 1, 15, 6, 0},
    {ft_currency, "Currency", 1, false, 8, 8, 8, -1},
    {ft_timestamp, "TimeStamp", 0, false, 8, 8, 8, -1},
    {ft_blob, "Blob", 1, false, 0, 0, 0, -1},
    {ft_reserve22, "Unknown", 1, false, 0, 0, 0, -1},
    {ft_reserve23, "Unknown", 1, false, 0, 0, 0, -1},
    {ft_reserve24, "Unknown", 1, false, 0, 0, 0, -1},
    {ft_wstring, "WString", 0, true, 2, 255, 2, -1},
    {ft_wzstring, "WZstring", 0, true, 3, 255, 2, -1},
    {ft_guid, "Guid", 1, false, 0, 0, 0, -1},
    {ft_datetime, "DateTime", 1, false, 0, 0, 0, -1},
    {ft_myvarchar, "myVarChar", 0, true, 1, 65535, 2, -1},
    {ft_myvarbinary, "myVarBinary", 0, true, 1, 65535, 2, -1},
    {ft_mywvarchar, "myWVarChar", 0, true, 1, 65535, 3, -1},
    {ft_mywvarbinary, "myWVarBinary", 0, true, 1, 65535, 3, -1},
    {ft_mychar, "myChar", 0, true, 1, 255, 1, -1},
    {ft_mywchar, "myWChar", 0, true, 2, 255, 2, -1},
    {ft_mydate, "myDate", 0, false, 3, 3, 3, -1},
    {ft_mytime, "myTime", 0, false, 3, 6, 4, -1},
    {ft_mydatetime, "myDateTime", 0, false, 5, 8, 5, -1},
    {ft_mytimestamp, "myTimeStamp", 0, false, 4, 7, 7, -1},
    {ft_mytext, "myText", 0, true, 9, 12, 9, -1},
    {ft_myblob, "myBlob", 0, true, 9, 12, 9, -1},
    {ft_autoIncUnsigned, "AutoIncUnsigned", 1, false, 2, 8, 4, -1},
    {ft_myfixedbinary, "myFixedBinary", 0, false, 3, 60000, 1024, -1},
    {ft_enum, "Enum", 1, false, 1, 2, 1, -1},
    {ft_set, "Set", 1, false, 1, 8, 1, -1},
    {ft_myyear, "myYear", 0, false, 1, 1, 1, -1},
    {ft_mygeometry, "myGeometry", 0, true, 12, 12, 12, -1},
    {ft_myjson, "myJson", 0, true, 12, 12, 12, -1},
    {ft_mydecimal, "myDecimal", 1, false, 1, 32, 5, 0},
    {ft_nullindicator, "Nullindicator", 1, false, 0, 0, 0, -1},
};

// Rows by code: the field conversions ask for every value they touch.
const typeInfo* find(int type)
{
    struct index
    {
        // Codes without a row in TYPES, such as 28 or 56, keep the null pointer, which find hands
        // to its callers.
        index()
        {
            for (const typeInfo*& r : rows)
                r = nullptr;
            for (const typeInfo& t : TYPES)
                rows[t.code] = &t;
        }
        const typeInfo* rows[256];
    };
    // A local static is initialised once, on the first call, and C++ makes concurrent first
    // callers wait until it is complete.
    static const index byCode;
    // The range test is needed because getTypeName and getTypeAlign pass a short: -1 or 300 would
    // otherwise index outside the 256 rows.
    return type >= 0 && type < 256 ? byCode.rows[type] : nullptr;
}

}  // namespace

const char* getTypeName(short type)
{
    const typeInfo* t = find(type);
    return t ? t->name : "Unknown";
}

int getTypeAlign(short type)
{
    const typeInfo* t = find(type);
    return t ? t->align : BT_AL_RIGHT;
}

bool isStringType(std::uint8_t type)
{
    const typeInfo* t = find(type);
    return t && t->isString;
}

// The result includes the length prefix for types 40 to 43. With 2-byte characters, 100 characters
// of ft_mywvarchar give 200 + 1 = 201 bytes, and 200 characters give 400 + 2 = 402.
std::uint16_t lenByCharnum(std::uint8_t type, std::uint8_t charsetIndex, std::uint16_t charnum)
{
    std::uint16_t n = charnum;
    // Wide types ignore charsetIndex. For the listed narrow types index 0 skips the
    // multiplication, so charnum is then taken as a byte count, as it is for the remaining types.
    if (fieldType::isWide(type))
        n = static_cast<std::uint16_t>(charnum * mysql::charsize(mysql::CHARSET_UTF16LE));
    else if (charsetIndex && (type == ft_string || type == ft_zstring || type == ft_myvarchar ||
                              type == ft_myvarbinary || type == ft_mychar))
        n = static_cast<std::uint16_t>(charnum * mysql::charsize(charsetIndex));
    if (type >= ft_myvarchar && type <= ft_mywvarbinary)
        return static_cast<std::uint16_t>(n + (n < 256 ? 1 : 2));
    // Types without this prefix are capped at 255 bytes, so 300 one-byte characters of ft_string
    // yield 255.
    return n > 255 ? 255 : n;
}

unsigned int fieldValidLength(eFieldQuery query, std::uint8_t type)
{
    const typeInfo* t = find(type);
    switch (query)
    {
    case eMinlen: return t ? t->minLen : 0;
    case eMaxlen: return t ? t->maxLen : 0;
    case eDefaultlen: return t ? t->defaultLen : 0;
    // A code without a row reports "none" here rather than 0, because 0 is a real number of
    // decimals, as for ft_decimal.
    case eDecimals: return static_cast<unsigned int>(t ? t->decimals : -1);
    }
    return 0;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
