// Requests of tables made from definitions: the long-value layout of the
// open reply, long values (93, and behind a read), the schema table built
// from the database's tables (90) and the timestamp mode (80).
#include <cstring>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/core/definition.h"
#include "engine/server/callHandler.h"
#include "engine/server/openMode.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;

namespace {

enum : short { NOT_SUPPORTED = 41, END_OF_FILE = 9, BUFFER_TOO_SMALL = 22, ALREADY_IN_TRANSACTION = 205 };
enum : unsigned short {
    OP_GET_LONG_VALUES = 93, OP_INSERT = 2, OP_DELETE = 4, OP_BEGIN = 19, OP_END = 20, OP_ABORT = 21, OP_STEP_FIRST = 33, OP_DEFINITION = 98,
};
const std::size_t MAX_IMAGE = 388 + 124 * 4096 + 26 * 119;

void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

short CallHandler::definitionOf(const std::string& path, std::string& image)
{
    std::string key = path;
    key.push_back('\0');
    std::string buf(MAX_IMAGE, '\0');
    unsigned int len = static_cast<unsigned int>(buf.size());
    short st = m_engine.call(m_session, OP_DEFINITION, nullptr, &buf[0], &len, &key[0],
                             static_cast<unsigned short>(key.size()), 0, m_clientId);
    if (st == 0)
        image.assign(buf, 0, len);
    return st;
}

std::shared_ptr<const TableDefinition> CallHandler::mappedDefinition()
{
    std::string image;
    FileSpec spec;
    const std::string path(m_pathKey.c_str());
    if (definitionOf(path, image) || !decodeDefinition(reinterpret_cast<const unsigned char*>(image.data()),
                                                       image.size(), spec))
        return nullptr;
    return spec.definition;
}

std::string CallHandler::longFieldLayout(const TableDefinition* table)
{
    if (!table || table->longFields.empty())
        return std::string();
    const TableDefinition& def = *table;
    std::string out;
    put16(out, def.recordLength);
    put16(out, static_cast<std::uint16_t>(def.longFields.size()));
    for (const LongField& f : def.longFields) {
        put16(out, f.offset);
        out.push_back(static_cast<char>(f.lengthBytes));
    }
    return out;
}

std::string CallHandler::openReply(const OpenRequest& request, std::size_t room, const TableDefinition* table)
{
    std::string defaults, definition;
    if (table && request.sendDefaultImage)
        defaults = defaultRecordImage(table->def(), request.binaryTextDefaults);
    if (table && request.sendDefinition)
        definition = table->image;
    // A part that does not fit the caller's room is not sent: the caller
    // sees its length 0 and knows it is missing.  The image alone may fill
    // the room (a table whose definition the caller has).
    if (defaults.size() > 0xFFFF || QORP_OPEN_IMAGE_LEN + 2 + defaults.size() > room)
        defaults.clear();
    if (definition.size() > 0xFFFF || QORP_OPEN_PARTS_MIN + defaults.size() + definition.size() > room)
        definition.clear();
    std::string out("\x04\x00", QORP_OPEN_REPLY);
    put16(out, static_cast<std::uint16_t>(defaults.size()));
    out += defaults;
    put16(out, static_cast<std::uint16_t>(definition.size()));
    out += definition;
    const std::string layout = longFieldLayout(table);
    put16(out, static_cast<std::uint16_t>(layout.size()));
    out += layout;
    return out;
}

short CallHandler::longValues(const wire::Call& c, Parts& parts)
{
    // The caller offers room for an address; the values travel instead and
    // the call library answers the address of its copy.
    parts.key = false;
    Step s = stepOf(c, false);
    s.datalen = true;
    s.dataSent = 0;
    s.capacity = QORP_MAX_DATA;
    s.grown = true;
    return run(s);
}

short CallHandler::withLongValues(short readStatus)
{
    // The record read, then the values of the record behind it; a failure
    // to get them is the read's.
    if (readStatus)
        return readStatus;
    const std::size_t n = m_replied ? m_datalen : m_sent;
    if (n + QORP_LONG_RECORD_LEN > QORP_MAX_DATA)
        return BUFFER_TOO_SMALL;
    const std::size_t room = QORP_MAX_DATA - QORP_LONG_RECORD_LEN - n;
    unsigned char* values = m_scratch.ensure(room ? room : 1);
    unsigned int len = static_cast<unsigned int>(room);
    short st = m_engine.call(m_session, OP_GET_LONG_VALUES, m_posblk, values, &len, nullptr, 0, 0, m_clientId);
    if (st)
        return st;
    std::string reply;
    reply.reserve(QORP_LONG_RECORD_LEN + n + len);
    for (int i = 0; i < 4; ++i)
        reply.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    reply.append(reinterpret_cast<const char*>(m_data.data()), n);
    reply.append(reinterpret_cast<const char*>(values), len);
    setReply(reply.data(), reply.size());
    m_replyFlags |= QORP_REPLY_LONG_VALUES;
    return 0;
}

short CallHandler::buildSchema(const wire::Call&, Parts& parts)
{
    // The schema table open on this position block gets one record per
    // table of the database made from a definition: its image under a table
    // id counted from 1 (the first two bytes), the size word (bytes 2-3) set
    // to the image size less 4 as schema records have it.
    parts.data = parts.key = false;
    if (!m_hasPosblk)
        return NOT_SUPPORTED;
    std::vector<std::string> images;
    for (const std::string& name : m_folder.tableNames(m_database)) {
        std::string path, database = m_database, image;
        if (m_folder.tablePath(name, database, path) == 0 && definitionOf(path, image) == 0 && image.size() >= 4)
            images.push_back(image);
    }
    const short began = m_engine.call(m_session, OP_BEGIN, nullptr, nullptr, nullptr, nullptr, 0, 0, m_clientId);
    if (began && began != ALREADY_IN_TRANSACTION)
        return began;
    auto finish = [&](short st) {
        if (began == 0)
            m_engine.call(m_session, st ? OP_ABORT : OP_END, nullptr, nullptr, nullptr, nullptr, 0, 0, m_clientId);
        return st;
    };
    std::string record(MAX_IMAGE, '\0');
    for (;;) {
        unsigned int len = static_cast<unsigned int>(record.size());
        short st = m_engine.call(m_session, OP_STEP_FIRST, m_posblk, &record[0], &len, nullptr, 0, 0, m_clientId);
        if (st == END_OF_FILE)
            break;
        if (st || (st = m_engine.call(m_session, OP_DELETE, m_posblk, nullptr, nullptr, nullptr, 0, 0, m_clientId)))
            return finish(st);
    }
    std::uint16_t id = 0;
    for (std::string& image : images) {
        ++id;
        const std::uint16_t size = static_cast<std::uint16_t>(image.size() - 4);
        std::memcpy(&image[0], &id, 2);
        std::memcpy(&image[2], &size, 2);
        unsigned int len = static_cast<unsigned int>(image.size());
        if (short st = m_engine.call(m_session, OP_INSERT, m_posblk, &image[0], &len, nullptr, 0, -1, m_clientId))
            return finish(st);
    }
    clearPosition();
    return finish(0);
}

short CallHandler::timestampMode(const wire::Call& c, Parts& parts)
{
    // 0: the server's time unless the write changed the stamp; 1: always
    // the server's time.  For the table of the position block.
    parts.data = parts.key = false;
    if (c.keynum != 0 && c.keynum != 1)
        return NOT_SUPPORTED;
    if (m_hasPosblk) {
        auto it = m_tables.find(tableKeyOf(c.posblk));
        if (it != m_tables.end())
            it->second.timestampMode = c.keynum;
    }
    return 0;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
