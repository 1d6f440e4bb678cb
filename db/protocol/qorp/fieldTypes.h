#pragma once
// Field type codes: the Btrieve data types (0 to 30), the MySQL and MariaDB
// column types (40 to 62) and the null indicator (255), with their display
// names, alignment classes, valid lengths and the byte length of a number of
// characters.  Pure functions: thread-safe.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

enum eFieldType : std::uint8_t
{
    ft_string = 0,
    ft_integer = 1,
    ft_float = 2,
    ft_date = 3,
    ft_time = 4,
    ft_decimal = 5,
    ft_money = 6,
    ft_logical = 7,
    ft_numeric = 8,
    ft_bfloat = 9,
    ft_lstring = 10,
    ft_zstring = 11,
    ft_note = 12,
    ft_lvar = 13,
    ft_uinteger = 14,
    ft_autoinc = 15,
    ft_bit = 16,
    ft_numericsts = 17,
    ft_numericsa = 18,
    ft_currency = 19,
    ft_timestamp = 20,
    ft_blob = 21,
    ft_reserve22 = 22,
    ft_reserve23 = 23,
    ft_reserve24 = 24,
    ft_wstring = 25,
    ft_wzstring = 26,
    ft_guid = 27,
    ft_datetime = 30,
    ft_myvarchar = 40,
    ft_myvarbinary = 41,
    ft_mywvarchar = 42,
    ft_mywvarbinary = 43,
    ft_mychar = 44,
    ft_mywchar = 45,
    ft_mydate = 46,
    ft_mytime = 47,
    ft_mydatetime = 48,
    ft_mytimestamp = 49,
    ft_mytext = 50,
    ft_myblob = 51,
    ft_autoIncUnsigned = 52,
    ft_myfixedbinary = 53,
    ft_enum = 54,
    ft_set = 55,
    ft_myyear = 59,
    ft_mygeometry = 60,
    ft_myjson = 61,
    ft_mydecimal = 62,
    ft_nullindicator = 255
};

constexpr int BT_AL_LEFT = 0;
constexpr int BT_AL_RIGHT = 1;

/// The queries of fieldValidLength.
enum eFieldQuery
{
    eMinlen = 0,
    eMaxlen = 1,
    eDefaultlen = 2,
    eDecimals = 3
};

/// Display name of a type code; "Unknown" for codes without one.
const char* getTypeName(short type);

/// BT_AL_LEFT or BT_AL_RIGHT (a display hint).
int getTypeAlign(short type);

/// True for the text types 0, 10, 11, 12, 25, 26, 40 to 45, 50, 51, 60, 61.
bool isStringType(std::uint8_t type);

/// Byte length a field of the type needs for `charnum` characters of the
/// character set (16-bit arithmetic).
std::uint16_t lenByCharnum(std::uint8_t type, std::uint8_t charsetIndex, std::uint16_t charnum);

/// Minimum, maximum and default length and default decimals of a type
/// (decimals -1, "none", as 0xFFFFFFFF); 0 for a query above 3.  For ft_mychar
/// the lengths count characters.
unsigned int fieldValidLength(eFieldQuery query, std::uint8_t type);

namespace fieldType {

// Type families that several records test for.
inline bool isWide(std::uint8_t t)
{
    return t == ft_wstring || t == ft_wzstring || t == ft_mywvarchar || t == ft_mywvarbinary ||
           t == ft_mywchar;
}

inline bool isBlob(std::uint8_t t)
{
    return t == ft_mytext || t == ft_myblob || t == ft_mygeometry || t == ft_myjson;
}

/// Types whose value has a 1- or 2-byte length prefix (by the field length).
inline bool hasLenPrefix(std::uint8_t t)
{
    return t == ft_lstring || (t >= ft_myvarchar && t <= ft_mywvarbinary);
}

inline bool isPadChar(std::uint8_t t)
{
    return t == ft_string || t == ft_wstring || t == ft_mychar || t == ft_mywchar;
}

}  // namespace fieldType

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
