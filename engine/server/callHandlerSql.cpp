// Requests in SQL text: a table made from a CREATE TABLE statement
// (operation 14 with key number 4) and the statement of a definition
// (operation 15 with key number -1 for the definition sent, 98 with -1 for
// a table of the database; 98 with -2 asks for a view, which this server
// does not have).
#include <cstring>

#include "db/protocol/qorp/tabledef.h"
#include "engine/core/definition.h"
#include "engine/server/callHandler.h"
#include "engine/server/sqlCreate.h"
#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;
using hvn::db::protocol::qorp::tabledef;
using hvn::db::protocol::qorp::TABLEDEF_HEADER_SIZE;

namespace {

enum : short { BUFFER_TOO_SMALL = 22, FILE_EXISTS = 59, NOT_FOUND = 12, NOT_SUPPORTED = 41, NO_TABLE_NAME = 176 };
enum : signed char { FROM_DEFINITION = 1 };

}  // namespace

short CallHandler::createFromSql(const wire::Call& c, Parts& parts)
{
    parts.data = parts.key = false;
    SqlCreateTable statement;
    if (short st = parseCreateTable(reinterpret_cast<const char*>(c.data), c.dataSent, statement))
        return st;
    // The key is the database's directory URI (or nothing: the current
    // database); the table is the one the statement names.
    std::string database = m_database;
    const std::string key = keyText(c);
    if (!key.empty()) {
        wire::QorpUri uri;
        if (key.compare(0, 7, "qorp://") == 0) {
            if (!wire::parseQorpUri(key, uri, QORP_DEFAULT_PORT))
                return NO_TABLE_NAME;
            database = uri.database;
        } else {
            database = key;
        }
    }
    std::string path;
    if (short st = m_folder.tablePath(statement.table, database, path))
        return st;
    m_database = database;
    m_pathKey = path;
    m_pathKey.push_back('\0');
    Step s = stepOf(c, false);
    s.op = 14;
    s.keynum = FROM_DEFINITION;
    s.datalen = true;
    s.data = statement.image.data();
    s.dataSent = s.capacity = statement.image.size();
    s.key = reinterpret_cast<const unsigned char*>(m_pathKey.data());
    s.keySent = s.keyLength = m_pathKey.size();
    const short st = run(s);
    return st == FILE_EXISTS && statement.ifNotExists ? 0 : st;
}

short CallHandler::replyStatement(const std::string& image, std::size_t room, Parts& parts)
{
    // The text with its terminator, or an empty text when it does not fit.
    parts.key = false;
    std::string copy = image;
    FileSpec spec;
    std::string text;
    if (!decodeDefinition(reinterpret_cast<const unsigned char*>(copy.data()), copy.size(), spec)) {
        parts.data = false;
        return NOT_SUPPORTED;
    }
    tabledef& def = *reinterpret_cast<tabledef*>(&copy[0]);
    def.setFielddefsPtr();
    def.setKeydefsPtr();
    if (!createTableText(def, text)) {
        parts.data = false;
        return NOT_SUPPORTED;
    }
    text.push_back('\0');
    if (text.size() > room) {
        if (room == 0) {
            parts.data = false;
        } else {
            setReply("", 1);
        }
        return BUFFER_TOO_SMALL;
    }
    setReply(text.data(), text.size());
    return 0;
}

short CallHandler::statementOfSent(const wire::Call& c, Parts& parts)
{
    // The image starts the caller's buffer; the rest of it is room.
    std::size_t n = c.dataSent;
    if (n >= TABLEDEF_HEADER_SIZE) {
        tabledef header;
        std::memcpy(static_cast<void*>(&header), c.data, TABLEDEF_HEADER_SIZE);
        const std::size_t size = static_cast<std::size_t>(header.size());
        if (size < n)
            n = size;
    }
    const std::string image(reinterpret_cast<const char*>(c.data), n);
    return replyStatement(image, c.dataLength, parts);
}

short CallHandler::statementOfTable(const wire::Call& c, Parts& parts)
{
    parts.key = false;
    if (c.keynum == -2) {
        parts.data = false;
        return NOT_FOUND;
    }
    std::string path, database = m_database;
    if (short st = m_folder.tablePath(keyText(c), database, path)) {
        parts.data = false;
        return st;
    }
    m_database = database;
    std::string image;
    if (short st = definitionOf(path, image)) {
        parts.data = false;
        return st;
    }
    return replyStatement(image, c.dataLength, parts);
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
