// The connection manager's commands: list commands fill the record list
// from the reply (converting the older 100-byte form), the long-text
// commands then fetch their texts through operation 93, control commands
// answer by status.
#include "db/protocol/qorp/client/connMgr.h"

#include "db/protocol/qorp/blobHeader.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/nsdatabase.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace hvn {
namespace db {

namespace quorvella {
namespace connection {

// The first eight bytes of the record carry a pointer here, not a number; it is copied out
// bytewise, the way takeLongTexts stores it.
const char* record::longText() const
{
    const char* p = nullptr;
    if (type == typeLongText)
        std::memcpy(&p, &longValue, sizeof p);
    return p;
}

// The result points into buf, into this record's name or into the shared long text, so it must not
// outlive whichever of them it came from.
const char* record::value(char* buf, std::size_t size) const
{
    switch (type)
    {
    case typeInteger:
        if (buf && size)
            std::snprintf(buf, size, "%" PRId64, longValue);
        return buf ? buf : "";
    case typeText:
        return name;
    default: {
        const char* p = longText();
        return p ? p : "";
    }
    }
}

}  // namespace connection
}  // namespace quorvella

namespace protocol {
namespace qorp {
namespace client {

namespace {

// The numbers go to the server as the key number. Their order matters too: list() looks for the
// older record form only in replies to commands below CMD_SLAVE_STATUS.
enum Command : char_qv
{
    CMD_LIST = 0, CMD_DISCONNECT_ONE = 1, CMD_DISCONNECT_ALL = 2, CMD_DATABASES = 3, CMD_SYSVARS = 4,
    CMD_SCHEMA_TABLES = 5, CMD_TABLES = 6, CMD_VIEWS = 7, CMD_SLAVE_STATUS = 8, CMD_STATUSVARS = 9,
    CMD_SLAVE_HOSTS = 10, CMD_EXTENDEDVARS = 11, CMD_CHANNELS = 12, CMD_CHANNELS_LOCKED = 13, CMD_HA_LOCK = 14,
    CMD_HA_UNLOCK = 15, CMD_ROLE_MASTER = 16, CMD_ROLE_SLAVE = 17, CMD_ROLE_NONE = 18, CMD_TRX_BLOCK = 19,
    CMD_TRX_UNBLOCK = 20, CMD_FAILOVER_ON = 21, CMD_FAILOVER_OFF = 22,
};

typedef quorvella::connection::record record;
const unsigned LIST_BYTES = layout::CONN_RECORD_SIZE * layout::CONN_RECORD_MAX;

// Names are found by position alone, here and in the tables below, so inserting or reordering
// entries shifts the meaning of every later index.
const char* const SYSVAR_NAMES[] = {
    "database_version", "quorvella_version", "address", "port", "hostcheck_username", "max_tcp_connections",
    "table_name_lowercase", "pool_threads", "tcp_server_type", "lock_wait_timeout", "transaction_isolation",
    "auth_type", "pipe_comm_sharemem_size", "max_pipe_connections", "use_piped_local", "hs_port",
    "use_handlersocket", "timestamp_always", "startup_ha",
};
const char* const STATUSVAR_NAMES[] = {
    "tcp_connections", "tcp_wait_threads", "tpool_connections", "tpool_threads", "pipe_connections",
    "pipe_wait_threads", "cur_open_databases", "ha",
};
const char* const EXTENDED_NAMES[] = {
    "MySQL_Gtid_Mode", "Binlog_File", "Binlog_Position", "Executed_Gtid_Set/Gtid_Cur_Pos",
};
// These 40 names hold indexes 0 to 39 for both server kinds; slaveStatusName continues from 40 in
// one of the next two tables.
const char* const SLAVE_COMMON[] = {
    "Slave_IO_State", "Master_Host", "Master_User", "Master_Port", "Connect_Retry", "Master_Log_File",
    "Read_Master_Log_Pos", "Relay_Log_File", "Relay_Log_Pos", "Relay_Master_Log_File", "Slave_IO_Running",
    "Slave_SQL_Running", "Replicate_Do_DB", "Replicate_Ignore_DB", "Replicate_Do_Table", "Replicate_Ignore_Table",
    "Replicate_Wild_Do_Table", "Replicate_Wild_Ignore_Table", "Last_Errno", "Last_Error", "Skip_Counter",
    "Exec_Master_Log_Pos", "Relay_Log_Space", "Until_Condition", "Until_Log_File", "Until_Log_Pos",
    "Master_SSL_Allowed", "Master_SSL_CA_File", "Master_SSL_CA_Path", "Master_SSL_Cert", "Master_SSL_Cipher",
    "Master_SSL_Key", "Seconds_Behind_Master", "Master_SSL_Verify_Server_Cert", "Last_IO_Errno", "Last_IO_Error",
    "Last_SQL_Errno", "Last_SQL_Error", "Replicate_Ignore_Server_Ids", "Master_Server_Id",
};
const char* const SLAVE_MYSQL[] = {
    "Master_UUID", "Master_Info_File", "SQL_Delay", "SQL_Remaining_Delay", "Slave_SQL_Running_State",
    "Master_Retry_Count", "Master_Bind", "Last_IO_Error_Timestamp", "Last_SQL_Error_Timestamp", "Master_SSL_Crl",
    "Master_SSL_Crlpath", "Retrieved_Gtid_Set", "Executed_Gtid_Set", "Auto_Position", "Replicate_Rewrite_DB",
    "Channel_Name",
};
const char* const SLAVE_MARIADB[] = {
    "Master_SSL_Crl", "Master_SSL_Crlpath", "Using_Gtid", "Gtid_IO_Pos", "Replicate_Do_Domain_Ids",
    "Replicate_Ignore_Domain_Ids", "Parallel_Mode", "Retried_transactions", "Max_relay_log_size",
    "Executed_log_entries", "Slave_received_heartbeats", "Slave_heartbeat_period", "Gtid_Slave_Pos",
};
const char* const SYSTEM_DATABASES[] = {"mysql", "performance_schema", "information_schema", "sys"};

// N comes from the array itself, so a longer table needs no other change; an index past its end
// gives an empty text rather than a read out of bounds.
template <std::size_t N>
const char* nameAt(const char* const (&names)[N], unsigned index)
{
    return index < N ? names[index] : "";
}

// Copied because p need not be aligned for a 32-bit read.
std::uint32_t u32At(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

// A capacity of 0 still asks for one byte, so that a NULL from malloc can only mean that memory
// ran out.
stringBuffer::stringBuffer(std::size_t cap) : ptr(static_cast<char*>(std::malloc(cap ? cap : 1))), capacity(cap)
{
    if (!ptr)
        throw std::bad_alloc();
}

stringBuffer::~stringBuffer()
{
    std::free(ptr);
}

const char* stringBuffer::append(const char* p, std::size_t n)
{
    // size never passes capacity, so the subtraction cannot wrap. With capacity 10 and size 6, a
    // text of 3 bytes fits with its zero, one of 4 is refused.
    if (n + 1 > capacity - size)
        return nullptr;
    char* at = ptr + size;
    if (n)
        std::memcpy(at, p, n);
    at[n] = 0;
    size += n + 1;
    return at;
}

connRecords::connRecords() = default;
// The records are copied with the addresses in their longValue, and the shared m_texts keeps those
// addresses valid for as long as one of the copies lives.
connRecords::connRecords(const connRecords& r) = default;
connRecords& connRecords::operator=(const connRecords& r) = default;
connRecords::~connRecords() = default;

void connRecords::clear()
{
    m_records.clear();
    m_texts.reset();
}

connRecords* connRecords::create()
{
    return new connRecords();
}

connRecords* connRecords::create(const connRecords& r)
{
    return new connRecords(r);
}

// Only for lists made by create(), since the object deletes itself; a list held by value, like the
// manager's own, must never get here.
void connRecords::release()
{
    delete this;
}

// The same object is passed twice: as the handle that carries the requests and as the one db()
// returns.
connMgr* connMgr::create(database* db)
{
    return new connMgr(db, db);
}

connMgr* connMgr::create(nsdatabase* db)
{
    return new connMgr(db, nullptr);
}

connMgr::connMgr(nsdatabase* db, database* object)
    : nstable(db), m_keyArea{0, 0}, m_db(db), m_database(object), m_plugin(), m_server()
{
    restoreKey();
    m_pdata = nullptr;
    m_buflen = m_datalen = 0;
}

connMgr::~connMgr()
{
    // A manager has no table the server could close.
    setIsOpen(false);
}

// Points the key back at the manager's own 16 zeroed bytes. It runs after each command, so ids for
// the next one must be written into m_keyArea just before that command, and none leaks into a
// later request.
void connMgr::restoreKey()
{
    m_keyArea[0] = m_keyArea[1] = 0;
    m_keybuf = m_keyArea;
    m_keybuflen = m_keylen = sizeof m_keyArea;
}

bool connMgr::connect(const char* uri)
{
    if (!m_db)
    {
        m_stat = STATUS_LMITS_MAX_TABLES;
        return false;
    }
    const bool ok = m_db->connect(uri, true);
    m_stat = m_db->stat();
    if (m_stat == 0)
    {
        setIsOpen(true);
        m_uri = uri ? uri : "";
        btrVersions vers;
        // Zeroed first, so a version that getBtrVersion leaves unfilled reads as 0.0, which
        // versionAllows refuses.
        std::memset(&vers, 0, sizeof vers);
        m_db->getBtrVersion(&vers, nullptr);
        m_plugin = vers.versions[2];
        m_server = vers.versions[1];
    }
    return ok;
}

void connMgr::disconnect()
{
    // m_uri is set only by a successful connect, so an empty one means there is nothing to end
    // here. When the disconnect fails it is kept, and the call can be repeated.
    if (m_uri.empty() || !m_db)
        return;
    m_db->disconnect("");
    m_stat = m_db->stat();
    if (m_stat == 0)
    {
        m_uri.clear();
        setIsOpen(false);
    }
}

unsigned connMgr::convertOldRecords(const void* from, unsigned len, void* to, bool tableRows)
{
    // A trailing partial record is dropped: 250 bytes give two records, and the returned length is
    // 176.
    const unsigned count = len / layout::CONN_RECORD_OLD_SIZE;
    const unsigned char* src = static_cast<const unsigned char*>(from);
    for (unsigned i = 0; i < count; ++i)
    {
        const unsigned char* s = src + i * layout::CONN_RECORD_OLD_SIZE;
        unsigned char* d = static_cast<unsigned char*>(to) + i * layout::CONN_RECORD_SIZE;
        std::memset(d, 0, layout::CONN_RECORD_SIZE);
        // The first twelve bytes, the eight-byte value and the id, lie at the same place in both
        // forms.
        std::memcpy(d, s, 12);
        std::uint16_t u;
        std::int16_t v;
        std::memcpy(&u, s + 12, 2);
        std::memcpy(&v, s + 14, 2);
        // The two 16-bit fields widen differently: the first is zero-extended, so 0xFFFF becomes
        // 65535, while the second keeps its sign, so -1 stays -1 in the 32-bit field.
        const std::uint32_t db = u;
        const std::int32_t upd = v;
        std::memcpy(d + 12, &db, 4);
        std::memcpy(d + 16, &upd, 4);
        std::memcpy(d + layout::CONN_RECORD_NAME, s + layout::CONN_OLD_NAME, layout::CONN_RECORD_NAME_SIZE);
        d[layout::CONN_RECORD_STATUS - 1] = 0;  // the name stays terminated
        // Table rows keep four counters in the last 16 bytes of the old record. They replace what
        // was just copied: read and update counts at 12 and 16, delete and insert counts over the
        // connection id at 0 and 4.
        if (tableRows)
        {
            std::memcpy(d + 12, s + 84, 4);
            std::memcpy(d + 16, s + 88, 4);
            std::memcpy(d + 0, s + 92, 4);
            std::memcpy(d + 4, s + 96, 4);
        }
    }
    return count * static_cast<unsigned>(layout::CONN_RECORD_SIZE);
}

// Sends one list command and lets the reply land directly in the record vector, sized beforehand
// for the largest list and cut afterwards to what arrived. The reference returned is to the
// manager's single list, which the next list command overwrites; copy it to keep it.
const connMgr::records& connMgr::list(int command, const void* key, unsigned keyLength, bool tableRows)
{
    m_keynum = static_cast<char_qv>(command);
    std::vector<record>& recs = m_records.m_records;
    m_records.m_texts.reset();
    recs.assign(layout::CONN_RECORD_MAX, record());
    std::memset(static_cast<void*>(recs.data()), 0, LIST_BYTES);
    m_pdata = recs.data();
    m_buflen = m_datalen = LIST_BYTES;
    setIsOpen(true);
    if (key)
    {
        // The key has a fixed length and is padded with zeros: with a keyLength of 8, "test"
        // becomes four letters and four zeros. A longer name is cut and then has no terminator.
        m_requestKey.assign(keyLength, 0);
        std::memcpy(m_requestKey.data(), key, std::min<std::size_t>(keyLength, std::strlen(static_cast<const char*>(key))));
        m_keybuf = m_requestKey.data();
        m_keybuflen = m_keylen = static_cast<keylen_qv>(keyLength);
    }
    qorp(OP_SERVER_COMMAND);
    // Bounded by the vector's size, so the resize below can only shrink it; a failed command ends
    // as an empty list.
    unsigned len = m_stat == 0 ? std::min(m_datalen, LIST_BYTES) : 0;
    // After the call the start of the key buffer tells the form of the reply: the 88-byte record
    // size there means the current one. It must be read before restoreKey clears the key.
    if (command < CMD_SLAVE_STATUS && m_stat == 0 &&
        u32At(static_cast<const unsigned char*>(m_keybuf)) != layout::CONN_RECORD_SIZE)
    {
        // The older form: converted from a copy, record i's new place
        // overlapping the old ones.
        len = 0;
        if (m_datalen >= layout::CONN_RECORD_OLD_SIZE)
        {
            std::vector<unsigned char> old(static_cast<unsigned char*>(m_pdata),
                                           static_cast<unsigned char*>(m_pdata) + std::min(m_datalen, LIST_BYTES));
            // Converted records are smaller than old ones, so a reply that fitted the vector still
            // fits after conversion.
            len = convertOldRecords(old.data(), static_cast<unsigned>(old.size()), recs.data(), tableRows);
        }
    }
    recs.resize(len / layout::CONN_RECORD_SIZE);
    m_datalen = len;
    // The pointer leads into the vector, whose memory may move or go with the next list, so it is
    // not left behind.
    m_pdata = nullptr;
    m_buflen = m_datalen = 0;
    restoreKey();
    return m_records;
}

bool connMgr::versionAllows()
{
    // 3.2 and every later version, 4.0 too.
    const bool ok = m_plugin.majorVersion > 3 || (m_plugin.majorVersion == 3 && m_plugin.minorVersion >= 2);
    if (!ok)
    {
        // The list is emptied as well, so that a refused command does not show the records of an
        // earlier one.
        m_records.clear();
        m_stat = STATUS_NOSUPPORT_OP;
    }
    return ok;
}

// Works in two passes: the first only checks, the second copies the texts and stores their
// addresses. When it returns false no record has been changed, and the caller has to deal with the
// longValue fields itself, as listWithTexts does.
bool connMgr::takeLongTexts(records& recs, const blobHeader* header)
{
    // A header with no rows passes and yields an empty text buffer; one whose current row has
    // already reached the row count is refused.
    if (!header || (header->rows && header->curRow >= header->rows))
        return false;
    const std::size_t count = std::size_t(header->rows) * header->fieldCount;
    // Every value inside the block the header's total promises, every row
    // within the list, before any address is written.
    const std::uint64_t block = std::uint64_t(header->dataSize) + count * layout::BLOB_VALUE_HEADER;
    std::uint64_t at = 0;
    const unsigned char* first = reinterpret_cast<const unsigned char*>(header->nextFieldPtr());
    if (count && !first)
        return false;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The value's header must lie inside the block before its size can be read; the sum is
        // 64-bit, so a huge size cannot wrap past the check below.
        if (at + layout::BLOB_VALUE_HEADER > block)
            return false;
        const blobField* f = reinterpret_cast<const blobField*>(first + at);
        at += layout::BLOB_VALUE_HEADER + std::uint64_t(f->size);
        // fieldNum is used as the index of the record that gets the text, hence the comparison
        // with the list's size.
        if (at > block || f->fieldNum >= recs.size())
            return false;
    }
    const blobField* f = nullptr;
    // Sized once: the addresses handed out never move.
    auto texts = std::make_shared<stringBuffer>(header->dataSize + count + 100);
    f = header->nextFieldPtr();
    for (std::size_t i = 0; i < count; ++i, f = f->next())
    {
        const char* at = texts->append(reinterpret_cast<const char*>(f->data()), f->size);
        std::memcpy(&recs.m_records[f->fieldNum].longValue, &at, sizeof at);
    }
    // From here the list owns the texts its records point to; replacing m_texts frees the earlier
    // buffer unless a copied list still holds it.
    recs.m_texts = texts;
    return true;
}

// Makes two requests in order: the list itself, then operation 93 for the texts, which are matched
// to the records already in m_records. A refused version or a failed list ends it before the
// second.
const connMgr::records& connMgr::listWithTexts(int command, const void* key, unsigned keyLength)
{
    if (!versionAllows())
        return m_records;
    list(command, key, keyLength);
    const short_qv listStat = m_stat;
    if (listStat != 0)
        return m_records;
    const blobHeader* header = nullptr;
    // The answer to this request is the address of a header, not the data, so the buffer is the
    // pointer variable itself.
    m_pdata = &header;
    m_buflen = m_datalen = sizeof header;
    qorp(OP_GET_BLOB);
    if (m_stat == 0 && !takeLongTexts(m_records, header))
    {
        // A value out of bounds: the records go without long texts.
        for (record& r : m_records.m_records)
            if (r.type == record::typeLongText)
                r.longValue = 0;
    }
    m_pdata = nullptr;
    m_buflen = m_datalen = 0;
    restoreKey();
    // The caller sees the status of the list command; that of the text request is dropped.
    m_stat = listStat;
    return m_records;
}

// Command 0 serves three lists, told apart by the key: both ids zero here, a connection id with -1
// for its databases, and a connection id with a database id for its tables.
const connMgr::records& connMgr::connections()
{
    return list(CMD_LIST);
}

const connMgr::records& connMgr::inUseDatabases(std::int64_t connid)
{
    m_keyArea[0] = connid;
    m_keyArea[1] = -1;
    return list(CMD_LIST);
}

const connMgr::records& connMgr::inUseTables(std::int64_t connid, int dbid)
{
    m_keyArea[0] = connid;
    m_keyArea[1] = dbid;
    // The flag matters only for replies in the older form, where the counters of table rows need
    // their own conversion.
    return list(CMD_LIST, nullptr, 0, true);
}

const connMgr::records& connMgr::databases()
{
    return list(CMD_DATABASES);
}

const connMgr::records& connMgr::sysvars()
{
    return list(CMD_SYSVARS);
}

const connMgr::records& connMgr::schemaTables(const char* dbname)
{
    return list(CMD_SCHEMA_TABLES, dbname ? dbname : "", layout::CONN_KEY_DATABASE);
}

const connMgr::records& connMgr::tables(const char* dbname)
{
    // On a plug-in before 3.2 no request is sent: the list comes back empty and the status is
    // STATUS_NOSUPPORT_OP.
    if (!versionAllows())
        return m_records;
    return list(CMD_TABLES, dbname ? dbname : "", layout::CONN_KEY_DATABASE);
}

const connMgr::records& connMgr::views(const char* dbname)
{
    if (!versionAllows())
        return m_records;
    return list(CMD_VIEWS, dbname ? dbname : "", layout::CONN_KEY_DATABASE);
}

const connMgr::records& connMgr::slaveStatus(const char* channel)
{
    return listWithTexts(CMD_SLAVE_STATUS, channel ? channel : "", layout::CONN_KEY_CHANNEL);
}

const connMgr::records& connMgr::statusvars()
{
    return list(CMD_STATUSVARS);
}

const connMgr::records& connMgr::slaveHosts()
{
    return listWithTexts(CMD_SLAVE_HOSTS);
}

const connMgr::records& connMgr::extendedvars()
{
    return listWithTexts(CMD_EXTENDEDVARS);
}

const connMgr::records& connMgr::channels(bool withLock)
{
    return list(withLock ? CMD_CHANNELS_LOCKED : CMD_CHANNELS);
}

// Sends no data, only the command number and whatever ids the caller has put into m_keyArea; the
// outcome is left in m_stat.
void connMgr::control(int command)
{
    m_keynum = static_cast<char_qv>(command);
    m_datalen = 0;
    qorp(OP_SERVER_COMMAND);
    restoreKey();
}

void connMgr::postDisconnectOne(std::int64_t connid)
{
    // Must be set before control(), which zeroes the key area once the request is done.
    m_keyArea[0] = connid;
    m_keyArea[1] = 0;
    control(CMD_DISCONNECT_ONE);
}

void connMgr::postDisconnectAll()
{
    control(CMD_DISCONNECT_ALL);
}

bool connMgr::haLock()
{
    control(CMD_HA_LOCK);
    return m_stat == 0;
}

void connMgr::haUnlock()
{
    control(CMD_HA_UNLOCK);
}

bool connMgr::setRole(int role)
{
    // Role values and command numbers run in different orders, so each is mapped by name: master 1
    // gives 16, slave 0 gives 17. Any other value, HA_RESTORE_ROLE included, sends CMD_ROLE_NONE.
    control(role == HA_ROLE_MASTER ? CMD_ROLE_MASTER : role == HA_ROLE_SLAVE ? CMD_ROLE_SLAVE : CMD_ROLE_NONE);
    return m_stat == 0;
}

bool connMgr::setTrxBlock(bool v)
{
    control(v ? CMD_TRX_BLOCK : CMD_TRX_UNBLOCK);
    return m_stat == 0;
}

bool connMgr::setEnableFailover(bool v)
{
    control(v ? CMD_FAILOVER_ON : CMD_FAILOVER_OFF);
    return m_stat == 0;
}

void connMgr::removeSystemDb(records& recs)
{
    std::vector<record>& v = recs.m_records;
    // Runs from the end, so an erase moves only records that were already looked at.
    for (std::size_t i = v.size(); i-- > 0;)
    {
        for (const char* name : SYSTEM_DATABASES)
        {
            // Compares whole names with case, bounded by the field: "sys" goes, "system" and "SYS"
            // stay.
            if (std::strncmp(v[i].name, name, sizeof v[i].name) == 0)
            {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                // After the erase v[i] is another record or lies past the end, so the remaining
                // names must not be tried on it.
                break;
            }
        }
    }
}

const char* connMgr::sysvarName(unsigned index)
{
    return nameAt(SYSVAR_NAMES, index);
}

const char* connMgr::statusvarName(unsigned index)
{
    return nameAt(STATUSVAR_NAMES, index);
}

const char* connMgr::extendedVarName(unsigned index)
{
    return nameAt(EXTENDED_NAMES, index);
}

// Depends on the server type read at the last connect. Index 42 is 2 past the common names:
// "Using_Gtid" on MariaDB, "SQL_Delay" otherwise.
const char* connMgr::slaveStatusName(unsigned index) const
{
    const unsigned common = sizeof SLAVE_COMMON / sizeof SLAVE_COMMON[0];
    if (index < common)
        return SLAVE_COMMON[index];
    return m_server.type == MYSQL_TYPE_MARIA ? nameAt(SLAVE_MARIADB, index - common)
                                             : nameAt(SLAVE_MYSQL, index - common);
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
