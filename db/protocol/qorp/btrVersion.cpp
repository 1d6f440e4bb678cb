/*
 * Answers questions about a module from its version numbers and its type letter: which time
 * storage forms the server uses and what the module is called. Both time format tests rest on
 * isLegacyTimeForm, so they cannot both hold for one version. The naming methods choose their text
 * by the type letter alone.
 */
#include "db/protocol/qorp/btrVersion.h"

#include "db/protocol/qorp/timeFormat.h"

#include <cstdio>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

bool btrVersion::isMariaDB() const
{
    return type == MYSQL_TYPE_MARIA;
}

// The minor number counts only for major version 5: 5.5 fails, 5.6 passes, and 10.0 passes
// although its minor number is 0.
bool btrVersion::isSupportMultiTimeStamp() const
{
    // MySQL and MariaDB from 5.6 on, the later major versions included.
    return majorVersion > 5 || (majorVersion == 5 && minorVersion > 5);
}

bool btrVersion::isMysql56TimeFormat() const
{
    // Not the opposite of isFullLegacyTimeFormat: a MariaDB server that either rule claims fails
    // both tests.
    return !isLegacyTimeForm(isMariaDB(), majorVersion, minorVersion, 0) &&
           !isMariaTimeForm(isMariaDB(), majorVersion, minorVersion);
}

bool btrVersion::isFullLegacyTimeFormat() const
{
    // MariaDB keeps the old forms only for values without fraction digits.
    return !isMariaDB() && isLegacyTimeForm(false, majorVersion, minorVersion, 0);
}

const char* btrVersion::moduleTypeString() const
{
    switch (type)
    {
    case '3':
    case '9': return "Windows 32Bit Workstation MicroKernel";
    case 'D': return "DOS Workstation MicroKernel";
    case 'F': return "FileSharing WorkStation MicroKernel";
    case 'L': return "Linux Server MicroKernel";
    case 'N': return "Requester";
    case 'O': return "OS/2 WorkStation MicroKernel";
    case 'S': return "Netware Server MicroKernel";
    case 'T': return "Windows Server MicroKernel";
    case 'W': return "Windows Workstation MicroKernel";
    }
    return "Unknown Type";
}

const char* btrVersion::moduleVersionShortString(char* buf) const
{
    const char* format = nullptr;
    switch (type)
    {
    case '3':
    case '9': format = "W3Local %u.%u"; break;
    case 'D': format = "DosLocal %u.%u"; break;
    case 'L': format = "Lerver %u.%u"; break;
    case 'N': format = "Reqster %u.%u"; break;
    // The longest form: "OS/2Local 65535.65535" has 21 characters and a terminator.
    case 'O': format = "OS/2Local %u.%u"; break;
    case 'S': format = "NServer %u.%u"; break;
    case 'T': format = "Server %u.%u"; break;
    case 'W': format = "W1Local %u.%u"; break;
    // 'F' has a long name in moduleTypeString but no short one, so it ends here, as do 'A' and
    // 'M'.
    default: return "Unknown Type";
    }
    // 22 bytes hold the longest form with two 5-digit numbers.
    std::snprintf(buf, 22, format, (unsigned)majorVersion, (unsigned)minorVersion);
    return buf;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
