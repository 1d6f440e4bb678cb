#pragma once
// The bookmark of a record: position data of at most 112 bytes, of which a
// table handle uses its bookmark length.

#include <cstddef>

constexpr std::size_t BOOKMARK_SIZE = 112;

struct BOOKMARK
{
    unsigned char val[BOOKMARK_SIZE] = {};
    bool empty = true;

    /// True when made and when the position request failed.
    bool isEmpty() const { return empty; }
};
static_assert(sizeof(BOOKMARK) == BOOKMARK_SIZE + 1, "112 position bytes and the empty flag");

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
typedef ::BOOKMARK bookmark_qv;
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
