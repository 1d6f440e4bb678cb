// Writes on tables made from definitions: the update-stamp checks of the
// conflict-check bias (103, 104, 170, 171) and the stamps the server writes
// at insert and update by the timestamp mode (80).  An unchecked change
// applies to the record as stored now; a checked one only while its stamp
// is the one the writer read (80, nothing written, otherwise).
#include <cstring>
#include <ctime>
#include <vector>

#include "db/protocol/qorp/myDateTime.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/sharedLayout.h"
#include "db/protocol/qorp/tabledef.h"
#include "engine/server/callHandler.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;
using db::protocol::qorp::fielddef;
using db::protocol::qorp::tabledef;

namespace {

enum : short { BUFFER_TOO_SMALL = 22, CHANGE_CONFLICT = 80, NOT_SUPPORTED = 41 };
enum : unsigned short { OP_INSERT = 2, OP_DELETE = 4, OP_GET_POSITION = 22, OP_GET_DIRECT = 23 };
const std::uint16_t NO_FIELD = 0xFFFF;
const std::size_t STAMP_BYTES = 8;

/// Where the update-stamp field of a definition lies in a record.
struct Stamp {
    const fielddef* field = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;
};

bool stampOf(const TableDefinition& def, Stamp& s)
{
    const tabledef& t = def.def();
    if (t.m_onUpdateStampField == NO_FIELD || t.m_onUpdateStampField >= t.fieldCount)
        return false;
    s.field = &t.fieldDefs()[t.m_onUpdateStampField];
    s.offset = std::size_t(def.nullBytes) + s.field->pos;
    s.length = s.field->len < STAMP_BYTES ? s.field->len : STAMP_BYTES;
    return s.offset + s.length <= def.recordLength;
}

std::uint64_t loadLittle(const unsigned char* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

void storeLittle(unsigned char* p, std::size_t n, std::uint64_t v)
{
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

/// The stamp of a written image (whole or packed).
bool imageStamp(const TableDefinition& def, const Stamp& s, const unsigned char* p, std::size_t n,
                std::uint64_t& out)
{
    if (n >= def.recordLength) {
        out = loadLittle(p + s.offset, s.length);
        return true;
    }
    std::string full;
    if (definitionRecord(def, p, n, full) || full.size() < def.recordLength)
        return false;
    out = loadLittle(reinterpret_cast<const unsigned char*>(full.data()) + s.offset, s.length);
    return true;
}

/// The image with another stamp, in the form it came (packed again when it
/// was packed).
bool stampedImage(const TableDefinition& def, const Stamp& s, const unsigned char* p, std::size_t n,
                  std::uint64_t stamp, std::string& out)
{
    if (n >= def.recordLength) {
        out.assign(reinterpret_cast<const char*>(p), n);
        storeLittle(reinterpret_cast<unsigned char*>(&out[0]) + s.offset, s.length, stamp);
        return true;
    }
    std::string full;
    if (definitionRecord(def, p, n, full) || full.size() < def.recordLength)
        return false;
    storeLittle(reinterpret_cast<unsigned char*>(&full[0]) + s.offset, s.length, stamp);
    std::string layout = def.layout;  // pack needs the derived field array
    tabledef& t = *reinterpret_cast<tabledef*>(&layout[0]);
    t.setFielddefsPtr();
    const unsigned packed = t.pack(&full[0], static_cast<unsigned>(def.recordLength - def.nullBytes));
    if (packed == 0 || packed > full.size())
        return false;
    out.assign(full, 0, packed);
    return true;
}

/// The stored form of a local date-time text in a time type.
template <class Value>
std::uint64_t storedForm(int decimals, bool bigendian, const char* text)
{
    Value v(decimals, bigendian);
    v = text;
    return static_cast<std::uint64_t>(v.getValue());
}

/// The stored form of the local time `step` units of the field's precision
/// from now.
std::uint64_t timeValue(const fielddef& fd, unsigned step)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int decimals = fd.decimals > 6 ? 6 : fd.decimals;
    long unit = 1000000;  // microseconds per unit
    for (int i = 0; i < decimals; ++i)
        unit /= 10;
    std::int64_t micros = std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    micros = micros / unit * unit + std::int64_t(step) * unit;
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    tm local;
    localtime_r(&seconds, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(micros % 1000000));
    using namespace db::protocol::qorp;
    const bool bigendian = !fd.isLegacyTimeFormat();
    const bool maria = (fd.options & FIELD_OPTION_MARIADB) != 0;
    if (fd.type == ft_mytimestamp)
        return maria ? storedForm<maTimeStamp>(decimals, bigendian, text)
                     : storedForm<myTimeStamp>(decimals, bigendian, text);
    return maria ? storedForm<maDateTime>(decimals, bigendian, text)
                 : storedForm<myDateTime>(decimals, bigendian, text);
}

/// The server's time for a stamp, never the stamp it replaces (two changes
/// within one unit of the field's precision stay apart).
std::uint64_t newStamp(const Stamp& s, std::uint64_t replaced)
{
    const std::uint64_t mask = s.length >= 8 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (8 * s.length)) - 1);
    std::uint64_t v = 0;
    for (unsigned step = 0; step < 4; ++step) {
        v = timeValue(*s.field, step) & mask;
        if (v != replaced)
            break;
    }
    return v;
}

}  // namespace

CallHandler::TableKey CallHandler::tableKeyOf(const unsigned char* posblk)
{
    TableKey key;
    std::memcpy(key.data(), posblk, key.size());
    return key;
}

const CallHandler::OpenTable* CallHandler::openTable(const wire::Call& c) const
{
    if (!m_hasPosblk)
        return nullptr;
    auto it = m_tables.find(tableKeyOf(c.posblk));
    return it == m_tables.end() || !it->second.def ? nullptr : &it->second;
}

short CallHandler::storedCurrent(std::string& record)
{
    unsigned char bookmark[8];
    unsigned int len = sizeof bookmark;
    short st = m_engine.call(m_session, OP_GET_POSITION, m_posblk, bookmark, &len, nullptr, 0, 0, m_clientId);
    if (st)
        return st;
    // On the key the handle was placed by, so that the next step follows it.
    const bool placed = m_posblk[POSBLK_REOPEN_KIND] == QORP_REOPEN_POSITION && m_posblk[POSBLK_REOPEN_LEN] >= 1;
    const signed char keynum = placed ? static_cast<signed char>(m_posblk[POSBLK_REOPEN_DATA]) : -1;
    unsigned char* buf = m_scratch.ensure(QORP_MAX_DATA);
    std::memcpy(buf, bookmark, len);
    unsigned int datalen = static_cast<unsigned int>(QORP_MAX_DATA);
    std::vector<unsigned char> key(MAX_KEY_LENGTH);
    st = m_engine.call(m_session, OP_GET_DIRECT, m_posblk, buf, &datalen, key.data(),
                       static_cast<unsigned short>(key.size()), static_cast<char>(keynum), m_clientId);
    if (st == 0)
        record.assign(reinterpret_cast<const char*>(buf), datalen);
    return st;
}

short CallHandler::checkAndStamp(const OpenTable& t, const unsigned char* data, std::size_t n,
                                 const std::string* stored, bool checked, WriteKind kind, std::string& image)
{
    image.clear();
    const TableDefinition& def = *t.def;
    Stamp s;
    if (!stampOf(def, s))
        return 0;
    std::uint64_t written = 0;
    if (!data || !imageStamp(def, s, data, n, written))
        return BUFFER_TOO_SMALL;
    std::uint64_t now = 0;
    if (kind != INSERTING) {
        if (!stored || stored->size() < def.recordLength)
            return 0;  // the change itself reports the record's state
        now = loadLittle(reinterpret_cast<const unsigned char*>(stored->data()) + s.offset, s.length);
        if (checked && now != written)
            return CHANGE_CONFLICT;
    }
    if (kind == DELETING)
        return 0;
    const bool always = t.timestampMode == db::protocol::qorp::TIMESTAMP_ALWAYS;
    // Value control keeps a stamp the writer set itself.
    if (!always && (kind == INSERTING ? written != 0 : written != now))
        return 0;
    return stampedImage(def, s, data, n, newStamp(s, kind == INSERTING ? written : now), image)
               ? 0
               : static_cast<short>(BUFFER_TOO_SMALL);
}

short CallHandler::write(const wire::Call& c)
{
    const OpenTable* t = openTable(c);
    if (!t)
        return plain(c);
    const unsigned base = c.op % 100;
    const bool checked = c.op / 100 == 1;
    Stamp s;
    const bool stamped = stampOf(*t->def, s);
    std::string stored;
    bool haveStored = false;
    // Unchecked, the change is the last writer's; checked without a stamp,
    // any change since the read is a conflict (the core sees it).
    if (base != OP_INSERT && (!checked || stamped))
        haveStored = storedCurrent(stored) == 0;
    Step step = stepOf(c, true);
    std::string image;
    if (short st = checkAndStamp(*t, c.data, c.dataSent, haveStored ? &stored : nullptr, checked,
                                 base == OP_INSERT ? INSERTING : base == OP_DELETE ? DELETING : UPDATING, image))
        return st;
    if (!image.empty()) {
        if (image.size() > step.capacity)
            return BUFFER_TOO_SMALL;
        step.data = reinterpret_cast<const unsigned char*>(image.data());
        step.dataSent = image.size();
    }
    short st = run(step);
    if (st == 0)
        afterSuccess(c.op, c.keynum);
    return st;
}

short CallHandler::writeMany(const wire::Call& c)
{
    // Each record of a bulk insert gets its stamp as a single insert would.
    const OpenTable* t = openTable(c);
    Stamp s;
    if (!t || !stampOf(*t->def, s) || c.dataSent < 2)
        return plain(c);
    const unsigned char* p = c.data;
    const std::size_t n = c.dataSent;
    const std::size_t count = p[0] | (std::size_t(p[1]) << 8);
    std::string request(reinterpret_cast<const char*>(p), 2), image;
    std::size_t at = 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (n - at < 2)
            return plain(c);  // the core refuses the malformed request
        const std::size_t len = p[at] | (std::size_t(p[at + 1]) << 8);
        at += 2;
        if (n - at < len)
            return plain(c);
        if (short st = checkAndStamp(*t, p + at, len, nullptr, false, INSERTING, image))
            return st;
        if (image.empty())
            image.assign(reinterpret_cast<const char*>(p + at), len);
        if (image.size() > 0xFFFF)
            return BUFFER_TOO_SMALL;
        request.push_back(static_cast<char>(image.size() & 0xFF));
        request.push_back(static_cast<char>(image.size() >> 8));
        request += image;
        at += len;
    }
    request.append(reinterpret_cast<const char*>(p + at), n - at);
    if (request.size() > QORP_MAX_DATA)
        return BUFFER_TOO_SMALL;
    Step step = stepOf(c, true);
    step.data = reinterpret_cast<const unsigned char*>(request.data());
    step.dataSent = request.size();
    if (step.capacity < step.dataSent)
        step.capacity = step.dataSent;
    short st = run(step);
    if (st == 0)
        afterSuccess(c.op, c.keynum);
    return st;
}

short CallHandler::stampCheckByKey(const OpenTable* t, const wire::Call& c, const std::string& found,
                                   std::string& image)
{
    image.clear();
    const unsigned base = c.op % 100;
    if (!t)
        return 0;
    if (base == 70)
        return checkAndStamp(*t, c.data, c.dataSent, &found, c.op / 100 == 1, UPDATING, image);
    if (c.op / 100 != 1)
        return 0;
    // A delete by key checks the 8 bytes of the stamp the caller read.
    Stamp s;
    if (!stampOf(*t->def, s) || found.size() < t->def->recordLength)
        return NOT_SUPPORTED;
    if (!c.data || c.dataSent < STAMP_BYTES)
        return BUFFER_TOO_SMALL;
    const std::uint64_t now = loadLittle(reinterpret_cast<const unsigned char*>(found.data()) + s.offset, s.length);
    return loadLittle(c.data, STAMP_BYTES) == now ? 0 : static_cast<short>(CHANGE_CONFLICT);
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
