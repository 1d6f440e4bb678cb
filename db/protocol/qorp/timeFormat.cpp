#include "db/protocol/qorp/timeFormat.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// MariaDB 5.x and 10.0 (10.1 stores the 5.6 forms).
bool isOldMaria(int major, int minor)
{
    return major ? major == 5 || (major == 10 && minor == 0) : minor == 5 || minor == 0;
}

}  // namespace

bool isLegacyTimeForm(bool mariadb, int major, int minor, int decimals)
{
    if (!mariadb)
        return major ? major < 5 || (major == 5 && minor < 6) : minor < 6;
    return decimals == 0 && isOldMaria(major, minor);
}

bool isMariaTimeForm(bool mariadb, int major, int minor)
{
    if (!mariadb)
        return false;
    return major ? isOldMaria(major, minor) : minor == 0;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
