// Snapshots on the server (operations 88 and 89): the snapshot covers every
// table of the connection's current database, read by the client from a
// consistent copy until it ends the snapshot or the connection closes.
#include <cstring>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/server/callHandler.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;

namespace {

enum : short { NOT_SUPPORTED = 41, BUFFER_TOO_SMALL = 22, NO_DATABASE = 172 };
enum : unsigned short {
    NOGAP_SHARE = 0, GAP_SHARE = 2000, CONSISTENT_READ = 4000, CONSISTENT_READ_WITH_POSITION = 4200,
};
/// Replication position kind: a file name and a position in it.
const unsigned char POSITION_IN_FILE = 2;
/// The one log file name the server reports; the position counts committed
/// changes across the server's life.
const char LOG_FILE_NAME[] = "qvserver-changes.000001";
static_assert(sizeof LOG_FILE_NAME <= BINLOG_POS_FILENAME_SIZE, "file name fits the reply");

}  // namespace

short CallHandler::beginSnapshot(const wire::Call& c, Parts& parts)
{
    parts.key = false;
    parts.data = false;
    const unsigned short kind = static_cast<unsigned short>(c.op - 88);
    if (kind != NOGAP_SHARE && kind != GAP_SHARE && kind != CONSISTENT_READ && kind != CONSISTENT_READ_WITH_POSITION)
        return NOT_SUPPORTED;
    const bool withPosition = kind == CONSISTENT_READ_WITH_POSITION;
    if (withPosition && (!(c.flags & QORP_CALL_DATALEN) || c.dataLength < BINLOG_POS_SIZE))
        return BUFFER_TOO_SMALL;
    // A snapshot of no database would read current data: the client names
    // its database with a table request first.
    if (m_database.empty())
        return NO_DATABASE;
    std::vector<std::string> files;
    std::string database = m_database;
    for (const std::string& name : m_folder.tableNames(m_database)) {
        std::string path;
        if (m_folder.tablePath(name, database, path) == 0)
            files.push_back(path);
    }
    std::uint64_t position = 0;
    if (short st = m_engine.beginSnapshot(m_session, m_clientId, files, position))
        return st;
    if (withPosition) {
        unsigned char reply[BINLOG_POS_SIZE] = {};
        for (int i = 0; i < 8; ++i)
            reply[i] = static_cast<unsigned char>(position >> (8 * i));
        reply[BINLOG_POS_TYPE] = POSITION_IN_FILE;
        std::memcpy(reply + BINLOG_POS_FILENAME, LOG_FILE_NAME, sizeof LOG_FILE_NAME);
        setReply(reply, sizeof reply);
        parts.data = true;
    }
    return 0;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
