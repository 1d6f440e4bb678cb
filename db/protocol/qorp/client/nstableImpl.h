#pragma once
// The shared record of a table handle (inside the class library only).

#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/sharedLayout.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class bulkInsert;

constexpr std::size_t TABLE_URI_SIZE = 260;

struct nstimpl
{
    bulkInsert* bulkIns = nullptr;
    nsdatabase* nsdb = nullptr;
    int refCount = 1;
    int percentage = 0;
    unsigned short bookmarkLen = 0;
    BOOKMARK bookmark;
    char uri[TABLE_URI_SIZE] = {};
    unsigned char posblk[layout::POSBLK_SIZE] = {};
    short tableid = 0;
    char mode = 0;
    bool shared = false;
    bool isOpen = false;
    bool updateConflictCheck = false;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
