// tabledef: construction, names, arrays, keys, comparison and merge.
#include "db/protocol/qorp/tabledef.h"

#include "db/protocol/qorp/timeFormat.h"
#include "rtl/platform/codePage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

// Implements the header-level work of a table definition held in one memory block: a fixed header,
// then the field array and the key array. The header stores each array's byte offset from the
// start of the block, not an address. The accessors return an array only while the stored offset
// equals the computed one, so setFielddefsPtr and setKeydefsPtr must run before lookups,
// synchronize or convertToUtf8Schema can see any entries. Copying and comparing cover the header
// alone, while synchronize also merges into the array entries.
const unsigned int CP_UTF8 = 65001;
const std::uint16_t NO_FIELD = 0xFFFF;
const std::uint8_t NO_KEY = 255;
const std::size_t NAME_COMPARE_LEN = 73;

// operator= and cleanup treat the header as raw bytes, so its layout is pinned here; a member that
// shifts one of these offsets stops the build.
static_assert(offsetof(tabledef, m_fileName) == 9 && offsetof(tabledef, m_tableName) == 275 &&
                  offsetof(tabledef, version) == 307 && offsetof(tabledef, m_onUpdateStampField) == 317 &&
                  offsetof(tabledef, flags) == 327 && offsetof(tabledef, optionFlags) == 332 &&
                  offsetof(tabledef, m_recordlen) == 336 && offsetof(tabledef, autoIncSpace) == 344 &&
                  offsetof(tabledef, schemaCodePage) == 350 && offsetof(tabledef, m_formatVersion) == 354 &&
                  offsetof(tabledef, m_defaultImage) == 359 && offsetof(tabledef, fieldDefsPtr) == 380 &&
                  offsetof(tabledef, keyDefsPtr) == 384,
              "tabledef header offsets");

// Lowers ASCII letters only: the same in every locale and code page.
void lowerAscii(char* s)
{
    // Bytes of 0x80 and above fall outside A to Z, so multi-byte UTF-8 characters pass through
    // unchanged.
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z')
            *s = static_cast<char>(*s - 'A' + 'a');
}

// Converts a text field of `size` bytes from codePage to UTF-8 in place; a
// result that does not fit is cut after its last whole character.
void toUtf8(char* field, std::size_t size, unsigned int codePage)
{
    // The longest field converted here is m_fileName, at most 266 bytes (offsets 9 to 274), so 300
    // units suffice when a byte yields no more than one unit.
    char16_t wide[300];
    std::size_t len = strnlen(field, size);
    std::size_t units = rtl::platform::toUtf16(codePage, field, len, wide, sizeof(wide) / sizeof(wide[0]));
    // One byte is held back so that the fill below always leaves a terminating zero; the fill also
    // clears what remains of a longer old text.
    std::size_t n = rtl::platform::fromUtf16(CP_UTF8, wide, units, field, size - 1);
    std::memset(field + n, 0, size - n);
}

}  // namespace

// Copies the header only. The entries of the field and key arrays are not copied and have to be
// transferred separately.
tabledef& tabledef::operator=(const tabledef& r)
{
    if (this == &r)
        return *this;
    std::uint32_t fields = fieldDefsPtr, keys = keyDefsPtr;
    std::memcpy(static_cast<void*>(this), &r, TABLEDEF_HEADER_SIZE);
    // The arrays belong to this block, not to the copied one.
    fieldDefsPtr = fields;
    keyDefsPtr = keys;
    return *this;
}

// Resets the header to an empty definition. Fields whose "none" value is not zero are set after
// the fill, because 0 is a valid field or key number. The array offsets become 0 as well, so the
// arrays must be attached again afterwards.
void tabledef::cleanup()
{
    std::memset(static_cast<void*>(this), 0, TABLEDEF_HEADER_SIZE);
    pageSize = 2048;
    m_onUpdateStampField = NO_FIELD;
    primaryKeyNum = parentKeyNum = replicaKeyNum = NO_KEY;
    schemaCodePage = CP_UTF8;
    m_formatVersion = 1;
    m_validationMaria = 1;
}

// Bounded copy that zero-fills the rest and always terminates: with size 4, "table" becomes "tab".
// A null source gives an empty text, and a size of 0 or less leaves dst untouched.
char* tabledef::toChar(char* dst, const char* src, int size)
{
    if (size <= 0)
        return dst;
    std::memset(dst, 0, static_cast<std::size_t>(size));
    if (src)
        std::strncpy(dst, src, static_cast<std::size_t>(size) - 1);
    return dst;
}

void tabledef::setFileName(const char* s)
{
    toChar(m_fileName, s, sizeof(m_fileName));
}

void tabledef::setTableName(const char* s)
{
    toChar(m_tableName, s, sizeof(m_tableName));
}

void tabledef::setValidationTarget(bool isMariadb, std::uint8_t minorVersion)
{
    m_validationMaria = isMariadb ? 1 : 0;
    m_validationMinor = minorVersion;
}

bool tabledef::legacyTimeForm(int decimals) const
{
    return isLegacyTimeForm(m_validationMaria != 0, m_validationMajor, m_validationMinor, decimals);
}

bool tabledef::isMariaTimeFormat() const
{
    return isMariaTimeForm(m_validationMaria != 0, m_validationMajor, m_validationMinor);
}

// Only the three MySQL time types have a legacy form, chosen by their decimals and the validation
// target; other types answer false.
bool tabledef::isLegacyTimeFormat(const fielddef& fd) const
{
    if (fd.type != ft_mytime && fd.type != ft_mydatetime && fd.type != ft_mytimestamp)
        return false;
    return legacyTimeForm(fd.decimals);
}

void tabledef::setMysqlNullMode(bool on)
{
    if (isMysqlNullMode() == on)
        return;
    // The flag is stored before the recalculation so that the record length is worked out under
    // the new mode.
    m_mysqlNullMode = on ? 1 : 0;
    calcReclordlen(false);
}

// The stored offset doubles as a validity mark: if it differs from the computed one, the result is
// null instead of a pointer to misplaced entries. Callers must check for null.
fielddef* tabledef::fieldDefs()
{
    return fieldDefsPtr == fieldsOffset()
               ? reinterpret_cast<fielddef*>(reinterpret_cast<char*>(this) + fieldsOffset())
               : nullptr;
}

const fielddef* tabledef::fieldDefs() const
{
    return const_cast<tabledef*>(this)->fieldDefs();
}

keydef* tabledef::keyDefs()
{
    // The extra zero test matters when both offsets are 0; without it the header itself would be
    // returned as key entries.
    return keyDefsPtr == keysOffset() && keyDefsPtr
               ? reinterpret_cast<keydef*>(reinterpret_cast<char*>(this) + keysOffset())
               : nullptr;
}

const keydef* tabledef::keyDefs() const
{
    return const_cast<tabledef*>(this)->keyDefs();
}

// Stores the currently computed offset, which makes the check in fieldDefs pass. Call it again
// whenever that offset changes.
fielddef* tabledef::setFielddefsPtr()
{
    fieldDefsPtr = fieldsOffset();
    return fieldDefs();
}

keydef* tabledef::setKeydefsPtr()
{
    keyDefsPtr = keysOffset();
    return keyDefs();
}

// Exact, case-sensitive search that returns the lowest matching index, or -1 when there is no
// match or no field array. A null name is searched as an empty one.
short tabledef::fieldNumByName(const char* name) const
{
    const fielddef* fds = fieldDefs();
    if (!fds)
        return -1;
    if (!name)
        name = "";
    std::size_t n = strnlen(name, NAME_COMPARE_LEN);
    for (int i = 0; i < fieldCount; ++i)
    {
        const char* fn = fds[i].m_name;
        // Comparing lengths first keeps "id" from matching "id2" and lets memcmp work on names
        // without a terminator.
        if (strnlen(fn, sizeof(fds[i].m_name)) == n && std::memcmp(fn, name, n) == 0)
            return static_cast<short>(i);
    }
    return -1;
}

// Looks at the leading segment only: a key on fields 2 and 5 is found for 2 but not for 5. The
// lowest key number wins.
short tabledef::findKeynumByFieldNum(short fieldNum) const
{
    const keydef* kds = keyDefs();
    for (int i = 0; kds && i < keyCount; ++i)
        if (kds[i].segmentCount && kds[i].segments[0].fieldNum == fieldNum)
            return static_cast<short>(i);
    return -1;
}

// The first segment's flags decide whether the key can be a null key at all; after that, one
// segment field with nullValue 0 is enough.
bool tabledef::isNullKey(const keydef& k) const
{
    if (!(k.segments[0].flags.all & (KEYFLAG_NULLALL | KEYFLAG_NULLANY)))
        return false;
    const fielddef* fds = fieldDefs();
    int n = k.segmentCount < MAX_KEY_SEGMENT ? k.segmentCount : MAX_KEY_SEGMENT;
    for (int j = 0; fds && j < n; ++j)
    {
        int f = k.segments[j].fieldNum;
        if (f < fieldCount && fds[f].nullValue == 0)
            return true;
    }
    return false;
}

bool tabledef::isNULLFieldFirstKeySegField(const keydef& k) const
{
    const fielddef* fds = fieldDefs();
    int f = k.segments[0].fieldNum;
    return (k.segments[0].flags.all & (KEYFLAG_NULLALL | KEYFLAG_NULLANY)) && k.segmentCount == 1 &&
           fds && f < fieldCount && fds[f].isNullKeysegType();
}

// True for null keys except the single-segment case recognized above. A two-segment key flagged on
// its first segment, with nullValue 0 on its second field, therefore returns true.
bool tabledef::isNeedNis(const keydef& k) const
{
    return !isNULLFieldFirstKeySegField(k) && isNullKey(k);
}

// Carries over attributes from an older definition of the table. File name, page size, field and
// key counts and primary key number stay those of this object. A null or identical argument
// changes nothing.
short tabledef::synchronize(const tabledef* old)
{
    if (!old || old == this)
        return 0;
    id = old->id;
    toChar(m_tableName, old->m_tableName, sizeof(m_tableName));
    preAlloc = old->preAlloc;
    version = old->version;
    m_inUse = old->m_inUse;
    m_mysqlNullMode = old->m_mysqlNullMode;
    m_onUpdateStampField = old->m_onUpdateStampField;
    parentKeyNum = old->parentKeyNum;
    replicaKeyNum = old->replicaKeyNum;
    optionFlags = old->optionFlags;
    reserved334 = old->reserved334;
    reserved338 = old->reserved338;
    reserved339 = old->reserved339;
    ddfid = old->ddfid;
    autoIncSpace = old->autoIncSpace;
    reserved348 = old->reserved348;
    reserved349 = old->reserved349;
    m_formatVersion = old->m_formatVersion;
    std::memcpy(reserved355, old->reserved355, sizeof(reserved355));
    flags = old->flags;

    fielddef* fds = fieldDefs();
    const fielddef* oldFds = old->fieldDefs();
    // Fields are paired by name, so reordered or inserted fields still find their old attributes;
    // old fields with no counterpart are skipped.
    for (int i = 0; fds && oldFds && i < old->fieldCount; ++i)
    {
        short n = fieldNumByName(oldFds[i].name());
        if (n >= 0)
            fds[n].synchronize(&oldFds[i]);
    }

    // Client-side key flags: null keys, duplicates, descending and the like.
    const std::uint16_t KEPT_FLAGS = 0x038E;
    keydef* kds = keyDefs();
    const keydef* oldKds = old->keyDefs();
    // Keys, unlike fields, are paired by position, and only as far as both definitions have keys.
    for (int i = 0; kds && oldKds && i < keyCount && i < old->keyCount; ++i)
    {
        int segs = std::min(kds[i].segmentCount, oldKds[i].segmentCount);
        for (int j = 0; j < segs && j < MAX_KEY_SEGMENT; ++j)
        {
            keySegment& s = kds[i].segments[j];
            const keySegment& o = oldKds[i].segments[j];
            // Flags are merged only where both segments name the same field. With 0x0101 here and
            // 0x0002 in the old key, the mask clears 0x0100 and the result is 0x0003.
            if (s.fieldNum == o.fieldNum)
                s.flags.all = static_cast<std::uint16_t>((s.flags.all & ~KEPT_FLAGS) |
                                                         (o.flags.all & KEPT_FLAGS));
        }
        kds[i].keyNumber = oldKds[i].keyNumber;
    }
    return 0;
}

void tabledef::convertToUtf8Schema()
{
    if (schemaCodePage == CP_UTF8)
        return;
    unsigned int cp = schemaCodePage;
    toUtf8(m_tableName, sizeof(m_tableName), cp);
    toUtf8(m_fileName, sizeof(m_fileName), cp);
    fielddef* fds = fieldDefs();
    for (int i = 0; fds && i < fieldCount; ++i)
    {
        toUtf8(fds[i].m_name, sizeof(fds[i].m_name), cp);
        toUtf8(fds[i].m_chainChar, sizeof(fds[i].m_chainChar), cp);
    }
    // Set last, as the mark that the names are converted; a later call returns at once instead of
    // converting UTF-8 text a second time.
    schemaCodePage = CP_UTF8;
}

// Compares header values only: the arrays count through fieldCount and keyCount, not their
// entries, and id and autoIncSpace are ignored.
bool tabledef::operator==(const tabledef& r) const
{
    if (this == &r)
        return true;
    // File names: case-insensitive, and a name without extension matches
    // the same name with one.
    char a[sizeof(m_fileName) + 1], b[sizeof(m_fileName) + 1];
    // The buffers are one byte larger than the field, so a name filling the whole field is kept in
    // full and still terminated.
    toChar(a, m_fileName, sizeof(a));
    toChar(b, r.m_fileName, sizeof(b));
    lowerAscii(a);
    lowerAscii(b);
    char* dotA = std::strrchr(a, '.');
    char* dotB = std::strrchr(b, '.');
    // The extension is dropped only when the other name has none: "users.dat" equals "users", but
    // "users.dat" and "users.bak" differ.
    if (dotA && !dotB)
        *dotA = 0;
    else if (dotB && !dotA)
        *dotB = 0;
    if (std::strcmp(a, b) != 0)
        return false;
    // Unlike the file name, the table name is compared case-sensitively.
    if (std::strncmp(m_tableName, r.m_tableName, sizeof(m_tableName)) != 0)
        return false;
    return pageSize == r.pageSize && preAlloc == r.preAlloc && fieldCount == r.fieldCount &&
           keyCount == r.keyCount && version == r.version && charsetIndex == r.charsetIndex &&
           m_onUpdateStampField == r.m_onUpdateStampField && flags.all == r.flags.all &&
           primaryKeyNum == r.primaryKeyNum && parentKeyNum == r.parentKeyNum &&
           replicaKeyNum == r.replicaKeyNum && optionFlags == r.optionFlags &&
           reserved334 == r.reserved334 && reserved338 == r.reserved338 &&
           reserved339 == r.reserved339 && ddfid == r.ddfid && reserved348 == r.reserved348 &&
           reserved349 == r.reserved349 && m_formatVersion == r.m_formatVersion;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
