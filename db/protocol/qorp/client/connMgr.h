#pragma once
// The connection manager: monitors and controls a server through operation
// 94 (the command in the key number) on a connection of its own.  Lists
// come back as connection records and are kept in a connRecords list
// (copies share its long texts); control commands answer by status.  Used
// by one thread at a time together with its database handle.

#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/sharedLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace quorvella {
namespace connection {

#pragma pack(push, 1)
/// One record of a monitor reply, 88 bytes, little-endian.  The first
/// eight bytes are the connection id or a value (`longValue`; for a long
/// text its address); in table rows they are the delete and insert counts.
struct record
{
    union
    {
        std::int64_t conId;
        std::int64_t longValue;
        struct
        {
            std::uint32_t delCount;
            std::uint32_t insCount;
        } counts;
    };
    std::uint32_t id;
    union
    {
        std::uint32_t db;
        std::uint32_t readCount;
    };
    union
    {
        std::uint32_t updCount;
        std::uint32_t type;  ///< value rows: 0 integer, 1 text in name, 2 long text
    };
    char name[layout::CONN_RECORD_NAME_SIZE];
    std::uint8_t status;

    enum : std::uint8_t
    {
        inTransaction = 0x01,
        inSnapshot = 0x02,
        openNormal = 0x04,
        openReadOnly = 0x08,
        openEx = 0x10,
        openReadOnlyEx = 0x20,
    };
    enum : std::uint32_t
    {
        typeInteger = 0,
        typeText = 1,
        typeLongText = 2,
    };

    std::uint32_t delCountOf() const { return counts.delCount; }
    std::uint32_t insCountOf() const { return counts.insCount; }
    /// The value as text: the decimal integer, the name or the long text
    /// (NULL-safe: "" when a long text is missing).  `buf` holds the integer's
    /// text (24 bytes suffice).
    const char* value(char* buf, std::size_t size) const;
    /// The long text's address, or NULL.
    const char* longText() const;
};
#pragma pack(pop)

static_assert(sizeof(record) == layout::CONN_RECORD_SIZE, "connection record is 88 bytes");
static_assert(offsetof(record, id) == 8 && offsetof(record, db) == 12 && offsetof(record, updCount) == 16 &&
                  offsetof(record, name) == layout::CONN_RECORD_NAME &&
                  offsetof(record, status) == layout::CONN_RECORD_STATUS,
              "connection record offsets");

}  // namespace connection
}  // namespace quorvella

namespace protocol {
namespace qorp {
namespace client {

/// A growable byte buffer for the long texts of a list.
struct stringBuffer
{
    char* ptr = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    explicit stringBuffer(std::size_t cap);
    ~stringBuffer();
    stringBuffer(const stringBuffer&) = delete;
    stringBuffer& operator=(const stringBuffer&) = delete;
    /// Appends n bytes and a zero; the address of the copy, or NULL when it
    /// would pass the capacity (the buffer never moves).
    const char* append(const char* p, std::size_t n);
};

/// The list of a monitor command.  Copies share the long texts.
class connRecords
{
public:
    typedef quorvella::connection::record record;

    connRecords();
    connRecords(const connRecords& r);
    connRecords& operator=(const connRecords& r);
    ~connRecords();

    void clear();
    record& operator[](unsigned i) { return m_records[i]; }
    const record& operator[](unsigned i) const { return m_records[i]; }
    std::size_t size() const { return m_records.size(); }

    static connRecords* create();
    static connRecords* create(const connRecords& r);
    void release();

private:
    friend class connMgr;
    std::vector<record> m_records;
    std::shared_ptr<stringBuffer> m_texts;
};


/// High-availability role and flags.
enum eHaRole
{
    HA_ROLE_SLAVE = 0,
    HA_ROLE_MASTER = 1,
    HA_ROLE_NONE = 2,
    HA_RESTORE_ROLE = 4,
    HA_ENABLE_FAILOVER = 8,
};

class database;

class connMgr : public nstable
{
public:
    typedef connRecords records;

    /// On the database object given (not owned); ends with release().
    static connMgr* create(database* db);
    /// The same on a bare database handle (db() is then NULL).
    static connMgr* create(nsdatabase* db);

    /// Connects the handle on a new connection to the server of the URI.
    bool connect(const char* uri);
    void disconnect();
    database* db() const { return m_database; }

    const records& connections();
    const records& inUseDatabases(std::int64_t connid);
    const records& inUseTables(std::int64_t connid, int dbid);
    const records& databases();
    const records& sysvars();
    const records& schemaTables(const char* dbname);
    const records& tables(const char* dbname);
    const records& views(const char* dbname);
    const records& slaveStatus(const char* channel = nullptr);
    const records& statusvars();
    const records& slaveHosts();
    const records& extendedvars();
    const records& channels(bool withLock = false);

    void postDisconnectOne(std::int64_t connid);
    void postDisconnectAll();
    bool haLock();
    void haUnlock();
    bool setRole(int role);
    bool setTrxBlock(bool v);
    bool setEnableFailover(bool v);

    static void removeSystemDb(records& recs);
    static const char* sysvarName(unsigned index);
    static const char* statusvarName(unsigned index);
    static const char* extendedVarName(unsigned index);
    const char* slaveStatusName(unsigned index) const;

    /// The server plug-in's and the database server's versions of the
    /// last connect.
    const qorp::btrVersion& pluginVersion() const { return m_plugin; }
    const qorp::btrVersion& serverVersion() const { return m_server; }

    /// Converts `len` bytes of 100-byte records into 88-byte records at
    /// `to` (distinct memory); returns the 88-byte length.
    static unsigned convertOldRecords(const void* from, unsigned len, void* to, bool tableRows);
    /// Takes the long texts of the header at `header` into the list; false
    /// (and the list without texts) when a value is out of bounds.
    static bool takeLongTexts(records& recs, const hvn::db::blobHeader* header);

private:
    connMgr(nsdatabase* db, database* object);
    ~connMgr() override;

    void writeRecordData() override {}
    void onReadAfter() override {}

    const records& list(int command, const void* key = nullptr, unsigned keyLength = 0,
                        bool tableRows = false);
    const records& listWithTexts(int command, const void* key = nullptr, unsigned keyLength = 0);
    void control(int command);
    bool versionAllows();
    void restoreKey();

    records m_records;
    std::int64_t m_keyArea[2];
    nsdatabase* m_db;
    database* m_database;
    std::string m_uri;
    qorp::btrVersion m_plugin;
    qorp::btrVersion m_server;
    std::vector<unsigned char> m_requestKey;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
