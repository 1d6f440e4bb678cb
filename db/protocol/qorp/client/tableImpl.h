#pragma once
// The implementation record of `table` (inside the class library only).

#include "db/protocol/qorp/client/table.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

/// The key buffer the handle's key pointer names.
constexpr unsigned short TABLE_KEYBUF_SIZE = 1023;
/// Key numbers a definition may give (keydef::keyNumber is 8 bits).
constexpr unsigned int KEY_MAP_SIZE = 256;
constexpr unsigned char NO_KEYDEF = 0xFF;

enum tableFlag : std::uint8_t
{
    TF_COUNTING = 1,    ///< a record count is running
    TF_SMART_COPY = 2,  ///< the smart-update copy is valid
    TF_PACKED = 4,      ///< the image in the data buffer is packed
    TF_COUNTED = 8,     ///< this table counts in the definition's use count
};

struct filterRows;

struct tbimpl
{
    explicit tbimpl(table& tb) : fds(tb) {}

    std::mutex bookmarkLock;  // guards the three bookmark members
    unsigned char* bookmarks = nullptr;
    unsigned int bookmarkCapacity = 0;
    unsigned int bookmarkCount = 0;

    class fields fds;
    std::shared_ptr<filter> currentFilter;
    multiRecordAlocator* mra = nullptr;
    std::shared_ptr<filterRows> rows;  // the decoder of the last reply

    unsigned char* data = nullptr;  // C heap: nstable::reallocData may move it
    unsigned int dataLen = 0;
    std::vector<unsigned char> smartCopy;
    void* attachedSave = nullptr;
    bool attached = false;
    void* optionalData = nullptr;
    recordCountFn onRecordCount = nullptr;
    dbdef* store = nullptr;

    unsigned char keybuf[TABLE_KEYBUF_SIZE] = {};
    unsigned char keyMap[KEY_MAP_SIZE];
    std::uint8_t flags = 0;

    bool flag(std::uint8_t f) const { return (flags & f) != 0; }
    void setFlag(std::uint8_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
