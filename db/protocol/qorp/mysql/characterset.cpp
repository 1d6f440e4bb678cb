/*
 * Answers lookups between character-set index, name, code page and character size from one
 * constant table. The row number is the index, so forward lookups are a bounds check and an array
 * read, while reverse lookups scan the rows in order and return the first match. Row 0 takes part
 * only in charsize.
 */
#include "db/protocol/qorp/mysql/characterset.h"

#include <cstdint>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace mysql {

namespace {

#pragma pack(push, 1)
// Two bytes, twelve, one and one make the 16 checked below; a name has room for 11 characters and
// its terminator.
struct charinfo
{
    std::uint16_t codePage;
    char name[12];
    std::uint8_t maxBytes;
    std::uint8_t unused;
};
#pragma pack(pop)
static_assert(sizeof(charinfo) == 16, "character-set row");

// Rows must stay in index order, since the CHARSET_ constants are positions here: CHARSET_UTF8 is
// 22, the utf8 row.
const charinfo CHARSETS[MAX_CHAR_INFO] = {
    {1252, "acp", 1, 0},       {1252, "latin1", 1, 0},   {950, "big5", 2, 0},
    {850, "dec8", 1, 0},       {850, "cp850", 1, 0},     {0, "hp8", 1, 0},
    {20866, "koi8r", 1, 0},    {28592, "latin2", 1, 0},  {20107, "swe7", 1, 0},
    {1252, "ascii", 1, 0},     {50220, "ujis", 3, 0},    {932, "sjis", 2, 0},
    {1255, "hebrew", 1, 0},    {0, "tis620", 1, 0},      {949, "euckr", 2, 0},
    {20866, "koi8u", 1, 0},    {936, "gb2312", 2, 0},    {1253, "greek", 1, 0},
    {1250, "cp1250", 1, 0},    {0, "gbk", 2, 0},         {0, "latin5", 1, 0},
    {0, "armscii8", 1, 0},     {65001, "utf8", 3, 0},    {1200, "ucs2", 2, 0},
    {866, "cp866", 1, 0},      {0, "keybcs2", 1, 0},     {0, "macce", 1, 0},
    {0, "macroman", 1, 0},     {852, "cp852", 1, 0},     {0, "latin7", 1, 0},
    {65001, "utf8mb4", 4, 0},  {1251, "cp1251", 1, 0},   {1201, "utf16", 4, 0},
    {1200, "utf16le", 4, 0},   {1256, "cp1256", 1, 0},   {1257, "cp1257", 1, 0},
    {12000, "utf32", 4, 0},    {0, "binary", 1, 0},      {932, "cp932", 2, 0},
    {0, "geostd8", 1, 0},      {51932, "eucjpms", 3, 0},
};

const unsigned int NOT_FOUND = 0xFFFFFFFF;

bool isMysqlIndex(int index) { return index >= 1 && index < MAX_CHAR_INFO; }

}  // namespace

unsigned int charsize(int index)
{
    // Index 0 is accepted here, unlike in the name and code page lookups.
    return index >= 0 && index < MAX_CHAR_INFO ? CHARSETS[index].maxBytes : 1;
}

const char* charsetName(int index)
{
    return isMysqlIndex(index) ? CHARSETS[index].name : "";
}

unsigned int charsetIndex(const char* name)
{
    if (!name)
        return NOT_FOUND;
    // Starts at 1, so "acp" is not found. The comparison is exact, so "UTF8" does not match
    // "utf8".
    for (int i = 1; i < MAX_CHAR_INFO; ++i)
        if (std::strcmp(CHARSETS[i].name, name) == 0)
            return i;
    return NOT_FOUND;
}

// Code page 932 needs its own test because the sjis row, 11, comes before cp932 and would win the
// scan.
unsigned int charsetIndex(unsigned short codePage)
{
    // Code page 932 is Microsoft's Shift-JIS, MySQL's cp932 rather than sjis.
    if (codePage == 932)
        return CHARSET_CP932;
    // Several rows can share a code page and the lowest index wins: 1252 gives 1, latin1, and not
    // 9, ascii.
    for (int i = 1; i < MAX_CHAR_INFO; ++i)
        if (CHARSETS[i].codePage == codePage)
            return i;
    return NOT_FOUND;
}

// A result of 0 is ambiguous: the index may be out of range, or its set may have no code page, as
// with binary.
unsigned int codePage(unsigned short index)
{
    return isMysqlIndex(index) ? CHARSETS[index].codePage : 0;
}

}  // namespace mysql
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
