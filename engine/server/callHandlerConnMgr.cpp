// Monitor and control commands (operation 94, the command in the key
// number): lists of connections, databases, tables and server values in
// connection records, disconnection of clients and the high-availability
// switches.  Any connection may list and end its own user's connections;
// the rest needs the administrator.
#include <algorithm>
#include <cstring>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/server/callHandler.h"
#include "engine/server/connRegistry.h"
#include "engine/server/log.h"
#include "engine/server/openMode.h"
#include "engine/server/session.h"
#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;

namespace {

// The first four go back to the caller as the call's status; HA_LOCKED is the answer when the
// registry does not grant the high-availability lock.
enum : short {
    NOT_SUPPORTED = 41, BUFFER_TOO_SMALL = 22, ACCESS_DENIED = 46, HA_LOCKED = 85,
    INVALID_SERVER_ROLE = 3812,
};
enum Command : int {
    LIST = 0, DISCONNECT_ONE = 1, DISCONNECT_ALL = 2, DATABASES = 3, SYSVARS = 4, SCHEMA_TABLES = 5, TABLES = 6,
    VIEWS = 7, SLAVE_STATUS = 8, STATUSVARS = 9, SLAVE_HOSTS = 10, EXTENDEDVARS = 11, CHANNELS = 12,
    CHANNELS_ALL = 13, HA_LOCK = 14, HA_UNLOCK = 15, ROLE_MASTER = 16, ROLE_SLAVE = 17, ROLE_NONE = 18,
    TRX_BLOCK = 19, TRX_UNBLOCK = 20, FAILOVER_ON = 21, FAILOVER_OFF = 22,
};
// The role takes the values 0 to 2 and the failover switch is a separate bit, so both fit in one
// status value: master with failover on is 1 | 8 = 9.
enum : int { HA_ROLE_SLAVE = 0, HA_ROLE_MASTER = 1, HA_ROLE_NONE = 2, HA_ENABLE_FAILOVER = 8 };
// Stored in Row::upd of a value row to tell the reader where the value is: in the leading 64-bit
// field, in the name, or in the long texts fetched afterwards.
enum : std::uint32_t { VALUE_INT = 0, VALUE_TEXT = 1, VALUE_LONG_TEXT = 2 };
const char LOG_FILE_NAME[] = "qvserver-changes.000001";
const char* const SCHEMA_TABLE_NAMES[] = {"quorvella_schema", "FILE.DDF", "FIELD.DDF", "INDEX.DDF"};

/// One monitor record before it takes its wire form.
struct Row {
    // Not used when tableRow is set: the two counts below take its eight bytes in the record.
    std::int64_t conId = 0;  // or the value of a value row
    std::uint32_t id = 0;
    std::uint32_t db = 0;    // or the read count
    std::uint32_t upd = 0;   // or the value type
    std::string name;
    std::uint8_t status = 0;
    bool tableRow = false;
    std::uint32_t deletes = 0, inserts = 0;
};

// Copies in the host's byte order; memcpy keeps it valid at unaligned addresses.
void put32(unsigned char* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Cuts the name to one byte less than its field and writes no terminator itself. The record must
// be zeroed beforehand, as monitorList does, so that the name ends in a zero byte.
void putName(unsigned char* p, const std::string& name)
{
    std::memcpy(p, name.data(), std::min(name.size(), CONN_RECORD_NAME_SIZE - 1));
}

// Writes only the fields it knows, so p must point at a zeroed record of CONN_RECORD_SIZE bytes.
void encodeRow(const Row& r, unsigned char* p)
{
    if (r.tableRow) {
        put32(p, r.deletes);
        put32(p + 4, r.inserts);
    } else {
        std::memcpy(p, &r.conId, 8);
    }
    put32(p + 8, r.id);
    put32(p + 12, r.db);
    put32(p + 16, r.upd);
    putName(p + CONN_RECORD_NAME, r.name);
    p[CONN_RECORD_STATUS] = r.status;
}

/// The older 100-byte form: 16-bit counts up front, the table counts at
/// the end in full.
void encodeOldRow(const Row& r, unsigned char* p)
{
    // Both forms share the first eight bytes. For a table row with 2 deletes and 1 insert the
    // value is 0x100000002: deletes in the low half, inserts in the high half.
    std::uint64_t first = static_cast<std::uint64_t>(r.conId);
    if (r.tableRow)
        first = r.deletes | (static_cast<std::uint64_t>(r.inserts) << 32);
    std::memcpy(p, &first, 8);
    put32(p + 8, r.id);
    // The narrow fields keep only the low 16 bits: 70000 reads show up here as 4464. For table
    // rows the full count follows at offset 84.
    const std::uint16_t db = static_cast<std::uint16_t>(r.db);
    const std::int16_t upd = static_cast<std::int16_t>(r.upd);
    std::memcpy(p + 12, &db, 2);
    std::memcpy(p + 14, &upd, 2);
    putName(p + CONN_OLD_NAME, r.name);
    // Only table rows have counts that can outgrow the short fields; for other rows this tail
    // stays zero.
    if (r.tableRow) {
        put32(p + 84, r.db);
        put32(p + 88, r.upd);
        put32(p + 92, r.deletes);
        put32(p + 96, r.inserts);
    }
}

// The value travels in conId, the record's leading 64-bit field, and the name stays empty.
Row intRow(std::uint32_t index, std::int64_t value)
{
    Row r;
    r.id = index;
    r.conId = value;
    r.upd = VALUE_INT;
    return r;
}

// Also used for lists of database and table names, so those records carry VALUE_TEXT in upd and 0
// in the leading field.
Row textRow(std::uint32_t index, const std::string& text)
{
    Row r;
    r.id = index;
    r.name = text;
    r.upd = VALUE_TEXT;
    return r;
}

// Compares exactly, including case: "file.ddf" counts as an ordinary table.
bool isSchemaTable(const std::string& name)
{
    for (const char* s : SCHEMA_TABLE_NAMES)
        if (name == s)
            return true;
    return false;
}

// A key too short to hold eight bytes at this offset gives 0, which LIST takes as "no filter" and
// DISCONNECT_ONE as an id that matches no connection.
std::int64_t keyValue(const wire::Call& c, std::size_t at)
{
    std::int64_t v = 0;
    if (c.keySent >= at + 8)
        std::memcpy(&v, c.key + at, 8);
    return v;
}

// The name ends at its first zero byte, at the end of the area or at the end of what was sent,
// whichever comes first, so the caller need not terminate it.
std::string keyName(const wire::Call& c, std::size_t area)
{
    const char* p = reinterpret_cast<const char*>(c.key);
    return std::string(p, strnlen(p, std::min<std::size_t>(c.keySent, area)));
}

std::string connectionName(const ConnectionView& v)
{
    return v.user.empty() ? v.peer : v.user + "@" + v.peer;
}

}  // namespace

// The entry is shared with its other holders, while ctx is only borrowed and must outlive this
// handler's use of it.
void CallHandler::setMonitor(const ServerContext* ctx, std::shared_ptr<ConnectionEntry> self)
{
    m_ctx = ctx;
    m_self = std::move(self);
}

// Logs the refusal and hands back the status, so callers can return its result directly. It uses
// m_self unchecked: call it only after the check that the monitor is set.
short CallHandler::refused(const std::string& what)
{
    // The user name only, never what the login sent.
    logLine(LogLevel::Warning, m_self->id(), m_self->peer(),
            what + " refused to user \"" + loggable(m_self->user()) + "\": needs the administrator");
    return ACCESS_DENIED;
}

short CallHandler::monitorGate(const wire::Call& c)
{
    // Without a registry there are no rights or block to check, so each call passes.
    if (!m_ctx || !m_ctx->registry || !m_self)
        return 0;
    // Drops the hundreds of the operation number, so 119 and 219 are judged like 19.
    const unsigned base = c.op % 100;
    if (base == 96 && !m_self->admin())
        return refused("operation 96");
    // The block holds for the administrator too. Operations 20 and 21 are not in the list, so a
    // transaction begun before the block can still be ended.
    if (m_ctx->registry->transactionBlock.load()) {
        // A replica-to-be takes no new work: no transaction, no write.
        const bool writes = base == 2 || base == 3 || base == 4 || base == 40 || base == 70 || base == 71;
        if (base == 19 || writes)
            return INVALID_SERVER_ROLE;
    }
    return 0;
}

short CallHandler::monitor(const wire::Call& c, Parts& parts)
{
    if (!m_ctx || !m_ctx->registry || !m_self) {
        parts.data = parts.key = false;
        return NOT_SUPPORTED;
    }
    const int command = static_cast<unsigned char>(c.keynum);
    // keynum is signed: the command was taken from it as unsigned, so a negative one is caught
    // here by its own sign rather than by the upper limit.
    if (c.keynum < 0 || command > CONN_LAST_COMMAND) {
        parts.data = parts.key = false;
        return NOT_SUPPORTED;
    }
    // The key area a command needs: the commands that name a database or a channel have their own
    // sizes, the others use the common area of the two 64-bit ids.
    const std::size_t area = command >= SCHEMA_TABLES && command <= VIEWS ? CONN_KEY_DATABASE
                           : command == SLAVE_STATUS ? CONN_KEY_CHANNEL : CONN_KEY_AREA;
    // The key buffer must have room for the whole area, but the caller may send less of it:
    // CONN_KEY_AREA bytes are enough even where the area is larger. monitorList relies on this
    // room when it writes the record size into the key.
    if (c.keyLength < area || c.keySent < std::min<std::size_t>(area, CONN_KEY_AREA)) {
        parts.data = parts.key = false;
        return BUFFER_TOO_SMALL;
    }
    // These commands change state and reply with a status alone; the rest build records.
    if (command == DISCONNECT_ONE || command == DISCONNECT_ALL || command >= HA_LOCK) {
        parts.data = parts.key = false;
        return monitorControl(c, command);
    }
    return monitorList(c, command, parts);
}

short CallHandler::monitorControl(const wire::Call& c, int command)
{
    ConnRegistry& reg = *m_ctx->registry;
    if (command == DISCONNECT_ONE) {
        const std::int64_t id = keyValue(c, 0);
        // The range is checked before the cast. Without it, id 4294967297 would be cut to 1 and
        // end connection 1 instead of matching nothing.
        auto victim = id > 0 && id <= 0xFFFFFFFFll ? reg.find(static_cast<std::uint32_t>(id)) : nullptr;
        if (!victim)
            return 0;  // gone already
        // Ending connections of one's own user needs no rights, which is why this command is
        // handled before the general administrator check below.
        if (victim->user() != m_self->user() && !m_self->admin())
            return refused("disconnecting connection " + std::to_string(id) + " of another user");
        victim->requestEnd();
        return 0;
    }
    if (!m_self->admin())
        return refused("control command " + std::to_string(command));
    switch (command) {
    // The caller's own connection is left out, so that it can still receive the reply.
    case DISCONNECT_ALL:
        for (const auto& e : reg.all())
            if (e->id() != m_self->id())
                e->requestEnd();
        return 0;
    // The lock is taken in the name of this connection's id, and HA_UNLOCK must pass the same id.
    case HA_LOCK: return reg.haLock(m_self->id()) ? 0 : static_cast<short>(HA_LOCKED);
    case HA_UNLOCK: reg.haUnlock(m_self->id()); return 0;
    case ROLE_MASTER: reg.role.store(HA_ROLE_MASTER); return 0;
    case ROLE_SLAVE: reg.role.store(HA_ROLE_SLAVE); return 0;
    case ROLE_NONE: reg.role.store(HA_ROLE_NONE); return 0;
    // The flag lives in the shared registry: monitorGate of each connection on it reads the flag
    // before a call runs.
    case TRX_BLOCK: case TRX_UNBLOCK: reg.transactionBlock.store(command == TRX_BLOCK); return 0;
    case FAILOVER_ON: case FAILOVER_OFF: reg.failover.store(command == FAILOVER_ON); return 0;
    default: return NOT_SUPPORTED;
    }
}

// Works in three steps: the command fills rows, the rows are cut to the caller's room and encoded
// as fixed-size records, and long texts are set aside for a later call. A command with nothing to
// list still succeeds, with an empty reply.
short CallHandler::monitorList(const wire::Call& c, int command, Parts& parts)
{
    const ServerContext& ctx = *m_ctx;
    std::vector<Row> rows;
    std::vector<std::pair<std::uint16_t, std::string>> texts;  // row, long text
    switch (command) {
    case LIST: {
        // The two ids choose the level. 0 and 0 list the connections, 7 and -1 the databases of
        // connection 7, and 7 and 2 the tables of its database with index 2.
        const std::int64_t conId = keyValue(c, 0);
        const std::int64_t dbId = keyValue(c, 8);
        for (const ConnectionView& v : ctx.registry->list()) {
            if (conId == 0 && dbId == 0) {
                Row r;
                r.conId = v.id;
                r.id = v.id;
                r.db = static_cast<std::uint32_t>(v.databases.size());
                r.name = connectionName(v);
                r.status = v.state;
                rows.push_back(r);
                continue;
            }
            if (v.id != conId)
                continue;
            for (std::size_t i = 0; i < v.databases.size(); ++i) {
                if (dbId == -1) {
                    Row r;
                    r.conId = v.id;
                    // This index is what the caller sends back as the database id to list the
                    // tables.
                    r.id = static_cast<std::uint32_t>(i);
                    r.name = v.databases[i];
                    r.status = v.state;
                    rows.push_back(r);
                } else if (dbId >= 0 && static_cast<std::size_t>(dbId) == i) {
                    std::uint32_t n = 0;
                    for (const TableUse& t : v.tables) {
                        if (t.database != v.databases[i])
                            continue;
                        Row r;
                        r.tableRow = true;
                        r.deletes = t.deletes;
                        r.inserts = t.inserts;
                        // Numbers the tables within the chosen database only, since tables of
                        // other databases are skipped before this point.
                        r.id = n++;
                        r.db = t.reads;
                        r.upd = t.updates;
                        r.name = t.name;
                        // Joins the table's open mode with the state bits of its connection in one
                        // byte.
                        r.status = static_cast<std::uint8_t>(t.mode | v.state);
                        rows.push_back(r);
                    }
                }
            }
        }
        break;
    }
    case DATABASES: {
        std::uint32_t i = 0;
        for (const std::string& name : ctx.folder.databaseNames())
            rows.push_back(textRow(i++, name));
        break;
    }
    // Both commands read the same folder listing and keep opposite halves of it. The index counts
    // kept names only, so each list is numbered from 0 without gaps.
    case SCHEMA_TABLES: case TABLES: {
        std::uint32_t i = 0;
        for (const std::string& name : ctx.folder.tableNames(keyName(c, CONN_KEY_DATABASE)))
            if (isSchemaTable(name) == (command == SCHEMA_TABLES))
                rows.push_back(textRow(i++, name));
        break;
    }
    case VIEWS: case SLAVE_STATUS: case SLAVE_HOSTS: case CHANNELS: case CHANNELS_ALL:
        break;  // no views and no replication here
    case SYSVARS: {
        const bool maria = ctx.serverType == 'A';
        // The index in each row is the position a reader looks up, so rows must keep their order
        // and a value without meaning here still needs its row.
        const std::vector<Row> values = {
            textRow(0, maria ? "10.1.0" : "5.7.0"),
            textRow(1, "3.8.0"),
            textRow(2, ctx.address),
            intRow(3, ctx.port),
            textRow(4, ""),
            intRow(5, ctx.maxConnections),
            intRow(6, 0),
            intRow(7, 0),
            intRow(8, 0),
            intRow(9, ctx.lockWaitSeconds),
            intRow(10, 3),  // serializable, as the hello reply says
            intRow(11, 0),
            intRow(12, 0),
            intRow(13, 0),
            intRow(14, 0),
            intRow(15, 0),
            intRow(16, 0),
            intRow(17, 0),
            intRow(18, 0),
        };
        rows = values;
        break;
    }
    case STATUSVARS: {
        // One snapshot of the registry serves both counts, so connections and databases agree with
        // each other.
        const std::vector<ConnectionView> all = ctx.registry->list();
        // Distinct names: a database opened by three connections counts once.
        std::vector<std::string> open;
        for (const ConnectionView& v : all)
            for (const std::string& d : v.databases)
                if (std::find(open.begin(), open.end(), d) == open.end())
                    open.push_back(d);
        const int ha = ctx.registry->role.load() | (ctx.registry->failover.load() ? HA_ENABLE_FAILOVER : 0);
        rows = {intRow(0, static_cast<std::int64_t>(all.size())), intRow(1, 0), intRow(2, 0), intRow(3, 0),
                intRow(4, 0), intRow(5, 0), intRow(6, static_cast<std::int64_t>(open.size())), intRow(7, ha)};
        break;
    }
    case EXTENDEDVARS: {
        rows = {intRow(0, 0), textRow(1, LOG_FILE_NAME),
                intRow(2, static_cast<std::int64_t>(m_engine.changeCount())), textRow(3, "")};
        // Marks the row as one whose text comes separately; its name field stays empty and the
        // entry below ties the text to row 3.
        rows[3].upd = VALUE_LONG_TEXT;
        texts.emplace_back(3, std::string());  // no GTIDs here
        break;
    }
    default:
        break;
    }

    // The older form applies only to commands below SLAVE_STATUS; later ones use the newer record
    // whatever the configured format is.
    const bool old = ctx.recordFormat == CONN_RECORD_OLD_SIZE && command < SLAVE_STATUS;
    const std::size_t size = old ? CONN_RECORD_OLD_SIZE : CONN_RECORD_SIZE;
    // Only whole records are sent: a 250-byte buffer holds two of the 100-byte form. Rows beyond
    // the room are dropped and the status stays 0.
    const std::size_t room = std::min<std::size_t>(CONN_RECORD_MAX, c.dataLength / size);
    if (rows.size() > room)
        rows.resize(room);
    // Zero-filled because the encoders leave gaps and name ends untouched.
    std::vector<unsigned char> reply(rows.size() * size, 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        (old ? encodeOldRow : encodeRow)(rows[i], reply.data() + i * size);
    setReply(reply.data(), reply.size());
    // The key tells the record size the reply has.
    unsigned char* key = m_key.fill(c.key, c.keySent, c.keyLength);
    // Overwrites the first four bytes of the key the caller sent; the rest of it goes back as
    // filled.
    put32(key, static_cast<std::uint32_t>(size));
    m_key.written(c.keyLength);
    parts.key = true;

    // Long texts wait for the operation 93 that follows: the header's first
    // bytes, then each value with its row.
    m_monitorTexts.clear();
    // A text whose row was cut for lack of room must go too, or it would name a record that is not
    // in the reply. With room for two rows, the text of row 3 is dropped.
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const std::pair<std::uint16_t, std::string>& t) { return t.first >= rows.size(); }),
                texts.end());
    if (!texts.empty()) {
        // Sums the text bytes alone, without the headers in front of them.
        std::uint32_t total = 0;
        for (const auto& t : texts)
            total += static_cast<std::uint32_t>(t.second.size());
        unsigned char head[BLOB_WIRE_HEADER] = {};
        // One row of values, each naming the record it belongs to.
        const std::uint16_t count = 1;
        const std::uint16_t perRow = static_cast<std::uint16_t>(texts.size());
        std::memcpy(head, &total, 4);
        std::memcpy(head + BLOB_HEADER_ROWS, &count, 2);
        std::memcpy(head + BLOB_HEADER_FIELD_COUNT, &perRow, 2);
        m_monitorTexts.assign(reinterpret_cast<const char*>(head), sizeof head);
        for (const auto& t : texts) {
            unsigned char v[BLOB_VALUE_HEADER] = {};
            const std::uint32_t len = static_cast<std::uint32_t>(t.second.size());
            std::memcpy(v, &len, 4);
            // The row number follows the four length bytes, so the reader can match the value to
            // its record.
            std::memcpy(v + 4, &t.first, 2);
            m_monitorTexts.append(reinterpret_cast<const char*>(v), sizeof v);
            m_monitorTexts += t.second;
        }
        m_textsPending = true;
    }
    return 0;
}

// Sends the block as monitorList built it, headers included, and leaves the key alone.
short CallHandler::monitorTexts(Parts& parts)
{
    parts.key = false;
    setReply(m_monitorTexts.data(), m_monitorTexts.size());
    return 0;
}

// Runs after the call, since only successful ones count. Transactions and snapshots are tracked
// per client id, table use by the handle taken from the position block.
void CallHandler::noteUse(const wire::Call& c, short status)
{
    if (!m_self || status)
        return;
    const unsigned base = c.op % 100;
    // The id is raw bytes that may contain zeros, hence the explicit length.
    const std::string client(reinterpret_cast<const char*>(m_clientId), sizeof m_clientId);
    // Several clients can share the connection, so the state bit is cleared only when the last of
    // them is done: with two in a transaction, the first one's end leaves it set.
    auto setState = [&](std::set<std::string>& set, bool on, std::uint8_t bit) {
        if (on)
            set.insert(client);
        else
            set.erase(client);
        m_self->setState(bit, !set.empty());
    };
    switch (base) {
    case 19: setState(m_inTransaction, true, USE_IN_TRANSACTION); return;
    case 20: case 21: setState(m_inTransaction, false, USE_IN_TRANSACTION); return;
    case 88: setState(m_inSnapshot, true, USE_IN_SNAPSHOT); return;
    case 89: setState(m_inSnapshot, false, USE_IN_SNAPSHOT); return;
    default: break;
    }
    if (!m_hasPosblk)
        return;
    const bool opening = base == 0 || base == 97;
    // An open produces its position block during the call, so the handler's own copy is read;
    // other operations identify their table by the block the caller sent. Both must give the same
    // key, or later counts would miss the opened table.
    const TableKey k = tableKeyOf(opening ? m_posblk : c.posblk);
    const std::string handle(reinterpret_cast<const char*>(k.data()), k.size());
    if (opening) {
        // Going through c_str() drops everything from the first zero byte on, so padding in the
        // key does not end up in the table name.
        const std::string path(m_pathKey.c_str());
        const std::size_t slash = path.rfind('/');
        const OpenRequest r = decodeOpenKey(c.keynum);
        // The combined mode is tested first; otherwise a read-only exclusive open would be
        // recorded as merely read-only.
        const std::uint8_t bits = r.readOnly && r.exclusive ? USE_OPEN_READONLY_EXCLUSIVE
                                : r.readOnly                ? USE_OPEN_READONLY
                                : r.exclusive               ? USE_OPEN_EXCLUSIVE
                                                            : USE_OPEN_NORMAL;
        m_self->opened(handle, m_database, slash == std::string::npos ? path : path.substr(slash + 1), bits);
    } else if (base == 1) {
        m_self->closed(handle);
    } else if (base == 2) {
        m_self->counted(handle, ConnectionEntry::INSERT);
    } else if (base == 3 || base == 70) {
        m_self->counted(handle, ConnectionEntry::UPDATE);
    } else if (base == 4 || base == 71) {
        m_self->counted(handle, ConnectionEntry::DELETE);
    } else if ((base >= 5 && base <= 13) || base == 23 || base == 24 || (base >= 33 && base <= 35)) {
        m_self->counted(handle, ConnectionEntry::READ);
    }
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
