// Requests of tables made from a definition: the long values of the current
// record (operation 93) and the definition image of a table (operation 98).
#include "engine/core/definition.h"
#include "engine/core/engineImpl.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

short Engine::Impl::opLongValues(Request& r, Handle& h)
{
    const std::shared_ptr<const TableDefinition> def = h.att->meta.spec.definition;
    if (!def)
        return status::NOT_SUPPORTED;
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    short st;
    if ((st = enter(*h.client, *h.att)) != status::SUCCESS)
        return st;
    std::string data, dup;
    if ((st = readRecord(h, h.rowid, data, dup)) != status::SUCCESS)
        return st == status::NOT_FOUND ? status::NO_CURRENT : st;
    const std::string reply = longValueReply(*def, data);
    return r.reply(reply.data(), reply.size()) ? status::SUCCESS : status::BUFFER_TOO_SMALL;
}

short Engine::Impl::opDefinition(Request& r)
{
    // Read from the file itself: the image is written once, at creation.
    if (r.keynum != 0)
        return status::NOT_SUPPORTED;  // CREATE texts: there is no SQL behind the tables
    const std::string path = r.keyText();
    if (path.empty())
        return status::FILE_NOT_FOUND;
    sqlite3* db = nullptr;
    short st = status::FILE_NOT_FOUND;
    if (sqlite3_open_v2(fileUri(path, true).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        Stmt s;
        if (s.prepare(db, "SELECT v FROM meta WHERE k='tabledef'") != SQLITE_OK) {
            st = status::IO_ERROR;
        } else {
            const int rc = s.step();
            if (rc == SQLITE_ROW) {
                const std::string image = s.stringAt(0);
                st = r.reply(image.data(), image.size()) ? status::SUCCESS : status::BUFFER_TOO_SMALL;
            } else {
                st = rc == SQLITE_DONE ? status::NOT_SUPPORTED : statusFromSqlite(rc);
            }
        }
    }
    sqlite3_close_v2(db);
    return st;
}

}  // namespace engine
}  // namespace hvn
