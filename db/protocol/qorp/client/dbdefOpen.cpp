// The schema store: open and close, creating and dropping a store, and the
// two server operations (building the schema table, fetching a definition).
#include "db/protocol/qorp/client/dbdef.h"

#include "db/protocol/qorp/client/dbdefImpl.h"
#include "db/protocol/qorp/client/ddfTables.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstableImpl.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr std::size_t SCHEMA_SPEC_BUFFER = 512;
constexpr uint_qv SCHEMA_SPEC_LEN = 412;
constexpr std::uint16_t SCHEMA_PAGE_SIZE = 4096;
constexpr std::uint16_t SCHEMA_PREALLOC = 10;
constexpr std::uint16_t SCHEMA_KEY_FLAGS = 0x0102;  // extended type, modifiable
constexpr std::uint8_t SCHEMA_KEY_TYPE = ft_integer;
constexpr int CMP_MODE_BINFD_DEFAULT_STR = 2;
constexpr int DEFAULT_COMPATIBLE_MODE = 1;
constexpr const char* SERVER_SCHEMA_KEY = "qorp://srv/db?dbfile=";

// Opens a new schema file once to give it the schema's owner name.
class ownerNameSetter : public nstable
{
public:
    explicit ownerNameSetter(nsdatabase* db) : nstable(db) {}

protected:
    void writeRecordData() override {}
    void onReadAfter() override {}
};

}  // namespace

void dbdef::doOpen(const char* uri, char_qv mode, const char* ownername)
{
    dbdimpl& d = *m_dimpl;
    if (d.deftype == TYPE_SCHEMA_ZDF_NOPRELOAD)
        return;
    d.noWrite = true;
    if (d.deftype == TYPE_SCHEMA_DDF)
    {
        char buf[TABLE_URI_SIZE];
        openDdf(ownerRootDir(buf), mode, ownername);
        if (mode != QV_OPEN_READONLY)
            d.noWrite = false;
        return;
    }

    // The version of the store is the last character of its owner name:
    // try each digit until the engine accepts one.
    for (char digit = '0';; ++digit)
    {
        d.ownerText[VERSION_DIGIT] = digit;
        nstable::doOpen(uri, mode, d.ownerText);
        if (m_stat != STATUS_INVALID_OWNERNAME || digit == '9')
            break;
    }
    if (m_stat)
        return;
    allocDatabuffer();
    if (m_stat)
        return;
    restoreReadBuffer();
    setKeyNum(0);
    seekLast();
    if (m_stat == 0)
    {
        std::uint16_t last;
        std::memcpy(&last, d.bufferPtr, sizeof(last));
        // Slot 512 is the backup, never a stored table.
        d.tableCount = static_cast<short_qv>(last > MAX_TABLE_ID ? MAX_TABLE_ID : last);
    }
    else if (m_stat == STATUS_EOF)
        m_stat = 0;
    if (mode != QV_OPEN_READONLY)
        d.noWrite = false;
    d.openMode = mode;
}

void dbdef::doClose()
{
    if (test(this) && isOpen() && nsdb() && nsdb()->btrvFunc())
    {
        qorp(OP_CLOSE);
        if (m_stat == 0)
            setIsOpen(false);
    }
    // A store that stays open (a close refused inside a transaction) keeps
    // the buffer its reads go to.
    if (!isOpen())
    {
        std::free(m_dimpl->bufferPtr);
        m_dimpl->bufferPtr = nullptr;
        setData(nullptr);
        setBuflen(0);
        m_dimpl->openMode = 1;
    }
}

void dbdef::reopen(char_qv mode)
{
    doClose();
    doOpen(uri(), mode, nullptr);
}

void dbdef::create(const char* uri)
{
    if (m_dimpl->deftype == TYPE_SCHEMA_DDF)
    {
        createDDF(uri);
        return;
    }
    nsdatabase* db = nsdb();
    if (!db)
    {
        m_stat = STATUS_LMITS_MAX_TABLES;
        return;
    }
    alignas(fileSpec) unsigned char buf[SCHEMA_SPEC_BUFFER] = {};
    fileSpec* spec = reinterpret_cast<fileSpec*>(buf);
    spec->recLen = TABLEDEF_HEADER_SIZE;
    spec->pageSize = SCHEMA_PAGE_SIZE;
    spec->indexCount = 1;
    spec->fileFlags = TABLEFLAG_VAR_LEN;
    spec->preAlloc = SCHEMA_PREALLOC;
    layout::keySpec& key = spec->keySpecs()[0];
    key.keyPos = 1;
    key.keyLen = sizeof(std::uint16_t);
    key.keyFlags = SCHEMA_KEY_FLAGS;
    key.extendedType = SCHEMA_KEY_TYPE;
    db->createTable(spec, SCHEMA_SPEC_LEN, uri, 0);
    if (db->stat() == 0)
    {
        ownerNameSetter* setter = new ownerNameSetter(db);
        setter->open(uri, QV_OPEN_NORMAL, nullptr);
        if (setter->stat() == 0)
            setter->setOwnerName(SCHEMA_OWNER_NAME, 0);
        setter->release();
    }
    m_stat = db->stat();
}

void dbdef::drop()
{
    nsdatabase* db = nsdb();
    if (!db)
    {
        m_stat = STATUS_LMITS_MAX_TABLES;
        return;
    }
    if (m_dimpl->deftype == TYPE_SCHEMA_ZDF_NOPRELOAD)
    {
        m_stat = STATUS_NOSUPPORT_OP;  // nothing is stored
        return;
    }
    m_stat = 0;
    doClose();
    if (isOpen())
        return;  // the close was refused; its status stands
    if (m_dimpl->deftype == TYPE_SCHEMA_DDF)
    {
        char buf[TABLE_URI_SIZE];
        std::string dir = ownerRootDir(buf);
        for (const char* name : ddfFileNames())
        {
            // The database handle's own drop takes a file by URI (a
            // database object's drop takes a table name of its schema).
            db->nsdatabase::dropTable(ddfPath(dir, name).c_str());
            if (db->stat())
                break;
        }
    }
    else
        db->nsdatabase::dropTable(uri());
    m_stat = db->stat();
}

void dbdef::autoMakeSchema(bool nullKey)
{
    int mode = DEFAULT_COMPATIBLE_MODE;
    if (const schemaOwner* owner = dynamic_cast<const schemaOwner*>(nsdb()))
        mode = owner->schemaCompatibleMode();
    const char_qv savedKeynum = keyNum();
    setKeyNum(static_cast<char_qv>((nullKey ? 1 : 0) + ((mode & CMP_MODE_BINFD_DEFAULT_STR) ? 2 : 0)));
    restoreReadBuffer();
    m_datalen = m_buflen;
    qorp(OP_BUILD_SCHEMA);
    setKeyNum(savedKeynum);
}

void dbdef::synchronizeSeverSchema(short_qv i)
{
    if (!isUseQuorvella())
    {
        m_stat = STATUS_NOSUPPORT_OP;
        return;
    }
    tabledef* old = tableDefs(i);
    if (!testTablePtr(old) || i == TABLE_NUM_TMP)
    {
        m_stat = STATUS_INVALID_TABLE_IDX;
        return;
    }
    void* buf = readBuffer();
    if (!buf)
        return;
    std::string keyText = std::string(SERVER_SCHEMA_KEY) + old->fileName();
    std::vector<char> key(keyText.begin(), keyText.end());
    key.push_back(0);

    void* savedKeybuf = m_keybuf;
    const keylen_qv savedKeybuflen = m_keybuflen;
    const keylen_qv savedKeylen = m_keylen;
    setKeybuf(key.data());
    m_keylen = static_cast<keylen_qv>(key.size());
    restoreReadBuffer();
    m_datalen = m_buflen;
    std::uint16_t id = static_cast<std::uint16_t>(i);
    std::memcpy(buf, &id, sizeof(id));
    const char_qv savedKeynum = keyNum();
    setKeyNum(0);
    qorp(OP_SERVER_SQL);
    setKeyNum(savedKeynum);
    setKeybuf(savedKeybuf);
    m_keybuflen = savedKeybuflen;
    m_keylen = savedKeylen;
    if (m_stat)
        return;
    if (m_datalen == 0)
    {
        m_stat = STATUS_NOSUPPORT_OP;
        return;
    }
    // The server does not know the client's null mode.
    static_cast<uchar_qv*>(buf)[offsetof(tabledef, m_mysqlNullMode)] = old->m_mysqlNullMode;
    // The old block leaves the slot until the new one has taken its settings.
    m_dimpl->slots[i] = nullptr;
    tabledef* fresh = initReadAfter(i, static_cast<const tabledef*>(buf), m_datalen);
    if (!fresh)
    {
        m_dimpl->slots[i] = old;
        return;
    }
    m_stat = fresh->synchronize(old);
    std::free(old);
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
