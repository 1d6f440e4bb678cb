#pragma once
// The replication position that a snapshot begin of kind 4200 returns.  The
// first 192 bytes are the reply of the server byte for byte; a GTID longer
// than the 64-byte buffer lives in a shared holder (copies share it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

constexpr std::size_t BINLOGNAME_SIZE = 119;
constexpr std::size_t GTID_SIZE = 64;

/// The wire part of binlogPos.
struct binlogPosWire
{
    std::uint64_t pos;
    char type;  ///< eReplPosType
    char filename[BINLOGNAME_SIZE];
    char gtidBuffer[GTID_SIZE];
};
static_assert(sizeof(binlogPosWire) == 192, "reply of a snapshot begin with position");
static_assert(offsetof(binlogPosWire, type) == 8 && offsetof(binlogPosWire, filename) == 9 &&
                  offsetof(binlogPosWire, gtidBuffer) == 128,
              "offsets of the position reply");

struct binlogPos : binlogPosWire
{
    std::shared_ptr<std::string> longGtid;
    const char* gtid;  ///< gtidBuffer or the shared text

    binlogPos();
    binlogPos(const binlogPos& r);
    binlogPos& operator=(const binlogPos& r);
    ~binlogPos();
    /// NULL empties the buffer and points gtid at it; a text goes into a
    /// new holder.
    void setGtid(const char* v);
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
