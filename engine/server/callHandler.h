#pragma once
// Serves the calls of one connection on the engine core: maps the URIs of
// table requests to files of the data folder, answers what only the server
// knows (versions, the open reply's bookmark length, update and delete by
// key, the reopen after a reconnection), keeps the reopen data in the
// position block and waits out record locks for the lock-wait timeout.
// One per connection, used by its thread only.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/definition.h"
#include "engine/core/engine.h"
#include "engine/server/buffer.h"
#include "engine/server/credentials.h"
#include "engine/server/dataFolder.h"
#include "engine/wire/frame.h"

namespace hvn {
namespace engine {
namespace server {

struct ServerContext;
class ConnectionEntry;
struct OpenRequest;

class CallHandler {
public:
    /// `stopping`, when given, ends lock waits once it is true; `user` is
    /// the name the connection logged in with.
    CallHandler(Engine& engine, SessionId session, const DataFolder& folder, unsigned lockWaitSeconds,
                char serverType = 'M', const std::atomic<bool>* stopping = nullptr,
                const std::string& user = std::string());

    /// Ends the connection's continuous operation.
    ~CallHandler();
    CallHandler(const CallHandler&) = delete;
    CallHandler& operator=(const CallHandler&) = delete;

    /// The login settings operation 96 reloads (none: 96 answers 41).
    void setCredentials(const Credentials* credentials) { m_credentials = credentials; }

    /// The server and the connection's registry entry the monitor commands
    /// (operation 94) and the rights checks use; without them 94 answers 41.
    void setMonitor(const ServerContext* ctx, std::shared_ptr<ConnectionEntry> self);

    /// Serves one call and builds its reply frame into `out`; returns the
    /// reply's status.
    short serve(const wire::Call& call, wire::Bytes& out);

private:
    /// One request to the core, before the working buffers are filled.
    struct Step {
        unsigned short op = 0;
        signed char keynum = 0;
        bool datalen = false;
        const unsigned char* data = nullptr;
        std::size_t dataSent = 0;
        std::size_t capacity = 0;
        bool grown = false;  // capacity beyond the caller's room
        const unsigned char* key = nullptr;
        std::size_t keySent = 0;
        std::size_t keyLength = 0;
    };
    /// What of the working buffers goes back to the caller.
    struct Parts {
        bool data = true;
        bool key = true;
    };

    Step stepOf(const wire::Call& c, bool mayGrow) const;
    /// The step of a call whose key names a table: the key becomes the
    /// table's file.  0 or the status of a bad name.
    short mappedStep(const wire::Call& c, const std::string& name, Step& s);
    short run(const Step& s);
    short runOnce(const Step& s);
    /// A reply the server makes itself: n bytes into the data buffer.
    void setReply(const void* p, std::size_t n);

    short plain(const wire::Call& c);
    short open(const wire::Call& c, Parts& parts);
    short create(const wire::Call& c, Parts& parts);
    short mappedKey(const wire::Call& c, Parts& parts);
    short version(const wire::Call& c, Parts& parts);
    short directory(const wire::Call& c, Parts& parts);
    short byKey(const wire::Call& c, Parts& parts);
    short reopen(const wire::Call& c, Parts& parts);
    // tables from definitions (callHandlerTables.cpp)
    /// The definition of the table the last mapped key names (NULL: the
    /// table has none).
    std::shared_ptr<const TableDefinition> mappedDefinition();
    std::string longFieldLayout(const TableDefinition* def);
    /// The open reply (sharedLayout.h) of the table just opened.
    std::string openReply(const OpenRequest& request, std::size_t room, const TableDefinition* def);
    short definitionOf(const std::string& path, std::string& image);
    short longValues(const wire::Call& c, Parts& parts);
    short buildSchema(const wire::Call& c, Parts& parts);
    short timestampMode(const wire::Call& c, Parts& parts);
    short withLongValues(short readStatus);
    // update checks and stamps (callHandlerStamps.cpp)
    struct OpenTable {
        std::shared_ptr<const TableDefinition> def;  // NULL: made from a file spec
        signed char timestampMode = 0;              // TIMESTAMP_VALUE_CONTROL
        std::string path;                           // its file
    };
    typedef std::array<unsigned char, 12> TableKey;
    static TableKey tableKeyOf(const unsigned char* posblk);
    /// The table open on the request's position block, or NULL.
    const OpenTable* openTable(const wire::Call& c) const;
    short write(const wire::Call& c);
    short writeMany(const wire::Call& c);
    /// Reads the current record again as it is stored now; 0 or a status.
    short storedCurrent(std::string& record);
    enum WriteKind { INSERTING, UPDATING, DELETING };
    /// Checks the stamp of a written image against the stored record's
    /// (when checked) and gives the image with the stamp its mode writes
    /// (empty: the image goes as it came); 0, 80 (the stored stamp is not
    /// the one read) or 22.
    short checkAndStamp(const OpenTable& t, const unsigned char* data, std::size_t n, const std::string* stored,
                        bool checked, WriteKind kind, std::string& image);
    /// The same for a change by key on the record found by it; 171 compares
    /// its 8 data bytes.
    short stampCheckByKey(const OpenTable* t, const wire::Call& c, const std::string& found, std::string& image);

    // monitor and control (callHandlerConnMgr.cpp)
    /// 0, or the status that refuses the call before it runs (the
    /// transaction block, the administrator's rights).
    short monitorGate(const wire::Call& c);
    short monitor(const wire::Call& c, Parts& parts);
    short monitorList(const wire::Call& c, int command, Parts& parts);
    short monitorControl(const wire::Call& c, int command);
    short monitorTexts(Parts& parts);
    /// Counts the call's use of tables, transactions and snapshots.
    void noteUse(const wire::Call& c, short status);
    short refused(const std::string& what);

    // SQL text (callHandlerSql.cpp)
    short createFromSql(const wire::Call& c, Parts& parts);
    short replyStatement(const std::string& image, std::size_t room, Parts& parts);
    short statementOfSent(const wire::Call& c, Parts& parts);
    short statementOfTable(const wire::Call& c, Parts& parts);
    static std::string keyText(const wire::Call& c);
    // whole databases (callHandlerDatabase.cpp)
    /// 0, or 85 when another connection's continuous operation holds the
    /// file past the lock-wait timeout.
    short awaitUnheld(const std::string& path);
    short heldCheck(const wire::Call& c);
    short reloadLogins(const wire::Call& c, Parts& parts);
    short dropDatabase(const std::string& database, Parts& parts);
    short continuous(const wire::Call& c, Parts& parts);
    // snapshots (callHandlerSnapshots.cpp)
    short beginSnapshot(const wire::Call& c, Parts& parts);

    void afterSuccess(unsigned short op, signed char keynum);
    void savePosition(signed char keynum);
    void clearPosition();

    Engine& m_engine;
    SessionId m_session;
    const DataFolder& m_folder;
    unsigned m_lockWaitMs;
    char m_serverType;
    const std::atomic<bool>* m_stopping;
    std::string m_user;
    std::string m_database;  // of the last URI: bare table names are in it
    const Credentials* m_credentials = nullptr;

    bool m_hasPosblk = false;
    unsigned char m_posblk[128];
    unsigned char m_clientId[16];
    Buffer m_data;
    std::size_t m_capacity = 0;  // of the last request to the core
    unsigned int m_datalen = 0;
    std::size_t m_sent = 0;    // data bytes the caller sent
    bool m_replied = false;    // m_datalen is a reply length
    Buffer m_key;
    std::string m_pathKey;
    std::string m_pathData;
    std::uint8_t m_replyFlags = 0;  // QORP_REPLY_* beyond the parts
    std::map<TableKey, OpenTable> m_tables;
    Buffer m_scratch;
    const ServerContext* m_ctx = nullptr;
    std::shared_ptr<ConnectionEntry> m_self;
    std::string m_monitorTexts;  // the long texts the last list left for 93
    bool m_textsPending = false;
    std::set<std::string> m_inTransaction;  // client ids
    std::set<std::string> m_inSnapshot;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn
