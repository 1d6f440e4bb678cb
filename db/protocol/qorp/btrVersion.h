#pragma once
// Version records of the version operation (26): the client, the server or
// local engine, and the server plug-in, each 5 bytes on the wire.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

constexpr char MYSQL_TYPE_MARIA = 'A';  // 65
constexpr char MYSQL_TYPE_MYSQL = 'M';  // 77

#pragma pack(push, 1)
/// One module version; the wire form of a version reply entry.
struct btrVersion
{
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    char type;  ///< module type letter; 'A' MariaDB, 'M' MySQL on the server

    bool isMariaDB() const;
    /// The server stores fractional seconds in datetime and timestamp.
    bool isSupportMultiTimeStamp() const;
    bool isSupportDateTimeTimeStamp() const { return isSupportMultiTimeStamp(); }
    /// The server stores every time value in the MySQL 5.6 forms.
    bool isMysql56TimeFormat() const;
    /// The server stores every time value in the pre-5.6 forms (MySQL before
    /// 5.6).  Judged by the rule of timeFormat.h, as table definitions are.
    bool isFullLegacyTimeFormat() const;

    /// A static text naming the module type.
    const char* moduleTypeString() const;
    /// Formats the short name and version into buf (at least 22 bytes) and
    /// returns buf; "Unknown Type" without touching buf for other types.
    const char* moduleVersionShortString(char* buf) const;
};

/// The reply of the version operation: 0 client, 1 server or engine,
/// 2 server plug-in, 3 unused.
struct btrVersions
{
    btrVersion versions[4];

    btrVersion* version(int i) { return &versions[i]; }
    const btrVersion* version(int i) const { return &versions[i]; }
};
#pragma pack(pop)

static_assert(sizeof(btrVersion) == 5, "btrVersion is a 5-byte wire record");
static_assert(sizeof(btrVersions) == 20, "btrVersions is a 20-byte wire record");

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
