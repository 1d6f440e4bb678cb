#pragma once
// database: the database object applications open by URI.  It is a database
// handle with a schema store (a schema table or file, the dictionary files,
// or none: schema-less on a server), the root directory or URI its tables
// live under, and the operations on a whole database and on its tables by
// name.  Outcomes are in stat().  Used by one thread at a time with its
// tables; the compatible mode is process-wide and set before opening.

#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/client/databaseUri.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/nsdatabase.h"

#include <memory>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class table;
class database;
struct dbimpl;

typedef bool (*deleteRecordFn)(database* db, table* tb, bool inkey);
typedef void (*copyDataFn)(database* db, table* tb, int total, int current, bool& cancel);

/// One entry of the field map of a copy, at the source field's index.
struct fieldChnageInfo
{
    short destIndex = -1;  ///< destination field of the same name; -1 none
    bool convert = false;  ///< the value goes through conversion, not raw bytes
};

/// The parameters of one table open.
struct openTablePrams
{
    tabledef* tableDef = nullptr;
    char uri[260] = {};
    short mode = 0;
    bool mysqlNull = false;
    bool uriFromDefinition = false;
    bool autoCreate = true;
    bool getDefinition = false;
    bool getDefaultImage = false;
    bool viaCallLibrary = false;
};

class database : public nsdatabase, public schemaOwner
{
    dbimpl* m_impl;

    void setDir(const char* dir) { setRootDir(dir); }
    bool failOpen();
    short setupOpenParams(openTablePrams& p, tabledef* def, short mode);
    void openParamsUri(openTablePrams& p, const char* text);
    void releaseStore();
    void copyEachFieldData(table* dest, table* src, fieldChnageInfo* map);
    static void copyFirstRead(table* src, short keyNum, bool viaCallLibrary);
    static void copyNextRead(table* src, short keyNum);

protected:
    database();
    ~database() override;
    void setLockReadOnly(bool v);
    short checkOpened() const;
    char* getTableUri(char* buf, const char* fileName);
    char* getTableUri(char* buf, short tableIndex);
    table* doOpenTable(openTablePrams* p, const char* ownerName);
    bool defaultImageCopy(const void* reply, short& tableIndex);

public:
    enum {
        CMP_MODE_OLD_NULL = 0,
        CMP_MODE_MYSQL_NULL = 1,
        CMP_MODE_BINFD_DEFAULT_STR = 2,
        CMP_MODE_OLD_BIN = 3,
        CMP_MODE_OLD_ALL = 2,
    };

    /// NULL when no call entry can be bound.
    static database* create();
    static void destroy(database* db);
    database(const database&) = delete;
    database& operator=(const database&) = delete;

    /// A new object sharing this object's schema store (made first when
    /// there is none), with its own engine slot and client identifier.  It
    /// keeps this object alive while it shares the store.  NULL on failure.
    database* clone();
    /// A new object on the same connection (shares its transactions): NULL
    /// when this object is not open or in a transaction.
    database* createAssociate();

    // nsdatabase slots
    bool doReopenDatabaseSchema() override;
    void* getExtendBufferForOpen(uint_qv& size) override;
    void release() override;
    void dropTable(const char* name) override;
    bool isOpened() const override;
    // own slots
    virtual table* createTableObject();
    virtual void doClose();
    virtual void doOpen(const char* uri, short schemaType, short mode, const char* ownerName);
    virtual bool onOpenAfter() { return true; }
    virtual bool onTableOpened(table*, short, short, bool) { return true; }
    /// The list for continuous operation, from malloc (the caller frees it).
    virtual char* getContinuousList(int);
    virtual void onCopyDataInternal(table* tb, int total, int current, bool& cancel);
    virtual void doConvertTable(short tableIndex, bool turbo, const char* ownerName);
    int defaultAutoIncSpace() const override { return 0; }

    // schemaOwner
    const char* rootDir() const override;
    int schemaCompatibleMode() const override { return compatibleMode(); }

    bool open(const char* uri, short schemaType = TYPE_SCHEMA_ZDF, short mode = QV_OPEN_READONLY,
              const char* dir = nullptr, const char* ownerName = nullptr);
    void create(const char* uri, short schemaType = TYPE_SCHEMA_ZDF);
    void drop(const char* uri = nullptr);
    void close(bool dropTemporary = false);
    char mode() const;
    dbdef* dbDef() const;
    void setRootDir(const char* dir);
    void* optionalData() const;
    void setOptionalData(void* v);
    bool tableReadOnly() const;
    void setTableReadOnly(bool v);
    bool autoSchemaUseNullkey() const;
    void setAutoSchemaUseNullkey(bool v);
    bool schemaLess() const;
    deleteRecordFn onDeleteRecord() const;
    void setOnDeleteRecord(deleteRecordFn f);
    copyDataFn onCopyData() const;
    void setOnCopyData(copyDataFn f);
    void getBtrVersion(btrVersions* vers);
    short aclReload();
    short continuous(char mode = QV_BACKUP_START, bool flag = false);
    static int compatibleMode();
    static void setCompatibleMode(int mode);

    // tables
    table* openTable(const char* name, short mode = QV_OPEN_NORMAL, bool autoCreate = true,
                     const char* ownerName = nullptr, const char* uri = nullptr);
    table* openTable(short tableIndex, short mode = QV_OPEN_NORMAL, bool autoCreate = true,
                     const char* ownerName = nullptr, const char* uri = nullptr);
    bool createTable(short tableIndex, const char* uri = nullptr);
    bool createTable(const char* sql);
    bool execSql(const char* sql) { return createTable(sql); }
    char* getSqlStringForCreateTable(const char* tableName, char* buffer, uint_qv* size);
    bool existsTableFile(short tableIndex, const char* ownerName = nullptr);

    // copy and conversion
    /// 0, -1 when the copy callback cancelled, else a status.  keyNum: a key
    /// to read by, -1 physical order, -3 already positioned, other negatives
    /// a filter of all records.  maxSkip bounds skipped records (-1: none).
    short copyTableData(table* dest, table* src, bool turbo, short keyNum, int maxSkip);
    /// Rebuilds the table under its definition at tableIndex from the old
    /// one kept in the backup slot; the outcome is in stat().
    void convertTable(short tableIndex, bool turbo, const char* ownerName = nullptr)
    {
        doConvertTable(tableIndex, turbo, ownerName);
    }
    /// Copies every table definition of source in one transaction.
    short assignSchemaData(const dbdef* source);
};

struct databaseDeleter
{
    void operator()(database* db) const { database::destroy(db); }
};
typedef std::unique_ptr<database, databaseDeleter> database_ptr;

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
