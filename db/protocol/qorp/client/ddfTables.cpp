// Table handles on the data-dictionary files and the files' create
// specifications.
#include "db/protocol/qorp/client/ddfTables.h"

#include "db/protocol/qorp/sharedLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Describes the three dictionary files and moves their records between packed bytes and handle
// members. DDF_FILES holds each file's record length and keys, from which ddfFileSpec builds the
// create spec. The handles share ddfTable, which owns the record buffer and opens the file. For
// each handle, writeRecordData packs the members into that buffer, onReadAfter unpacks it and
// writeKeyData builds the search key for the current key number. The members must be set before a
// record or key is written.
constexpr std::uint16_t DDF_PAGE_SIZE = 4096;
constexpr std::uint8_t EXT_UNSIGNED = 14;  // unsigned binary
constexpr std::uint8_t EXT_STRING = 0;

// One key segment. pos counts from 1, so it is the record offset plus one: the field's offset
// member lies at byte 25 of fieldDdfRecord and is given as 26.
struct segmentSpec
{
    std::uint16_t pos, len, flags;
    std::uint8_t type;
};

// Segments are listed flat; a segment with flag 0x0010 is continued by the next one in the same
// key. FIELD.DDF thus has 5 keys from 8 segments: three single ones, then one of two and one of
// three. A change to a record layout must be carried over to these positions.
struct ddfFile
{
    const char* name;
    std::uint16_t recordLength;
    int keyCount;
    int segmentCount;
    segmentSpec segments[8];  // keys in order
};

// Key flags: 0x0104 extended type and binary, +1 duplicates, +2 modifiable,
// 0x0010 segmented, 0x0502 extended type, modifiable, case-insensitive.
const ddfFile DDF_FILES[] = {
    {DDF_FILE_NAME, sizeof(fileDdfRecord), 2, 2,
     {{1, 2, 0x0104, EXT_UNSIGNED}, {3, 20, 0x0502, EXT_STRING}}},
    {DDF_FIELD_NAME, sizeof(fieldDdfRecord), 5, 8,
     {{1, 2, 0x0104, EXT_UNSIGNED},
      {3, 2, 0x0107, EXT_UNSIGNED},
      {5, 20, 0x0503, EXT_STRING},
      {3, 2, 0x0116, EXT_UNSIGNED},
      {5, 20, 0x0502, EXT_STRING},
      {3, 2, 0x0117, EXT_UNSIGNED},
      {26, 2, 0x0117, EXT_UNSIGNED},
      {30, 1, 0x0107, EXT_UNSIGNED}}},
    {DDF_INDEX_NAME, sizeof(indexDdfRecord), 3, 5,
     {{1, 2, 0x0105, EXT_UNSIGNED},
      {3, 2, 0x0105, EXT_UNSIGNED},
      {1, 2, 0x0116, EXT_UNSIGNED},
      {5, 2, 0x0116, EXT_UNSIGNED},
      {7, 2, 0x0106, EXT_UNSIGNED}}},
};

// Pads with blanks and writes no terminator. "id" in a width of 20 becomes 2 characters and 18
// blanks; a text longer than the width is cut.
void putText(char* field, std::size_t width, const char* text)
{
    std::size_t n = strnlen(text, width);
    std::memcpy(field, text, n);
    std::memset(field + n, ' ', width - n);
}

// The member must have room for width + 1 bytes. Padding blanks are kept here; ddfText removes
// them.
void getText(char* member, const char* field, std::size_t width)
{
    std::memcpy(member, field, width);
    member[width] = 0;
}

template <typename T>
T recordOf(const unsigned char* p)
{
    // Copying the bytes out avoids reading a struct through a raw buffer pointer, so T must be
    // trivially copyable.
    T r;
    std::memcpy(&r, p, sizeof(r));
    return r;
}

keylen_qv putKey(unsigned char* key, const void* value, std::size_t len)
{
    std::memcpy(key, value, len);
    return static_cast<keylen_qv>(len);
}

}  // namespace

// dbdef::drop walks this order and stops at the first file that can't be dropped.
std::array<const char*, 3> ddfFileNames()
{
    return {DDF_FILE_NAME, DDF_FIELD_NAME, DDF_INDEX_NAME};
}

std::string ddfPath(const std::string& dir, const char* name)
{
    if (dir.empty())
        return name;
    const char last = dir.back();
    // After one of these the name can follow directly: "data" gives "data/" plus the name, while a
    // URI ending in "dbfile=" gets no slash.
    if (last == '=' || last == '/' || last == '\\')
        return dir + name;
    return dir + "/" + name;
}

// Fills spec for the named file and returns the bytes used. It returns 0, with the buffer
// untouched, when the name is unknown or specSize is too small. The name must match exactly,
// including case.
unsigned int ddfFileSpec(const char* name, void* spec, unsigned int specSize)
{
    for (const ddfFile& f : DDF_FILES)
    {
        if (std::strcmp(f.name, name) != 0)
            continue;
        const unsigned int len = static_cast<unsigned int>(sizeof(layout::fileSpecHeader) +
                                                           sizeof(layout::keySpec) * f.segmentCount);
        if (len > specSize)
            return 0;
        // Members not set below, such as the file flags, stay zero.
        std::memset(spec, 0, len);
        fileSpec* fs = static_cast<fileSpec*>(spec);
        fs->recLen = f.recordLength;
        fs->pageSize = DDF_PAGE_SIZE;
        fs->indexCount = static_cast<std::uint16_t>(f.keyCount);
        layout::keySpec* ks = fs->keySpecs();
        for (int i = 0; i < f.segmentCount; ++i)
        {
            const segmentSpec& s = f.segments[i];
            ks->keyPos = s.pos;
            ks->keyLen = s.len;
            ks->keyFlags = s.flags;
            ks->extendedType = s.type;
            ++ks;
        }
        return len;
    }
    return 0;
}

// Reads a padded field up to its width or a zero byte, drops trailing blanks and then limits the
// length to max. Since trimming comes first, a cut can leave a blank at the end: "ab cd" with max
// 3 gives "ab ". An all-blank field gives an empty string.
std::string ddfText(const char* field, std::size_t width, std::size_t max)
{
    std::size_t n = strnlen(field, width);
    while (n && field[n - 1] == ' ')
        --n;
    return std::string(field, std::min(n, max));
}

// ------------------------------------------------------------- the handles

ddfTable::ddfTable(nsdatabase* db, keylen_qv recordLength) : nstable(db), m_recordLength(recordLength)
{
    setData(std::calloc(recordLength, 1));
    setBuflen(m_pdata ? recordLength : 0);
    setKeybuf(m_keybufArea);
    setKeybuflen(sizeof(m_keybufArea));
    if (!m_pdata)
        setStat(STATUS_CANT_ALLOC_MEMORY);
}

ddfTable::~ddfTable()
{
    std::free(m_pdata);
    // The base destructor runs after this one and must not find a pointer to freed memory.
    m_pdata = nullptr;
}

void ddfTable::openFile(const char* dir, char_qv mode, const char* owner, const char* name)
{
    m_dir = dir ? dir : "";
    // Named with its class so that the base open runs and not the doOpen of the handle that called
    // here.
    nstable::doOpen(ddfPath(m_dir, name).c_str(), mode, owner);
    setBuflen(m_recordLength);
    setDatalen(m_recordLength);
    setKeyNum(0);
}

fileDDF::fileDDF(nsdatabase* db) : ddfTable(db, sizeof(fileDdfRecord)) {}

void fileDDF::doOpen(const char* dir, char_qv mode, const char* owner)
{
    openFile(dir, mode, owner, DDF_FILE_NAME);
}

// The record is built in a zeroed local, which also gives the reserved bytes their zeros, and then
// copied over the whole buffer.
void fileDDF::writeRecordData()
{
    fileDdfRecord r;
    std::memset(&r, 0, sizeof(r));
    r.id = id;
    putText(r.name, sizeof(r.name), name);
    putText(r.location, sizeof(r.location), location);
    r.flags = flags;
    std::memcpy(record(), &r, sizeof(r));
}

void fileDDF::onReadAfter()
{
    const fileDdfRecord r = recordOf<fileDdfRecord>(record());
    id = r.id;
    getText(name, r.name, sizeof(r.name));
    getText(location, r.location, sizeof(r.location));
    flags = r.flags;
}

keylen_qv fileDDF::writeKeyData()
{
    unsigned char* key = m_keybufArea;
    if (keyNum() == 1)
    {
        // The key has to be padded like the stored name, or the comparison over 20 bytes would not
        // match. Other key numbers use the two-byte id.
        putText(reinterpret_cast<char*>(key), DDF_NAME_SIZE, name);
        return static_cast<keylen_qv>(DDF_NAME_SIZE);
    }
    return putKey(key, &id, sizeof(id));
}

fieldDDF::fieldDDF(nsdatabase* db) : ddfTable(db, sizeof(fieldDdfRecord)) {}

void fieldDDF::doOpen(const char* dir, char_qv mode, const char* owner)
{
    openFile(dir, mode, owner, DDF_FIELD_NAME);
}

void fieldDDF::writeRecordData()
{
    fieldDdfRecord r;
    std::memset(&r, 0, sizeof(r));
    r.id = id;
    r.fileId = fileId;
    putText(r.name, sizeof(r.name), name);
    r.dataType = dataType;
    r.offset = offset;
    r.size = size;
    r.decimals = decimals;
    r.flags = flags;
    std::memcpy(record(), &r, sizeof(r));
}

void fieldDDF::onReadAfter()
{
    const fieldDdfRecord r = recordOf<fieldDdfRecord>(record());
    id = r.id;
    fileId = r.fileId;
    getText(name, r.name, sizeof(r.name));
    dataType = r.dataType;
    offset = r.offset;
    size = r.size;
    decimals = r.decimals;
    flags = r.flags;
}

keylen_qv fieldDDF::writeKeyData()
{
    unsigned char* key = m_keybufArea;
    switch (keyNum())
    {
    case 1:
        return putKey(key, &fileId, sizeof(fileId));
    case 2:
        putText(reinterpret_cast<char*>(key), DDF_NAME_SIZE, name);
        return static_cast<keylen_qv>(DDF_NAME_SIZE);
    case 3:
        // Key 3 has two segments, so its parts are joined without a gap: fileId in bytes 0 and 1,
        // the padded name from byte 2, 22 bytes in all.
        putKey(key, &fileId, sizeof(fileId));
        putText(reinterpret_cast<char*>(key) + sizeof(fileId), DDF_NAME_SIZE, name);
        return static_cast<keylen_qv>(sizeof(fileId) + DDF_NAME_SIZE);
    }
    return putKey(key, &id, sizeof(id));
}

indexDDF::indexDDF(nsdatabase* db) : ddfTable(db, sizeof(indexDdfRecord)) {}

void indexDDF::doOpen(const char* dir, char_qv mode, const char* owner)
{
    openFile(dir, mode, owner, DDF_INDEX_NAME);
}

void indexDDF::writeRecordData()
{
    // The initializers follow the member order of indexDdfRecord, and the two must be kept in
    // step. The five values fill all 10 bytes, so no clearing is needed.
    const indexDdfRecord r = {fileId, fieldId, number, part, flags};
    std::memcpy(record(), &r, sizeof(r));
}

void indexDDF::onReadAfter()
{
    const indexDdfRecord r = recordOf<indexDdfRecord>(record());
    fileId = r.fileId;
    fieldId = r.fieldId;
    number = r.number;
    part = r.part;
    flags = r.flags;
}

// Key 1 searches by field id. Otherwise the table's fileId is used, which is the whole of key 0
// and the leading segment of key 2.
keylen_qv indexDDF::writeKeyData()
{
    if (keyNum() == 1)
        return putKey(m_keybufArea, &fieldId, sizeof(fieldId));
    return putKey(m_keybufArea, &fileId, sizeof(fileId));
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
