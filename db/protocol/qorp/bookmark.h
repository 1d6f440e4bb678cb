#pragma once
// BOOKMARK: the position of a record in a table file, as the engine gives it
// (the first bookmark-length bytes of `val` are used), and whether it is
// empty.  113 bytes, packed: 112 position bytes, then the empty flag.  Shared
// by the table handle, the typed table and the PHP layer.

#include <cstring>

#pragma pack(push, 1)
struct BOOKMARK
{
    static const unsigned int SIZE = 112;

    unsigned char val[SIZE];
    bool empty;

    BOOKMARK() : empty(true) { std::memset(val, 0, sizeof(val)); }

    bool isEmpty() const { return empty; }
};
#pragma pack(pop)
static_assert(sizeof(BOOKMARK) == 113, "BOOKMARK is 112 bytes and a flag");
