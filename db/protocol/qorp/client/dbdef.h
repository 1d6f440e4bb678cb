#pragma once
// dbdef: the schema store of one database object.  It keeps the table
// definitions of the database in memory by table id (1 to 511; slot 512 holds
// the backup copy of a definition being edited) and stores them in a schema
// table on the server, in a schema file on a local engine, or in the three
// dictionary files "FILE.DDF", "FIELD.DDF" and "INDEX.DDF".  The store is
// itself a table handle on the schema table or file; it is shared (it does not
// count against the 150 tables of its database handle) and its owner drops the
// reference it holds on the database handle.
//
// Definition blocks are owned by the store (C allocator).  A table keeps the
// address of its slot (tableDefPtr) and follows the slot when the block is
// reallocated or replaced; a pointer into a block is invalid after the block
// is resized, replaced or freed.  Every operation leaves its outcome in
// stat().  One thread at a time, together with the database object.

#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/sharedLayout.h"
#include "db/protocol/qorp/tabledef.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

enum eSchemaType : short
{
    TYPE_SCHEMA_ZDF = 0,            ///< schema table (server) or schema file (engine)
    TYPE_SCHEMA_DDF = 1,            ///< the dictionary files
    TYPE_SCHEMA_ZDF_NOPRELOAD = 2,  ///< in memory only, no schema table opened
};

/// The slot of the backup copy; never a table id.
constexpr short TABLE_NUM_TMP = 512;
/// The highest table id.
constexpr short MAX_TABLE_ID = TABLE_NUM_TMP - 1;

/// What the schema store asks of the database object that owns it.  The
/// database object implements it beside its database handle; a handle that
/// does not gives the defaults: the folder of its URI, no auto-increment
/// space and the compatible mode 1.
class schemaOwner
{
public:
    /// The folder of the dictionary files (or the directory URI).
    virtual const char* rootDir() const = 0;
    /// The auto-increment space given to every loaded definition.
    virtual int defaultAutoIncSpace() const = 0;
    /// The process's compatible mode (bit 1: binary fields get text defaults).
    virtual int schemaCompatibleMode() const = 0;

protected:
    ~schemaOwner() = default;
};

class database;
class table;
class fileDDF;
class fieldDDF;
class indexDDF;
struct dbdimpl;

class dbdef : public nstable
{
    friend class database;
    friend class table;

    dbdimpl* m_dimpl;

    // Dictionary files (dbdefDdf.cpp).
    void createDDF(const char* uri);
    void openDdf(const char* dir, short_qv mode, const char* owner);
    void saveDDF(short_qv table, short_qv op, bool compatibleDdf);
    ushort_qv getDDFNewTableIndex();
    ushort_qv getDDFNewFieldIndex();
    void readDdfTables(fileDDF* file, fieldDDF* field, indexDDF* index);
    bool readDdfFields(short_qv table, fieldDDF* field, indexDDF* index, ushort_qv fileId);
    void addNullIndicators(short_qv table);
    short_qv saveDdfFile(fileDDF* file, short_qv table, short_qv op, bool compatibleDdf);
    short_qv saveDdfFields(fieldDDF* field, short_qv table, short_qv op, bool compatibleDdf);
    short_qv saveDdfIndexes(indexDDF* index, short_qv table, short_qv op);

    // Slots and blocks (dbdef.cpp).
    tabledef* slot(int i) const;
    void freeSlot(int i);
    void* readBuffer();
    void restoreReadBuffer();
    const char* ownerRootDir(char* buf) const;
    bool writeDefinition(short_qv table, ushort_qv op, uint_qv len);
    /// Inserts a zeroed key at pos without deriving the layout or writing.
    keydef* addKey(short_qv table, short_qv pos);

protected:
    /// Made by the database object: kind (eSchemaType) and open mode.
    dbdef(nsdatabase* db, short_qv deftype, short_qv mode);
    ~dbdef() override;

    void writeRecordData() override {}
    /// The key is the 2-byte table id at the start of the key buffer.
    keylen_qv writeKeyData() override { return 2; }
    void onReadAfter() override {}
    void doOpen(const char* uri, char_qv mode, const char* ownername) override;
    void doClose() override;

    // Members used by the database object and its tables.
    void* getBufferPtr(uint_qv& size);
    /// Replaces the default record image of definition i by a copy; a NULL
    /// image or size 0 only frees it.  False when the definition is absent
    /// or the copy cannot be allocated.
    bool setDefaultImage(short_qv i, const uchar_qv* image, ushort_qv size);
    /// Takes an image in as the definition with id tableCount() + 1.
    bool addSchemaImage(const tabledef* image, ushort_qv size, short_qv& index);
    bool testTablePtr(tabledef* def);
    /// Positions the handle on the record of table id.
    void moveById(short_qv id);
    static void convert(fielddef_t<64>& to, const fielddef_t<20>& from);
    /// Copies a stored image into a block of the current form; never reads
    /// past `len` bytes of `from`.
    static void tableDefCopy(tabledef* to, const tabledef* from, uint_qv len);
    /// Builds the in-memory definition of a read image into slot id; NULL
    /// (slot unchanged) when the image is unusable or memory runs out.
    tabledef* initReadAfter(short_qv id, const tabledef* image, uint_qv len);
    void allocDatabuffer();
    /// Asks the server to build the schema table from the database's tables.
    void autoMakeSchema(bool nullKey);
    static bool validLen(uchar_qv type, uint_qv len);
    static bool isPassKey(uchar_qv type);
    void renumberFieldNum(short_qv table, short_qv pos, short_qv kind);
    bool isUsedField(short_qv table, short_qv field);
    bool resizeAt(short_qv table, bool forKey);

public:
    short_qv tableCount() const;
    short_qv openMode() const;
    void* relateData() const;
    /// Frees the old block and returns a new zeroed one of size bytes.
    void* allocRelateData(int size);
    int version() const;
    /// v from 0 to 9; others are ignored.
    void setVersion(int v);
    short_qv deftype() const;

    /// The definition with id i (read from the store on first use); the
    /// backup for 512; NULL when absent.
    tabledef* tableDefs(int i);
    /// tableDefs(i), then the address of slot i (NULL outside 0 to 512).
    tabledef** tableDefPtr(int i);
    /// The definition in slot i as it is in memory, without reading it
    /// (NULL outside 0 to 512 or when not loaded).
    const tabledef* loadedTableDef(int i) const;
    /// The default record image of definition i and its size, or NULL.
    const uchar_qv* defaultImage(short_qv i, ushort_qv& size) const;

    /// Creates a new store on a local engine (kind 0) or the dictionary
    /// files (kind 1) at uri.
    void create(const char* uri);
    /// Closes the store and deletes its file or files.
    void drop();
    void reopen(char_qv mode = QV_OPEN_READONLY);
    /// Takes the server's current definition of table i, keeping the
    /// client-side settings.
    void synchronizeSeverSchema(short_qv i);

    // Lookup.
    short_qv tableNumByName(const char* name);
    short_qv fieldNumByName(short_qv table, const char* name);
    short_qv findKeynumByFieldNum(short_qv table, short_qv field);
    short_qv fieldNumByViewNum(short_qv table, short_qv viewNum);
    static uint_qv fieldValidLength(eFieldQuery query, uchar_qv type);

    // Validation and writing.
    short_qv validateTableDef(short_qv table);
    void updateTableDef(short_qv table, bool compatibleDdf = true);
    void insertTable(tabledef* def);
    void deleteTable(short_qv table);
    void renumberTable(short_qv table, short_qv newId);

    // Fields and keys; each reallocates the block.
    fielddef* insertField(short_qv table, short_qv pos);
    void deleteField(short_qv table, short_qv pos);
    keydef* insertKey(short_qv table, short_qv pos);
    void deleteKey(short_qv table, short_qv pos);

    // The backup in slot 512.
    void pushBackup(short_qv table);
    /// True when the definition differs from the backup.
    bool compAsBackup(short_qv table);
    void popBackup(short_qv table);

    /// Writes the engine's create spec of a definition into spec,
    /// a buffer of specSize bytes (16 plus 16 per key segment are needed:
    /// status 22 and nothing written when it is smaller).
    void getFileSpec(fileSpec* spec, short_qv table, uint_qv specSize);
    /// The same for a caller whose buffer holds what the definition needs.
    void getFileSpec(fileSpec* spec, short_qv table) { getFileSpec(spec, table, ~uint_qv(0)); }
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
