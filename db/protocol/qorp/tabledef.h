#pragma once
// tabledef: one table definition.  A block of memory holds the packed
// 388-byte header, then fieldCount field definitions (124 bytes each), then
// keyCount key definitions (26 bytes each).  The block is the record of the
// schema store and the image exchanged with the server; the schema store owns
// it (C allocator).  Plain data: the owner serialises access.
//
// 64-bit layout.  The stored header keeps its size and offsets.  The words
// that held 32-bit pointers in memory hold no address here:
//   bytes 359..362 m_defaultImage  0 in memory; the schema store keeps a
//                                  table's default record image itself
//   bytes 380..383 fieldDefsPtr    0, or 388: the field array follows the
//                                  header in this block
//   bytes 384..387 keyDefsPtr      0, or 388 + 124 * fieldCount: the key
//                                  array follows the fields in this block
// fieldDefs() and keyDefs() derive the arrays from the block and give NULL
// for a header that stands alone (a stored image read without set-up gives
// NULL too unless its words hold exactly these offsets).

#include "db/protocol/qorp/fielddef.h"
#include "db/protocol/qorp/flags.h"
#include "db/protocol/qorp/keydef.h"

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

constexpr unsigned int TABLEDEF_HEADER_SIZE = 388;

// optionFlags bits
constexpr std::uint16_t TABLE_OPTION_VARFIELD = 0x0400;    // a field of type 40 to 43 or 53
constexpr std::uint16_t TABLE_OPTION_BLOB = 0x0800;        // a long-value field
constexpr std::uint16_t TABLE_OPTION_FIXEDBINARY = 0x1000; // a field of type 53

#pragma pack(push, 1)
struct tabledef
{
    tabledef() { cleanup(); }
    tabledef(const tabledef& r) { cleanup(); *this = r; }
    /// Copies the 388-byte header; this header's own array offsets stay.
    tabledef& operator=(const tabledef& r);

    /// Zeroes the header and sets the defaults of a new definition; the
    /// arrays are detached.  Only the header is touched.
    void cleanup();

    // --- names
    const char* fileName() const { return m_fileName; }
    const char* fileNameA() const { return m_fileName; }
    const char* tableName() const { return m_tableName; }
    const char* tableNameA() const { return m_tableName; }
    /// At most 265 characters; NULL empties the name.
    void setFileName(const char* s);
    void setFileNameA(const char* s) { setFileName(s); }
    /// At most 31 characters; NULL empties the name.
    void setTableName(const char* s);
    void setTableNameA(const char* s) { setTableName(s); }
    static char* toChar(char* dst, const char* src, int size);

    // --- derived record layout
    std::uint8_t nullfields() const { return m_nullfields; }
    std::uint8_t nullbytes() const { return m_nullbytes; }
    std::uint8_t inUse() const { return m_inUse; }
    std::uint16_t recordlen() const { return m_recordlen; }
    std::uint16_t recordlenServer() const { return m_recordlen; }
    bool isMysqlNullMode() const { return m_mysqlNullMode != 0; }
    /// Derives positions, null bits and the record length (unless in use,
    /// when force is false; force resets the use count).
    void calcReclordlen(bool force);
    void setMysqlNullMode(bool on);

    // --- server time formats
    void setValidationTarget(bool isMariadb, std::uint8_t minorVersion);
    /// Whether a time field of the definition is stored in the pre-5.6 form.
    bool isLegacyTimeFormat(const fielddef& fd) const;
    /// Whether the server stores times in the MariaDB 5.3 forms.
    bool isMariaTimeFormat() const;

    // --- the arrays of the block
    fielddef* fieldDefs();
    const fielddef* fieldDefs() const;
    keydef* keyDefs();
    const keydef* keyDefs() const;
    /// Attach the arrays after the block was created, loaded, copied or
    /// resized; return them.
    fielddef* setFielddefsPtr();
    keydef* setKeydefsPtr();

    int size() const { return TABLEDEF_HEADER_SIZE + 124 * fieldCount + 26 * keyCount; }
    /// Index of the first field named exactly `name` (case-sensitive); -1.
    short fieldNumByName(const char* name) const;
    short findKeynumByFieldNum(short fieldNum) const;
    bool isNullKey(const keydef& k) const;
    bool isNULLFieldFirstKeySegField(const keydef& k) const;
    bool isNeedNis(const keydef& k) const;

    // --- record images
    /// Packs a record image in place (size: bytes after the null bitmap);
    /// returns the packed length with the bitmap, 0 for a bad image.
    unsigned int pack(char* ptr, unsigned int size) const;
    /// Expands a packed record in place (size: packed bytes after the
    /// bitmap; the buffer holds a whole record); returns the record length
    /// with the bitmap, or 0 when the image is bad or would not fit.
    unsigned int unPack(char* ptr, unsigned int size) const;

    // --- merge and compare
    /// Takes the client-side settings of `old` (the definition held before)
    /// into this definition fetched from the server; returns 0.
    short synchronize(const tabledef* old);
    /// Converts the names from schemaCodePage to UTF-8.
    void convertToUtf8Schema();
    /// Compares the headers (not the fields and keys).
    bool operator==(const tabledef& r) const;

    // ------------------------------------------------------------ stored bytes
    std::uint16_t id;                 //   0  table id (1 to 512)
    union
    {
        std::uint16_t pageSize;       //   2  engine page size
        std::uint16_t varSize;        //   2  size() - 4 in a server schema
    };
    std::uint16_t preAlloc;           //   4
    std::uint16_t fieldCount;         //   6
    std::uint8_t keyCount;            //   8
    char m_fileName[266];             //   9
    char m_tableName[32];             // 275
    std::int16_t version;             // 307
    std::uint8_t charsetIndex;        // 309  0 = from the ANSI code page
    std::uint8_t m_nullfields;        // 310  derived
    std::uint8_t m_nullbytes;         // 311  derived
    std::uint8_t m_inUse;             // 312  tables working from the definition
    std::uint8_t m_mysqlNullMode;     // 313
    std::uint8_t m_validationMaria;   // 314
    std::uint8_t m_validationMajor;   // 315  0 = unknown
    std::uint8_t m_validationMinor;   // 316
    std::uint16_t m_onUpdateStampField; // 317  0xFFFF = none
    std::uint8_t reserved319[8];      // 319
    FLAGS flags;                      // 327  engine file flags
    std::uint8_t primaryKeyNum;       // 329  255 = none
    std::uint8_t parentKeyNum;        // 330
    std::uint8_t replicaKeyNum;       // 331
    std::uint16_t optionFlags;        // 332  TABLE_OPTION_* bits, others kept
    std::uint16_t reserved334;        // 334
    std::uint16_t m_recordlen;        // 336  derived, null bitmap included
    std::uint8_t reserved338;         // 338
    std::uint8_t reserved339;         // 339
    std::uint16_t ddfid;              // 340
    std::uint16_t fixedRecordLen;     // 342
    std::uint32_t autoIncSpace;       // 344
    std::uint8_t reserved348;         // 348
    std::uint8_t reserved349;         // 349
    std::uint32_t schemaCodePage;     // 350
    std::uint8_t m_formatVersion;     // 354  1 = 124-byte fields, 0 = 80-byte
    std::uint8_t reserved355[4];      // 355
    std::uint8_t m_defaultImage[4];   // 359  see the layout note above
    std::uint8_t reserved363[17];     // 363
    std::uint32_t fieldDefsPtr;       // 380  see the layout note above
    std::uint32_t keyDefsPtr;         // 384  see the layout note above

private:
    unsigned int fieldsOffset() const { return TABLEDEF_HEADER_SIZE; }
    unsigned int keysOffset() const { return TABLEDEF_HEADER_SIZE + 124u * fieldCount; }
    bool legacyTimeForm(int decimals) const;
};
#pragma pack(pop)
static_assert(sizeof(tabledef) == TABLEDEF_HEADER_SIZE, "tabledef header is 388 bytes");

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
