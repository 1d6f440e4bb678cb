#pragma once
// The open request of a client: its key number read as bits of
// (uint8_t)(-keynum).  The low four bits are the sharing mode the core
// knows; the high ones ask the server for more in the open reply.  Also the
// default record image a definition gives.

#include <cstdint>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
struct tabledef;
}
}  // namespace protocol
}  // namespace db

namespace engine {
namespace server {

enum : std::uint8_t {
    OPEN_BIT_READONLY = 2,
    OPEN_BIT_EXCLUSIVE = 4,
    OPEN_BIT_MYSQL_NULL = 16,
    OPEN_BIT_DEFINITION = 32,
    OPEN_BIT_DEFAULT_IMAGE = 64,
    OPEN_BIT_BINARY_TEXT_DEFAULTS = 128,
};

struct OpenRequest {
    std::uint8_t bits = 0;
    bool readOnly = false;
    bool exclusive = false;
    bool mysqlNull = false;
    bool sendDefinition = false;
    bool sendDefaultImage = false;
    bool binaryTextDefaults = false;
    /// The mode for the core: the low four bits, negated.
    signed char coreMode = 0;
};

OpenRequest decodeOpenKey(signed char keynum);

/// A record image of the definition's record length holding every field's
/// default; nullable fields whose default is null get their null bit.
/// Binary fields take their default text only with `binaryTextDefaults`,
/// else they stay empty.
std::string defaultRecordImage(const db::protocol::qorp::tabledef& def, bool binaryTextDefaults);

}  // namespace server
}  // namespace engine
}  // namespace hvn
