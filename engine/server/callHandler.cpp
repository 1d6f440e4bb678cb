#include "engine/server/callHandler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/core/fileSpec.h"
#include "engine/server/openMode.h"
#include "engine/wire/netStatus.h"
#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;
namespace fs = std::filesystem;

namespace {

enum : short {
    NOT_SUPPORTED = 41, BUFFER_TOO_SMALL = 22, RECORD_LOCKED = 84, FILE_LOCKED = 85,
    NO_TABLE_NAME = 176,
};
enum : signed char { DROP = -128, CREATE_DATABASE = -125, RENAME = -127, SWAP = -126, SQL_TEXT = 4 };
const char* const SCHEMA_TABLE = "quorvella_schema";
const unsigned LOCK_RETRY_MS = 20;
/// Working bytes a connection keeps between calls; a larger reply's are
/// given back once it is built.
const std::size_t KEEP_BUFFER = 1u << 20;
/// Room for the image of the longest key a table may have.
const std::size_t MAX_KEY = MAX_KEY_LENGTH;

/// Version entries the server reports (client, database server, server
/// plug-in 3.8): 5 bytes each, major and minor 16-bit, a type letter.  The
/// database server answers as a MySQL 5.7 ('M') or a MariaDB 10.1 ('A'),
/// whose time formats the client then uses.
const unsigned char VERSIONS_MYSQL[15] = {3, 0, 8, 0, 'N', 5, 0, 7, 0, 'M', 3, 0, 8, 0, 'L'};
const unsigned char VERSIONS_MARIADB[15] = {3, 0, 8, 0, 'N', 10, 0, 1, 0, 'A', 3, 0, 8, 0, 'L'};

/// Lock biases that ask not to wait (single and multiple no-wait, no-wait
/// write, shared row lock).
bool noWait(unsigned short op)
{
    const unsigned bias = op / 100;
    return bias == 2 || bias == 4 || bias == 5 || bias == 52;
}

/// Reads whose data buffer is only room for a record: a caller with a
/// data-buffer callback is offered the largest reply.
bool replyMayGrow(unsigned base)
{
    return (base >= 5 && base <= 13) || base == 23 || base == 24 || (base >= 33 && base <= 35) ||
           (isExtendedRead(base) && base != 74);
}

std::string dataText(const wire::Call& c)
{
    const char* p = reinterpret_cast<const char*>(c.data);
    return std::string(p, strnlen(p, c.dataSent));
}

}  // namespace

std::string CallHandler::keyText(const wire::Call& c)
{
    const char* p = reinterpret_cast<const char*>(c.key);
    return std::string(p, strnlen(p, c.keySent));
}

CallHandler::CallHandler(Engine& engine, SessionId session, const DataFolder& folder, unsigned lockWaitSeconds,
                         char serverType, const std::atomic<bool>* stopping, const std::string& user)
    : m_engine(engine), m_session(session), m_folder(folder), m_lockWaitMs(lockWaitSeconds * 1000),
      m_serverType(serverType), m_stopping(stopping), m_user(user)
{
    std::memset(m_posblk, 0, sizeof m_posblk);
    std::memset(m_clientId, 0, sizeof m_clientId);
}

CallHandler::Step CallHandler::stepOf(const wire::Call& c, bool mayGrow) const
{
    Step s;
    s.op = c.op;
    s.keynum = c.keynum;
    s.datalen = (c.flags & QORP_CALL_DATALEN) != 0;
    s.data = c.data;
    s.dataSent = c.dataSent;
    s.capacity = c.dataLength;
    if (mayGrow && (c.flags & QORP_CALL_DATA_GROWS) && replyMayGrow(c.op % 100)) {
        // Extended replies stay within their own limit.
        const std::size_t to = isExtendedRead(c.op % 100) ? std::max<std::size_t>(c.dataLength, EXTENDED_MAX_SIZE)
                                                         : QORP_MAX_DATA;
        s.grown = s.capacity < to;
        s.capacity = to;
    }
    s.key = c.key;
    s.keySent = c.keySent;
    s.keyLength = c.keyLength;
    return s;
}

short CallHandler::mappedStep(const wire::Call& c, const std::string& name, Step& s)
{
    // A URI naming another user than the connection's login would act with
    // the rights of the login: refused, never silently taken.
    wire::QorpUri uri;
    if (wire::parseQorpUri(name, uri, QORP_DEFAULT_PORT) && !uri.user.empty() && uri.user != m_user)
        return wire::netStatus::STATUS_AUTH_DENIED;
    std::string path;
    if (short st = m_folder.tablePath(name, m_database, path))
        return st;
    if (path.size() >= 0xFFFF)
        return NO_TABLE_NAME;
    m_pathKey = path;
    m_pathKey.push_back('\0');
    s = stepOf(c, false);
    s.key = reinterpret_cast<const unsigned char*>(m_pathKey.data());
    s.keySent = s.keyLength = m_pathKey.size();
    return 0;
}

short CallHandler::runOnce(const Step& s)
{
    const std::size_t room = s.capacity ? s.capacity : 1;
    unsigned char* data = m_data.fill(s.data, s.dataSent, room);
    unsigned char* key = m_key.fill(s.key, s.keySent, s.keyLength ? s.keyLength : 1);
    m_capacity = s.capacity;
    m_sent = s.dataSent;
    m_datalen = static_cast<unsigned int>(s.capacity);
    bool replied = false;
    const short st = m_engine.call(m_session, s.op, m_hasPosblk ? m_posblk : nullptr, s.datalen ? data : nullptr,
                                   s.datalen ? &m_datalen : nullptr, s.keyLength ? key : nullptr,
                                   static_cast<unsigned short>(s.keyLength), static_cast<char>(s.keynum),
                                   m_clientId, &replied);
    m_replied = replied && s.datalen;
    if (m_datalen > m_capacity)
        m_datalen = static_cast<unsigned int>(m_capacity);
    m_key.written(s.keyLength);
    // Room the server added for a growing reply is written only through a
    // reply length; the caller's own room may have been written in place.
    m_data.written(m_replied ? m_datalen : (s.grown ? s.dataSent : room));
    return st;
}

void CallHandler::setReply(const void* p, std::size_t n)
{
    unsigned char* b = m_data.fill(nullptr, 0, n ? n : 1);
    if (n)
        std::memcpy(b, p, n);
    m_data.written(n);
    m_capacity = n;
    m_datalen = static_cast<unsigned int>(n);
    m_replied = true;
}

short CallHandler::run(const Step& s)
{
    // A locked record or file is tried again when its lock is released, up
    // to the lock-wait timeout; only this connection waits.
    unsigned char before[sizeof m_posblk];
    std::memcpy(before, m_posblk, sizeof before);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_lockWaitMs);
    bool waited = false;
    for (;;) {
        short st = runOnce(s);
        if ((st != RECORD_LOCKED && st != FILE_LOCKED) || noWait(s.op) ||
            std::chrono::steady_clock::now() >= deadline || (m_stopping && m_stopping->load())) {
            if (waited)
                m_engine.endWait(m_session);
            return st;
        }
        waited = true;
        const int woken = m_engine.awaitRelease(m_session, deadline);
        if (woken < 0) {
            m_engine.endWait(m_session);
            return st;
        }
        std::memcpy(m_posblk, before, sizeof before);
        if (woken > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(LOCK_RETRY_MS));
    }
}

short CallHandler::serve(const wire::Call& c, wire::Bytes& out)
{
    std::memcpy(m_clientId, c.clientId, sizeof m_clientId);
    m_replied = false;
    m_sent = 0;
    m_hasPosblk = (c.flags & QORP_CALL_POSBLK) != 0;
    std::memset(m_posblk, 0, sizeof m_posblk);
    if (m_hasPosblk)
        std::memcpy(m_posblk, c.posblk, QORP_POSBLK_WIRE);

    Parts parts;
    m_replyFlags = 0;
    short status = monitorGate(c);
    if (!status)
        status = heldCheck(c);
    const bool textsPending = m_textsPending;
    m_textsPending = false;
    if (status)
        parts.data = parts.key = false;
    else switch (c.op % 100) {
    case 0: status = open(c, parts); break;
    case 2: case 3: case 4: status = write(c); break;
    case 40: status = writeMany(c); break;
    case 14: status = c.keynum == SQL_TEXT ? createFromSql(c, parts) : create(c, parts); break;
    case 15: status = c.keynum == -1 ? statementOfSent(c, parts) : plain(c); break;
    case 18: status = directory(c, parts); break;
    case 26: status = version(c, parts); break;
    case 70: case 71: status = byKey(c, parts); break;
    case 78: parts.data = parts.key = false; status = NOT_SUPPORTED; break;
    case 97: status = reopen(c, parts); break;
    case 80: status = timestampMode(c, parts); break;
    case 88: status = beginSnapshot(c, parts); break;
    case 89:
        parts.data = parts.key = false;
        status = c.op == 89 ? m_engine.endSnapshot(m_session, m_clientId) : static_cast<short>(NOT_SUPPORTED);
        break;
    case 42: status = continuous(c, parts); break;
    case 90: status = buildSchema(c, parts); break;
    case 93: status = textsPending ? monitorTexts(parts) : longValues(c, parts); break;
    case 94: status = monitor(c, parts); break;
    case 96: status = reloadLogins(c, parts); break;
    case 98: status = c.keynum == -1 || c.keynum == -2 ? statementOfTable(c, parts) : mappedKey(c, parts); break;
    default: status = plain(c); break;
    }

    noteUse(c, status);
    if (c.op % 100 == 1 && status == 0 && m_hasPosblk)
        m_tables.erase(tableKeyOf(c.posblk));

    wire::Reply r;
    r.status = status;
    r.flags = m_replyFlags;
    r.clientId = m_clientId;
    if (m_hasPosblk) {
        r.flags |= QORP_REPLY_POSBLK;
        r.posblk = m_posblk;
    }
    // Only the bytes the engine wrote go back (its reply length), or the
    // caller's own bytes it may have changed in place; never the room.
    if (parts.data && (c.flags & QORP_CALL_DATALEN) && (m_replied || m_sent)) {
        r.flags |= QORP_REPLY_DATALEN;
        r.dataLength = static_cast<std::uint32_t>(m_replied ? m_datalen : m_sent);
        r.data = m_data.data();
    }
    if (parts.key && c.keyLength) {
        r.key = m_key.data();
        r.keySent = c.keyLength;
    }
    wire::encodeReply(out, r);
    m_data.trim(KEEP_BUFFER);
    return status;
}

short CallHandler::plain(const wire::Call& c)
{
    const bool extended = isExtendedRead(c.op % 100);
    if (extended) {
        // The engine reads the request in place: it may not reach past what
        // came, into the bytes of an earlier call.
        std::uint32_t word = 0;
        if (c.dataSent >= sizeof word)
            std::memcpy(&word, c.data, sizeof word);
        if (c.dataSent < sizeof word || (word & EXTENDED_LENGTH_MASK) > c.dataSent)
            return BUFFER_TOO_SMALL;
    }
    short st = run(stepOf(c, true));
    // Extended reads move the position also when they end without a full reply.
    if (st == 0 || (extended && (st == 9 || st == 60 || st == 64)))
        afterSuccess(c.op, c.keynum);
    if ((c.flags & QORP_CALL_LONG_VALUES) && replyMayGrow(c.op % 100))
        st = withLongValues(st);
    return st;
}

short CallHandler::open(const wire::Call& c, Parts& parts)
{
    // The key the caller gave is its URI; the core's is a path, which never
    // goes back.
    parts.key = false;
    Step s;
    if (short st = mappedStep(c, keyText(c), s)) {
        parts.data = false;
        return st;
    }
    const OpenRequest request = decodeOpenKey(c.keynum);
    s.keynum = request.coreMode;
    short st = run(s);
    if (st == 0) {
        clearPosition();
        OpenTable& table = m_tables[tableKeyOf(m_posblk)];
        table = OpenTable();
        table.def = mappedDefinition();
        table.path = m_pathKey.c_str();
        std::string reply;
        if (m_capacity >= QORP_OPEN_REPLY)
            reply = openReply(request, c.dataLength, table.def.get());
        setReply(reply.data(), reply.size());
    }
    return st;
}

short CallHandler::create(const wire::Call& c, Parts& parts)
{
    parts.data = parts.key = false;
    const std::string name = keyText(c);
    if (c.keynum == CREATE_DATABASE)
        return m_folder.createDatabase(name);
    Step s;
    if (short st = mappedStep(c, name, s))
        return st;
    const std::string path(m_pathKey.c_str());
    if (c.keynum == DROP && fs::path(path).filename() == SCHEMA_TABLE)
        return dropDatabase(m_database, parts);  // the database goes with its schema table
    if (short st = awaitUnheld(path))
        return st;
    if (c.keynum == RENAME || c.keynum == SWAP) {
        // The data is the other table's name or URI.
        std::string database = m_database;
        if (short st = m_folder.tablePath(dataText(c), database, m_pathData))
            return st;
        if (short st = awaitUnheld(m_pathData))
            return st;
        s.data = reinterpret_cast<const unsigned char*>(m_pathData.data());
        s.dataSent = s.capacity = m_pathData.size();
    }
    return run(s);
}

short CallHandler::mappedKey(const wire::Call& c, Parts& parts)
{
    parts.key = false;
    Step s;
    if (short st = mappedStep(c, keyText(c), s)) {
        parts.data = false;
        return st;
    }
    return run(s);
}

short CallHandler::version(const wire::Call& c, Parts& parts)
{
    parts.key = false;
    const unsigned char* versions = m_serverType == 'A' ? VERSIONS_MARIADB : VERSIONS_MYSQL;
    const std::size_t size = sizeof VERSIONS_MYSQL;
    const std::size_t n = c.dataLength < size ? c.dataLength : size;
    setReply(versions, n);
    return n < size ? BUFFER_TOO_SMALL : 0;
}

short CallHandler::directory(const wire::Call& c, Parts& parts)
{
    // The current database, never a path of the server.
    parts.data = false;
    unsigned char* key = m_key.fill(nullptr, 0, c.keyLength ? c.keyLength : 1);
    m_key.written(c.keyLength);
    if (m_database.size() + 1 > c.keyLength)
        return c.keyLength ? BUFFER_TOO_SMALL : 0;
    std::memcpy(key, m_database.data(), m_database.size());
    return 0;
}

short CallHandler::byKey(const wire::Call& c, Parts& parts)
{
    const unsigned base = c.op % 100;
    const OpenTable* table = openTable(c);
    if (c.op == 171 && !table) {
        // A delete that checks an update stamp needs stamped tables.
        parts.data = parts.key = false;
        return NOT_SUPPORTED;
    }
    // First the record the key names, then the change on it.
    Step find = stepOf(c, false);
    find.op = 5;
    find.data = nullptr;
    find.dataSent = 0;
    find.capacity = QORP_MAX_DATA;
    find.grown = true;
    find.datalen = true;
    short st = run(find);
    std::string image;
    if (st == 0 && table) {
        const std::size_t n = m_replied ? m_datalen : 0;
        st = stampCheckByKey(table, c, std::string(reinterpret_cast<const char*>(m_data.data()), n), image);
    }
    if (st) {
        parts.data = false;
        return st;
    }
    Step change = stepOf(c, false);
    change.op = base == 70 ? static_cast<unsigned short>(c.op - 67) : 4;  // 70 -> 3, 170 -> 103
    if (!image.empty()) {
        if (image.size() > change.capacity) {
            parts.data = false;
            return BUFFER_TOO_SMALL;
        }
        change.data = reinterpret_cast<const unsigned char*>(image.data());
        change.dataSent = image.size();
    }
    if (c.op == 171)
        change.dataSent = 0;  // a stamp, not a record
    st = run(change);
    if (st == 0)
        afterSuccess(change.op, c.keynum);
    if (base == 71)
        parts.data = false;
    return st;
}

short CallHandler::reopen(const wire::Call& c, Parts& parts)
{
    // Request data: the table's key number, the reopen length L and the L
    // bytes of reopen data the position block held (byte 12 chose 297),
    // then the owner name the open sent.
    parts.data = parts.key = false;
    if (c.dataSent < 2)
        return wire::netStatus::NET_BAD_SRB_FORMAT;
    const signed char tableKey = static_cast<signed char>(c.data[0]);
    const std::size_t saved = c.data[1];
    if (saved > POSBLK_REOPEN_MAX || 2 + saved > c.dataSent)
        return wire::netStatus::NET_BAD_SRB_FORMAT;
    Step open;
    if (short st = mappedStep(c, keyText(c), open))
        return st;
    // The old handle went with the old connection.
    std::memset(m_posblk, 0, POSBLK_REOPEN_KIND);
    const char* owner = reinterpret_cast<const char*>(c.data + 2 + saved);
    std::string ownerName(owner, strnlen(owner, c.dataSent - 2 - saved));
    ownerName.push_back('\0');
    ownerName.push_back('\0');  // room for the open's 2-byte reply
    open.op = 0;
    open.datalen = true;
    open.data = reinterpret_cast<const unsigned char*>(ownerName.data());
    open.dataSent = open.capacity = ownerName.size();
    if (short st = run(open))
        return st;
    clearPosition();
    OpenTable& table = m_tables[tableKeyOf(m_posblk)];
    table = OpenTable();
    table.def = mappedDefinition();
    if (c.op == 297 && saved >= 2) {
        // Back to the saved record by its bookmark, on the saved key.
        const signed char savedKey = static_cast<signed char>(c.data[2]);
        Step seek;
        seek.op = 23;
        seek.keynum = savedKey >= 0 ? savedKey : tableKey;
        seek.datalen = true;
        seek.data = c.data + 3;
        seek.dataSent = saved - 1;
        seek.capacity = QORP_MAX_DATA;
        seek.grown = true;
        seek.keyLength = MAX_KEY;
        // A record that is gone leaves the table open without a position:
        // the next read reports that.
        if (run(seek) == 0) {
            m_posblk[POSBLK_REOPEN_KIND] = QORP_REOPEN_POSITION;
            m_posblk[POSBLK_REOPEN_LEN] = static_cast<unsigned char>(saved);
            std::memcpy(m_posblk + POSBLK_REOPEN_DATA, c.data + 2, saved);
        }
    }
    return 0;
}

void CallHandler::afterSuccess(unsigned short op, signed char keynum)
{
    if (!m_hasPosblk)
        return;
    switch (op % 100) {
    case 1: case 4: case 71:
        clearPosition();
        break;
    case 2: case 3: case 70:
        if (keynum >= 0)  // -1 keeps the position it had
            savePosition(keynum);
        break;
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 23: case 24: case 33: case 34: case 35: case 44:
    case 36: case 37: case 72: case 73:
        savePosition(keynum);
        break;
    case 38: case 39:
        savePosition(-1);
        break;
    default:
        break;
    }
}

void CallHandler::savePosition(signed char keynum)
{
    unsigned char bookmark[POSBLK_REOPEN_MAX - 1];
    unsigned int len = sizeof bookmark;
    short st = m_engine.call(m_session, 22, m_posblk, bookmark, &len, nullptr, 0,
                             static_cast<char>(keynum < 0 ? 0 : keynum), m_clientId);
    if (st || len == 0 || len > sizeof bookmark) {
        clearPosition();
        return;
    }
    m_posblk[POSBLK_REOPEN_KIND] = QORP_REOPEN_POSITION;
    m_posblk[POSBLK_REOPEN_LEN] = static_cast<unsigned char>(1 + len);
    m_posblk[POSBLK_REOPEN_DATA] = static_cast<unsigned char>(keynum);
    std::memcpy(m_posblk + POSBLK_REOPEN_DATA + 1, bookmark, len);
}

void CallHandler::clearPosition()
{
    m_posblk[POSBLK_REOPEN_KIND] = 0;
    m_posblk[POSBLK_REOPEN_LEN] = 0;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
