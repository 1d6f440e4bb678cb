#pragma once
// The shared record of a database handle (inside the class library only).

#include "db/protocol/qorp/client/nsdatabase.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

constexpr std::size_t MAX_URI_SIZE = 260;  // a URI of at most 259 characters and its zero

// Client identifier: bytes 0 to 11 belong to the call library (4-5 the
// server's isolation level, 6-7 its lock-wait timeout), 12-13 "GX", 14-15
// the engine slot index plus one.
constexpr std::size_t CID_ISOLATION = 4;
constexpr std::size_t CID_LOCK_WAIT_TIMEOUT = 6;
constexpr std::size_t CID_MARK = 12;
constexpr std::size_t CID_SLOT = 14;
constexpr std::size_t CID_CONNECTION_BYTES = 4;  // shared by handles of one connection

struct nsdbimpl
{
    int refCount = 1;
    int trnCount = 0;
    unsigned short cidSlot = 0;  // engine slot index + 1
    short snapShotCount = 0;
    nstable* tables[nsdatabase::maxtables] = {};
    unsigned char cid[layout::CLIENT_ID_SIZE] = {};
    char uri[MAX_URI_SIZE] = {};
    short tableCount = 0;
    short lockWaitCount = 10;
    short lockWaitTime = 100;
    unsigned short slotNumber = 0;  // second copy: the destructor frees the slot by it
    bool uriMode = false;
    bool useLongFilename = false;
    bool localSharing = false;
    bool ignoreTestPtr = false;
    bool isReconnected = false;
    bool associate = false;
    bool destroying = false;  // table handles released during destruction must not delete again
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
