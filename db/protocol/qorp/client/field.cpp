// field: construction, null state, bytes, comparisons, filter support and
// the storage primitives of the integer, float and decimal forms.
#include "db/protocol/qorp/client/field.h"

#include "db/protocol/qorp/btrNumeric.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/fieldComp.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

bool isLongValue(std::uint8_t t) { return fieldType::isBlob(t); }

// ft_lvar is tested on its own because prefixBytes also gives it a fixed 2-byte prefix, whatever
// its length.
bool isPrefixed(std::uint8_t t) { return fieldType::hasLenPrefix(t) || t == ft_lvar; }

// Reads n bytes, lowest first: 01 02 03 with n = 3 gives 0x030201. The 8-byte case copies in host
// order, which matches the loop on a little-endian host.
std::uint64_t loadLE(const unsigned char* p, unsigned int n)
{
    if (n == 8)
    {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    std::uint64_t v = 0;
    for (unsigned int i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// Writes the low n bytes of v and drops the higher ones without notice, so callers limit the value
// first where that matters: 0x12345 with n = 2 is stored as 45 23.
void storeLE(unsigned char* p, unsigned int n, std::uint64_t v)
{
    for (unsigned int i = 0; i < n; ++i, v >>= 8)
        p[i] = static_cast<unsigned char>(v);
}

}  // namespace

void* field::ptr() const { return m_fd && m_ptr ? value() : nullptr; }

void field::markUpdated()
{
    // The flag sits on the shared definition, not on this view, so it is seen through every view
    // made from the same definition.
    const_cast<fielddef*>(m_fd)->flags.all |= FIELD_FLAG_UPDATED;
}

// ---------------------------------------------------------------- nulls

void field::nullPtrCache() const
{
    // A mask that is already set means the bit was located earlier or the view stands for a
    // missing record; both must be kept.
    if (m_nullMask || !m_fd || !m_ptr || !m_fd->isNullable() || !m_fd->nullbytes())
        return;
    // A null bit outside the null bytes (a damaged definition) would point
    // into the field data: such a field is taken as not nullable.
    if (m_fd->nullbit() / 8 >= m_fd->nullbytes())
        return;
    // The null bytes lie directly before m_ptr. With 2 null bytes and null bit 9 the address is
    // m_ptr - 2 + 1 and the mask is 0x02.
    m_nullPtr = m_ptr - m_fd->nullbytes() + m_fd->nullbit() / 8;
    m_nullMask = static_cast<unsigned char>(1 << (m_fd->nullbit() % 8));
}

void* field::nullPtr() const { return m_fd && m_ptr ? m_ptr - m_fd->nullbytes() : nullptr; }

bool field::isNull() const
{
    nullPtrCache();
    return m_nullMask && (*m_nullPtr & m_nullMask);
}

void field::setNull(bool v)
{
    nullPtrCache();
    // No mask means the field is not nullable. The second test keeps a missing record's view null,
    // since its mask points at the view's own byte and not at an image.
    if (!m_nullMask || m_nullPtr == &m_constByte)
        return;
    if (v)
        *m_nullPtr |= m_nullMask;
    else
        *m_nullPtr &= static_cast<unsigned char>(~m_nullMask);
    markUpdated();
}

// Decides a comparison by null state alone; 2 means undecided, so the values must be compared.
// Operator 10 gives 0 (a match) for a null field, operator 11 gives 0 for a field that is not
// null.
int field::nullComp(char code) const
{
    const bool null = isNull();
    if ((code & 0x0F) == 10)
        return null ? 0 : 1;
    if ((code & 0x0F) == 11)
        return null ? -1 : 0;
    return null ? -1 : 2;
}

// For ordering: null sorts before any value and two nulls are equal. Operators 10 and 11 look at
// this field only and ignore r.
int field::nullComp(const field& r, char code) const
{
    const int c = code & 0x0F;
    if (c == 10 || c == 11)
        return nullComp(code);
    const bool a = isNull(), b = r.isNull();
    if (a && b)
        return 0;
    if (a)
        return -1;
    if (b)
        return 1;
    return 2;
}

// Differs from nullComp in one case: when both sides are null the result is -1, not 0, so two
// nulls do not count as equal here.
int field::nullCompMatch(const field& r, char code) const
{
    const int c = code & 0x0F;
    if (c == 10 || c == 11)
        return nullComp(code);
    if (isNull())
        return -1;
    if (r.isNull())
        return 1;
    return 2;
}

int field::comp(const field& r, char flags) const
{
    // Only the operator bits go to the null test. Any result below 2 is final, and the value bytes
    // are then not read.
    const int n = nullComp(r, static_cast<char>(flags & 0x0F));
    if (n < 2)
        return n;
    if (!m_fd || !m_ptr || !r.m_fd || !r.m_ptr)
        return 0;
    // At most one of the two terms is nonzero for a field: a length prefix for prefixed types, the
    // length bytes before the address for long values.
    const int sizeBytes = static_cast<int>(prefixBytes()) + blobLenBytes();
    const compareFunc f = selectCompareFunc(m_fd->type, m_fd->len, static_cast<char>(flags | CMPLOGICAL_FIELD),
                                            sizeBytes, m_fd->charsetIndex());
    if (f)
        return f(reinterpret_cast<const char*>(value()), reinterpret_cast<const char*>(r.value()), r.m_fd->len);
    if (m_fd->isNumericType())
    {
        const double a = getFVdbl(), b = r.getFVdbl();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const unsigned int len = m_fd->len < r.m_fd->len ? m_fd->len : r.m_fd->len;
    // Only the shared length is compared; on a tie the shorter field comes first.
    const int c = std::memcmp(value(), r.value(), len);
    return c ? c : (m_fd->len < r.m_fd->len ? -1 : (m_fd->len > r.m_fd->len ? 1 : 0));
}

bool field::operator==(const char* s) const
{
    // A null field equals no text, not even the empty one. A null s is compared as the empty text.
    if (isNull())
        return false;
    return std::strcmp(getFVAstr(), s ? s : "") == 0;
}

// ---------------------------------------------------------------- bytes

unsigned int field::prefixBytes() const
{
    if (m_fd->type == ft_lvar)
        return 2;
    if (fieldType::hasLenPrefix(m_fd->type))
        return m_fd->len < 256 ? 1 : 2;
    return 0;
}

int field::blobLenBytes() const
{
    // A long value is a length followed by an 8-byte address, so a field of 10 bytes has 2 length
    // bytes. Zero means the field is no long value or has no room for a length.
    return m_fd && isLongValue(m_fd->type) && m_fd->len > 8 ? m_fd->len - 8 : 0;
}

// The prefix value of a prefixed type, never above the room after it.
unsigned int field::storedLength() const
{
    const unsigned int prefix = prefixBytes();
    if (m_fd->len < prefix)
        return 0;
    const unsigned int n = static_cast<unsigned int>(loadLE(value(), prefix));
    const unsigned int room = m_fd->len - prefix;
    // The stored prefix comes from the image and may be too large: in a field of 21 bytes with a
    // 1-byte prefix, a stored 50 is cut to 20, so readers stay inside the field.
    return n < room ? n : room;
}

// Returns the address of the bytes and sets size. For a long value the address is the one stored
// in the image, so the bytes lie outside the record. A view of nothing returns null and leaves
// size untouched.
void* field::getFVbin(unsigned int& size) const
{
    if (!m_fd || !m_ptr)
        return nullptr;
    const std::uint8_t t = m_fd->type;
    if (isPrefixed(t))
    {
        size = storedLength();
        return value() + prefixBytes();
    }
    if (isLongValue(t))
    {
        const int lb = blobLenBytes();
        if (lb <= 0 || lb > 4)
        {
            size = 0;
            return nullptr;
        }
        size = static_cast<unsigned int>(loadLE(value(), static_cast<unsigned int>(lb)));
        unsigned char* p = nullptr;
        // Copied bytewise because the address follows 1 to 4 length bytes and may be unaligned.
        std::memcpy(&p, value() + lb, sizeof(p));
        if (size == 0)
            return nullptr;
        return p;
    }
    size = m_fd->len;
    return value();
}

void field::setFV(const void* data, unsigned int size)
{
    if (!m_fd || !m_ptr)
        return;
    unsigned char* p = value();
    const std::uint8_t t = m_fd->type;
    if (!data)
    {
        // The bytes are cleared as well, so a field that is not nullable, where setNull does
        // nothing, ends up as zeros.
        std::memset(p, 0, m_fd->len);
        setNull(true);
        return;
    }
    setNull(false);
    if (isPrefixed(t))
    {
        const unsigned int prefix = prefixBytes();
        const unsigned int room = m_fd->len > prefix ? m_fd->len - prefix : 0;
        const unsigned int n = size < room ? size : room;
        // Clearing first leaves no remains of a longer earlier value behind the new one.
        std::memset(p, 0, m_fd->len);
        storeLE(p, prefix < m_fd->len ? prefix : m_fd->len, n);
        std::memcpy(p + prefix, data, n);
    }
    else if (isLongValue(t))
        storeLongText(static_cast<const char*>(data), size);
    else
    {
        std::memset(p, 0, m_fd->len);
        std::memcpy(p, data, size < m_fd->len ? size : m_fd->len);
    }
}

void field::setBin(const void* data, unsigned int size)
{
    if (!m_fd || !m_ptr)
        return;
    setFV(data, size);
    // setFV reaches markUpdated only through setNull, which skips fields that are not nullable;
    // this call covers those too.
    markUpdated();
}

void field::storeLongText(const char* bytes, std::size_t n)
{
    const int lb = blobLenBytes();
    unsigned char* p = value();
    std::memset(p, 0, m_fd->len);
    if (lb <= 0 || lb > 4)
        return;
    // The largest length the length bytes can hold: 1 byte allows 255, so a text of 300 bytes is
    // cut to 255.
    const std::uint64_t largest = (std::uint64_t(1) << (8 * lb)) - 1;
    if (n > largest)
        n = static_cast<std::size_t>(largest);
    // An empty value stays as the zeros written above, with length 0 and a null address.
    if (n == 0)
        return;
    // The list owns the copy: the caller's bytes may be a temporary.
    char* copy = new char[n + 1];
    std::memcpy(copy, bytes, n);
    // The terminator is extra and is not counted in the stored length.
    copy[n] = 0;
    const_cast<fielddefs*>(m_fds)->blobPushBack(copy);
    storeLE(p, static_cast<unsigned int>(lb), n);
    std::memcpy(p + lb, &copy, sizeof(copy));
}

void field::offsetBlobPtr(unsigned int offset)
{
    if (!m_fd || !m_ptr)
        return;
    // Only long values hold an address; moving the first word of any other
    // field would change its value.
    const int lb = blobLenBytes();
    if (lb <= 0)
        return;
    unsigned char* at = value() + lb;
    unsigned char* p = nullptr;
    std::memcpy(&p, at, sizeof(p));
    // A null address marks an empty value and must stay null instead of becoming a small invalid
    // address.
    if (!p)
        return;
    p += offset;
    std::memcpy(at, &p, sizeof(p));
}

// Turns a text ending in * into a prefix to compare with: "abc*" is stored back as "abc" and the
// result is true. It changes the shared definition: the padding options are replaced even when the
// result is false, and the fixed character types become plain string types on success.
bool field::isCompPartAndMakeValue()
{
    if (!m_fd || !m_ptr || !m_fd->isStringType())
        return false;
    fielddef* fd = const_cast<fielddef*>(m_fd);
    auto setPadOptions = [fd]() {
        if (fd->type == ft_string || fd->type == ft_wstring)
            fd->padCharOptions = PADCHAR_SAVED | PADCHAR_TRIM;
        else if (fd->type == ft_mychar || fd->type == ft_mywchar)
            fd->padCharOptions = PADCHAR_SAVED | PADCHAR_USE | PADCHAR_TRIM;
        else
            fd->padCharOptions = PADCHAR_SAVED;
    };
    setPadOptions();
    // An own copy is needed because the text read may lie in the record image, which setFVA
    // overwrites.
    std::string text = getFVAstr();
    if (text.empty() || text.back() != '*')
        return false;
    text.pop_back();
    if (fd->type == ft_mychar)
        fd->type = ft_string;
    else if (fd->type == ft_mywchar)
        fd->type = ft_wstring;
    // Run again because the type may just have changed, and the options depend on it.
    setPadOptions();
    setFVA(text.c_str());
    return true;
}

// ---------------------------------------------------------------- primitives

namespace {

enum intGroup { notInteger, signedInt, unsignedInt, myTimeInt };

intGroup groupOf(std::uint8_t t)
{
    switch (t)
    {
    case ft_integer: case ft_autoinc:
        return signedInt;
    case ft_date: case ft_time: case ft_logical: case ft_uinteger: case ft_bit: case ft_currency:
    case ft_timestamp: case ft_datetime: case ft_autoIncUnsigned: case ft_enum: case ft_set: case ft_myyear:
        return unsignedInt;
    case ft_mydate: case ft_mytime: case ft_mydatetime: case ft_mytimestamp:
        return myTimeInt;
    }
    return notInteger;
}

// Lengths outside these sets are not treated as integers: readValue64 then gives 0 and
// storeValue64 leaves the bytes alone. Signed types exclude 5, 6 and 7 bytes.
bool validIntLength(intGroup g, unsigned int len)
{
    switch (g)
    {
    case signedInt:
        return len == 1 || len == 2 || len == 3 || len == 4 || len == 8;
    case unsignedInt:
        return len >= 1 && len <= 8;
    case myTimeInt:
        return len >= 3 && len <= 8;
    default:
        return false;
    }
}

}  // namespace

std::int64_t field::readValue64() const
{
    const intGroup g = groupOf(m_fd->type);
    const unsigned int len = m_fd->len;
    if (!validIntLength(g, len))
        return 0;
    std::uint64_t v = loadLE(value(), len);
    // Extends the sign of short signed values: the 3 bytes FE FF FF load as 0xFFFFFE, bit 23 is
    // set, and the upper bits are filled to give -2. Unsigned and time types stay zero-extended.
    if (g == signedInt && len < 8 && (v >> (8 * len - 1)) & 1)
        v |= ~std::uint64_t(0) << (8 * len);
    return static_cast<std::int64_t>(v);
}

void field::storeValue64(std::int64_t v)
{
    const intGroup g = groupOf(m_fd->type);
    if (validIntLength(g, m_fd->len))
        storeLE(value(), m_fd->len, static_cast<std::uint64_t>(v));
}

double field::readValueDbl() const
{
    if (m_fd->type != ft_float && m_fd->type != ft_bfloat)
        return 0;
    if (m_fd->len == 4)
    {
        float f;
        std::memcpy(&f, value(), sizeof(f));
        return f;
    }
    // A 10-byte field uses its first 8 bytes as a double, the same layout storeValueDbl writes.
    if (m_fd->len == 8 || m_fd->len == 10)
    {
        double d;
        std::memcpy(&d, value(), sizeof(d));
        return d;
    }
    return 0;
}

void field::storeValueDbl(double v)
{
    if (m_fd->type != ft_float && m_fd->type != ft_bfloat)
        return;
    if (m_fd->len == 4)
    {
        const float f = narrowToFloat(v);
        std::memcpy(value(), &f, sizeof(f));
    }
    else if (m_fd->len == 8 || m_fd->len == 10)
        std::memcpy(value(), &v, sizeof(v));
}

// The field type is passed along because three numeric types share this path and storeNumeric gets
// the type to tell them apart.
void field::storeValueNumeric(double v) { storeNumeric(m_fd->type, value(), m_fd->len, m_fd->decimals, v); }

double field::readValueNumeric() const { return readNumeric(m_fd->type, value(), m_fd->len, m_fd->decimals); }

void field::storeValueDecimal(double v) { storePacked(value(), m_fd->len, m_fd->decimals, v); }

double field::readValueDecimal() const { return readPacked(value(), m_fd->len, m_fd->decimals); }

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
