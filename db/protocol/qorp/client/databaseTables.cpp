// database: tables by name and by index, their creation from the schema or
// from SQL text, CREATE texts, drop and existence.
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/databaseImpl.h"

#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/sharedLayout.h"
#include "db/protocol/qorp/tabledef.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Status values this code sets or compares. The positive and negative ones share one short, and 0
// means success.
enum : short {
    ST_REPLY_SHORT = 1, ST_NOT_FOUND = 12, ST_BUFFER_TOO_SMALL = 22, ST_NOT_SUPPORTED = 41, ST_INVALID_OWNER = 51,
    ST_LOCKED = 84, ST_NO_FIELDS = 65, ST_NO_TABLE_NAME = 176, ST_NO_CALL_LIBRARY = 200, ST_NO_MEMORY = -8,
    ST_NOT_OPENED = -17, ST_UNKNOWN_TABLE = -18, ST_NO_DEFINITION = -21, ST_NULL_MODE = -43,
};
const std::size_t PATH_BUFFER = 260;
// Ten tries with a pause before all but the first wait at most 9 * 50 = 450 ms in total.
const int DROP_TRIES = 10;
const int DROP_PAUSE_MS = 50;
const std::size_t FILE_SPEC_SIZE = 1024;

std::uint16_t little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Cuts text that does not fit and always ends it with a zero; size must be at least 1. With size
// 260, a text of 259 characters is kept whole and one of 300 is cut to 259.
void copyText(char* to, const std::string& s, std::size_t size)
{
    const std::size_t n = s.size() < size ? s.size() : size - 1;
    std::memcpy(to, s.data(), n);
    to[n] = 0;
}

}  // namespace

// Returns the status without storing it, so a caller that wants it in stat() has to set it. An
// empty root directory counts as not opened, because table paths are built on it.
short database::checkOpened() const
{
    return m_impl->opened && m_impl->store && m_impl->rootDir[0] ? 0 : ST_NOT_OPENED;
}

table* database::createTableObject()
{
    table* tb = new table(this);
    tb->setSchemaStore(m_impl->store);
    return tb;
}

char* database::getTableUri(char* buf, const char* fileName)
{
    // Server directory URIs take a backslash before the name, local paths "/".
    const std::string root = m_impl->rootDir;
    std::string u;
    if (std::strchr(fileName, '\\'))
        u = fileName;
    else
        u = root + (std::strstr(root.c_str(), "://") ? "\\" : "/") + fileName;
    if (u.size() >= PATH_BUFFER)
        return nullptr;  // a cut path could name another table
    copyText(buf, u, PATH_BUFFER);
    return buf;
}

// Overwrites the earlier status, even on success. A path that is too long returns null with status
// 0, so callers must test the pointer and not only stat().
char* database::getTableUri(char* buf, short tableIndex)
{
    setStat(0);
    if (checkOpened()) {
        setStat(ST_NOT_OPENED);
        return nullptr;
    }
    tabledef* def = m_impl->store->tableDefs(tableIndex);
    if (!def) {
        setStat(ST_NO_DEFINITION);
        return nullptr;
    }
    return getTableUri(buf, def->fileName());
}

// Settles the open mode and the null handling before the table is opened. Mode options are bits of
// the negated value, so adding an option means subtracting its bit. Mode 0 with null support and
// no stored default image becomes 0 - 16 - 64 = -80, and 80 holds the bits 64 and 16. A bit must
// be subtracted only while it is absent.
short database::setupOpenParams(openTablePrams& p, tabledef* def, short mode)
{
    const int cmp = compatibleMode();
    p.tableDef = def;
    p.mysqlNull = false;
    if (p.viaCallLibrary) {
        // The caller may have set the 16 bit already. Subtracting it again would turn -16 into
        // -32, which is the bit used below to ask for a definition.
        if ((static_cast<unsigned char>(-mode) & 0x10) != 0)
            p.mysqlNull = true;
        else if (cmp & CMP_MODE_MYSQL_NULL) {
            mode = static_cast<short>(mode - 16);
            p.mysqlNull = true;
        }
        ushort_qv imageSize = 0;
        // The default image is requested only when the store has none for this table; without a
        // definition there is no id to look it up by.
        if (p.mysqlNull && (!def || !m_impl->store->defaultImage(def->id, imageSize))) {
            mode = static_cast<short>(mode - 64);
            p.getDefaultImage = true;
        }
        // With no schema entry the definition has to come from the server, so the table must exist
        // already: there would be nothing to create it from.
        if (!def && m_impl->schemaLess) {
            mode = static_cast<short>(mode - 32);
            p.autoCreate = false;
            p.getDefinition = true;
            if (cmp & CMP_MODE_BINFD_DEFAULT_STR)
                mode = static_cast<short>(mode - 128);
        }
    }
    // A read-only database adds the 2 bit to modes that lack it, so mode 0 becomes -2 and -16
    // becomes -18.
    if (m_impl->tableReadOnly && (static_cast<unsigned char>(-mode) & 0x02) == 0)
        mode = static_cast<short>(mode - 2);
    p.mode = mode;
    if (def) {
        // A definition in use keeps its null mode, and asking for the other one fails with -43.
        // One not in use is switched, and its record length is calculated again because it depends
        // on the mode.
        if (def->inUse()) {
            if (def->isMysqlNullMode() != p.mysqlNull)
                return ST_NULL_MODE;
        } else if (def->isMysqlNullMode() != p.mysqlNull) {
            def->setMysqlNullMode(p.mysqlNull);
            def->calcReclordlen(false);
        }
    }
    return 0;
}

void database::openParamsUri(openTablePrams& p, const char* text)
{
    // Left empty when no path can be built, which doOpenTable() reports as status 176. With a
    // definition, an explicit text wins, then a file name that is already a full path, then the
    // path built from the root directory; only that last case sets uriFromDefinition. Without a
    // definition, the text is either a full URI or a name to put behind the root.
    p.uri[0] = 0;
    if (p.tableDef) {
        if (text && *text)
            copyText(p.uri, text, sizeof p.uri);
        else if (std::strchr(p.tableDef->fileName(), '\\'))
            copyText(p.uri, p.tableDef->fileName(), sizeof p.uri);
        else if (getTableUri(p.uri, p.tableDef->id))
            p.uriFromDefinition = true;
    } else if (text) {
        if (std::strstr(text, "://"))
            copyText(p.uri, text, sizeof p.uri);
        else if (!getTableUri(p.uri, text))
            p.uri[0] = 0;
    }
}

table* database::openTable(const char* name, short mode, bool autoCreate, const char* ownerName, const char* uri)
{
    setStat(checkOpened());
    if (stat())
        return nullptr;
    openTablePrams p;
    p.autoCreate = autoCreate;
    const short index = name ? m_impl->store->tableNumByName(name) : -1;
    // Only indexes above 0 count as found. An unknown name goes on with a null definition, since a
    // schema-less database can still open it; doOpenTable() refuses it for the others.
    tabledef* def = index > 0 ? m_impl->store->tableDefs(index) : nullptr;
    p.viaCallLibrary = isUseQuorvella();
    setStat(setupOpenParams(p, def, mode));
    if (stat())
        return nullptr;
    // For an unknown table the name itself is the path text and the uri argument is not used.
    openParamsUri(p, def ? uri : name);
    return doOpenTable(&p, ownerName);
}

table* database::openTable(short tableIndex, short mode, bool autoCreate, const char* ownerName, const char* uri)
{
    setStat(checkOpened());
    if (stat())
        return nullptr;
    openTablePrams p;
    p.autoCreate = autoCreate;
    tabledef* def = m_impl->store->tableDefs(tableIndex);
    // Unlike the lookup by name, an index without a definition ends here, even in a schema-less
    // database.
    if (!def) {
        setStat(ST_NO_DEFINITION);
        return nullptr;
    }
    p.viaCallLibrary = isUseQuorvella();
    setStat(setupOpenParams(p, def, mode));
    if (stat())
        return nullptr;
    openParamsUri(p, uri);
    return doOpenTable(&p, ownerName);
}

// Opens the table, creates it if it is missing and that is allowed, takes over the images in the
// server's reply, then initializes the table object. On failure it returns null with the reason in
// stat(), and a table object already made has been released. p must have gone through
// setupOpenParams() and openParamsUri().
table* database::doOpenTable(openTablePrams* p, const char* ownerName)
{
    tabledef* def = p->tableDef;
    if (p->viaCallLibrary) {
        if (stat())
            return nullptr;
        if ((compatibleMode() & CMP_MODE_MYSQL_NULL) && m_impl->versions.versions[2].majorVersion < 3) {
            setStat(ST_NULL_MODE);
            return nullptr;
        }
        // Only a definition not in use is adapted to the server's version, as its record length is
        // recalculated with it and open tables rely on the present one.
        if (def && !def->inUse()) {
            const btrVersion& server = m_impl->versions.versions[1];
            def->setValidationTarget(server.type == 'A', static_cast<std::uint8_t>(server.minorVersion & 0xFF));
            def->m_validationMajor = static_cast<std::uint8_t>(server.majorVersion & 0xFF);
            def->calcReclordlen(false);
        }
    }
    short tableIndex = def ? static_cast<short>(def->id) : -1;
    if (!def && !m_impl->schemaLess) {
        setStat(ST_UNKNOWN_TABLE);
        return nullptr;
    }
    if (!p->uri[0]) {
        setStat(ST_NO_TABLE_NAME);
        return nullptr;
    }
    table* tb = createTableObject();
    // Room for one record and the 4 bytes that precede the default image in the reply, so a record
    // length of 100 gives 104. It is set before doOpen() and is 0 when there is no definition to
    // measure.
    m_impl->openBufferSize = p->mysqlNull && def ? static_cast<uint_qv>(def->recordlen() + 4) : 0;
    const char_qv mode = static_cast<char_qv>(p->mode & 0xFF);
    tb->doOpen(p->uri, mode, ownerName);
    bool created = false;
    if (tb->stat() == ST_NOT_FOUND || tb->stat() == ST_NO_TABLE_NAME) {
        if (!p->autoCreate) {
            setStat(tb->stat());
            tb->release();
            return nullptr;
        }
        if (!createTable(tableIndex, p->uri)) {
            tb->release();
            return nullptr;
        }
        // The new file has no owner name yet, so it is opened without one and the name is set
        // afterwards.
        tb->doOpen(p->uri, mode, nullptr);
        if (tb->stat() == 0 && ownerName && *ownerName)
            tb->setOwnerName(ownerName, 0);
        created = true;
    }
    if (tb->stat() == 0) {
        uint_qv size = 0;
        const void* reply = m_impl->store->getBufferPtr(size);
        // This must run before doInit(): for a table without a schema entry it adds the received
        // definition and changes tableIndex from -1 to the new index, which the lines below use.
        if ((p->getDefaultImage || p->getDefinition) && !defaultImageCopy(reply, tableIndex))
            setStat(ST_REPLY_SHORT);
        if (stat() == 0) {
            m_impl->store->tableDefs(tableIndex);
            tb->doInit(m_impl->store->tableDefPtr(tableIndex), tableIndex, p->uriFromDefinition, p->mysqlNull);
        }
    }
    // The database status and the table status are separate, and both must be 0. If only the table
    // failed, its status is copied to the database before the table is released.
    if (stat() == 0 && tb->stat() == 0 && onTableOpened(tb, tableIndex, p->mode, created))
        return tb;
    if (stat() == 0)
        setStat(tb->stat());
    tb->release();
    return nullptr;
}

// Reads the image length n, the image from byte 4, then for an unknown table a definition length m
// and the definition. With n = 10 the image fills bytes 4 to 13, m is in bytes 14 and 15, and the
// definition starts at byte 16. Returns false for a missing or short reply and for a zero length.
bool database::defaultImageCopy(const void* reply, short& tableIndex)
{
    // The lengths are checked against the reply buffer before they are used.
    uint_qv size = 0;
    m_impl->store->getBufferPtr(size);
    const unsigned char* r = static_cast<const unsigned char*>(reply);
    if (!r || size < layout::QORP_OPEN_PARTS_MIN)
        return false;
    const std::uint16_t n = little16(r + layout::QORP_OPEN_IMAGE_LEN);
    if (n == 0 || layout::QORP_OPEN_PARTS_MIN + std::size_t(n) > size)
        return false;
    // Copied out because the reply lies in the store's own buffer, and the store is called with
    // the data below.
    std::vector<unsigned char> image(r + 4, r + 4 + n);
    // A known table already has its definition, so only its default image is taken.
    if (tableIndex > 0)
        return m_impl->store->setDefaultImage(tableIndex, image.data(), n);
    const std::uint16_t m = little16(r + 4 + n);
    if (m == 0 || layout::QORP_OPEN_PARTS_MIN + std::size_t(n) + m > size || m < TABLEDEF_HEADER_SIZE)
        return false;
    std::vector<unsigned char> definition(r + 6 + n, r + 6 + n + m);
    short index = 0;
    if (!m_impl->store->addSchemaImage(reinterpret_cast<const tabledef*>(definition.data()), m, index))
        return false;
    tableIndex = index;
    return m_impl->store->setDefaultImage(tableIndex, image.data(), n);
}

bool database::createTable(short tableIndex, const char* uri)
{
    tabledef* def = m_impl->store ? m_impl->store->tableDefs(tableIndex) : nullptr;
    if (!def || def->fieldCount == 0) {
        setStat(ST_NO_FIELDS);
        return false;
    }
    if (uri && std::strstr(uri, "qorp://")) {
        if (!setUseQuorvella())
            return false;
        def->calcReclordlen(true);
        def->setFielddefsPtr();
        def->setKeydefsPtr();
        // A copy is sent, so the call works on its own buffer and not on the store's definition.
        // It is taken after the length and pointer updates so that it includes them.
        std::vector<unsigned char> image(reinterpret_cast<const unsigned char*>(def),
                                         reinterpret_cast<const unsigned char*>(def) + def->size());
        unsigned char pb[layout::POSBLK_SIZE] = {};
        uint_qv len = static_cast<uint_qv>(image.size());
        std::string key = uri;
        setStat(qorpEx(OP_CREATE, pb, image.data(), &len, &key[0], static_cast<keylen_qv>(key.size()), 2));
    } else {
        std::vector<unsigned char> spec(FILE_SPEC_SIZE, 0);
        m_impl->store->getFileSpec(reinterpret_cast<fileSpec*>(spec.data()), tableIndex, FILE_SPEC_SIZE);
        if (m_impl->store->stat()) {
            setStat(m_impl->store->stat());
            return false;
        }
        char buf[PATH_BUFFER];
        const char* target = uri && *uri ? uri : getTableUri(buf, def->fileName());
        nsdatabase::createTable(reinterpret_cast<fileSpec*>(spec.data()), FILE_SPEC_SIZE, target, 0);
    }
    return stat() == 0;
}

bool database::createTable(const char* sql)
{
    if (checkOpened())
        return false;
    if (!isUseQuorvella()) {
        setStat(ST_NOT_SUPPORTED);
        return false;
    }
    if (!setUseQuorvella()) {
        setStat(ST_NO_CALL_LIBRARY);
        return false;
    }
    // A null sql becomes an empty text. The key is the root directory, not a table path, because
    // the table's name is inside the SQL.
    std::string text = sql ? sql : "";
    std::string key = m_impl->rootDir;
    unsigned char pb[layout::POSBLK_SIZE] = {};
    uint_qv len = static_cast<uint_qv>(text.size());
    setStat(qorpEx(OP_CREATE, pb, &text[0], &len, &key[0], static_cast<keylen_qv>(key.size()), 4));
    return stat() == 0;
}

// The buffer serves both ways: the definition goes in and the CREATE text comes back in its place.
// *size is the capacity on entry and the length of the text on success. A buffer smaller than the
// definition is refused with status 22, even if the text itself would fit.
char* database::getSqlStringForCreateTable(const char* tableName, char* buffer, uint_qv* size)
{
    if (!buffer || !size)
        return buffer;
    buffer[0] = 0;
    if (const short st = checkOpened()) {
        setStat(st);
        return buffer;
    }
    const short index = tableName ? m_impl->store->tableNumByName(tableName) : -1;
    tabledef* def = index > 0 ? m_impl->store->tableDefs(index) : nullptr;
    if (!def || def->fieldCount == 0) {
        setStat(ST_NO_FIELDS);
        return buffer;
    }
    const uint_qv need = static_cast<uint_qv>(def->size());
    if (*size < need) {
        setStat(ST_BUFFER_TOO_SMALL);
        return buffer;
    }
    char uriBuf[PATH_BUFFER];
    const char* tableUri = getTableUri(uriBuf, index);
    if (!tableUri || !std::strstr(tableUri, "qorp://") || !setUseQuorvella()) {
        setStat(ST_NOT_SUPPORTED);
        buffer[0] = 0;
        return buffer;
    }
    std::memcpy(buffer, def, need);
    tabledef* copy = reinterpret_cast<tabledef*>(buffer);
    // The copy sits at a new address, so both pointer setters run on it before its record length
    // is calculated.
    copy->setFielddefsPtr();
    copy->setKeydefsPtr();
    copy->calcReclordlen(true);
    std::string key = tableUri;
    const uint_qv room = *size;
    uint_qv len = room;
    const short st = btrvFunc()(OP_STAT, nullptr, buffer, &len, &key[0], static_cast<keylen_qv>(key.size() + 1), -1,
                                clientID());
    setStat(st);
    // The text is whole and ends in its terminator, or there is none.
    if (st || len == 0 || len > room || !std::memchr(buffer, 0, len)) {
        buffer[0] = 0;
        *size = 0;
        if (st == 0)
            setStat(ST_BUFFER_TOO_SMALL);
        return buffer;
    }
    *size = len;
    return buffer;
}

void database::dropTable(const char* name)
{
    if (checkOpened())
        return;
    const short index = name ? m_impl->store->tableNumByName(name) : -1;
    tabledef* def = index > 0 ? m_impl->store->tableDefs(index) : nullptr;
    if (!def) {
        setStat(ST_UNKNOWN_TABLE);
        return;
    }
    char buf[PATH_BUFFER];
    if (!getTableUri(buf, def->fileName())) {
        setStat(ST_NO_TABLE_NAME);
        return;
    }
    const std::string path = buf;
    // Only status 84 is tried again, since another user may let go of the table meanwhile; any
    // other result ends the loop at once.
    for (int i = 0; i < DROP_TRIES; ++i) {
        if (i)
            std::this_thread::sleep_for(std::chrono::milliseconds(DROP_PAUSE_MS));
        nsdatabase::dropTable(path.c_str());
        if (stat() != ST_LOCKED)
            break;
    }
    if (stat() == 0) {
        // The stored default image and the in-use mark belonged to the dropped table.
        // setupOpenParams() looks up the image again at the next open.
        m_impl->store->setDefaultImage(index, nullptr, 0);
        def->m_inUse = 0;
    }
}

// Tests existence by a read-only open with creation turned off, so the test itself makes no file.
// A wrong owner name (51) still proves that the table is there. Other failures, such as a locked
// table, answer false.
bool database::existsTableFile(short tableIndex, const char* ownerName)
{
    if (tableIndex == TABLE_NUM_TMP) {
        tabledef* backup = m_impl->store ? m_impl->store->tableDefs(TABLE_NUM_TMP) : nullptr;
        if (!backup) {
            setStat(ST_NO_DEFINITION);
            return false;
        }
        backup->setFielddefsPtr();
        backup->setKeydefsPtr();
    }
    table* tb = openTable(tableIndex, QV_OPEN_READONLY, false, ownerName, nullptr);
    const short st = tb ? 0 : stat();
    if (tb)
        tb->release();
    // The outcome of the trial open is in the return value, so its status is not left for the
    // caller to take as an error.
    setStat(0);
    return st == 0 || st == ST_INVALID_OWNER;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

