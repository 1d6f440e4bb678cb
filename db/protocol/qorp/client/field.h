#pragma once
// field: a value view of one field of one record image.  It holds no value:
// every read converts the bytes of the image by the field definition, every
// write converts the caller's value into those bytes, within the field.  A
// view is cheap (four pointers and three bytes), passed by value, and valid
// while its definition, its definition list and the record image live and
// stay in place.  Texts a read returns live in the list's text buffer (or in
// the record image) until the list's owner resets it.  One thread at a time
// per definition list.  No operation sets a status or throws.

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/fielddef.h"

#include <cstdint>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class fielddefs;
class fieldsBase;
class table;

/// A double as a float; values beyond the float range become infinities.
float narrowToFloat(double v);

class field
{
public:
    /// A view of nothing: it may be assigned to; getters give "", 0, NULL.
    field() : m_fd(nullptr), m_ptr(nullptr), m_fds(nullptr), m_nullPtr(nullptr), m_nullMask(0), m_constByte(0) {}
    /// missingRecord: the view stands for a record that was not found and
    /// reads as null, whatever the bytes hold.
    field(unsigned char* ptr, const fielddef& fd, const fielddefs* fds, bool missingRecord = false)
        : m_fd(&fd), m_ptr(ptr), m_fds(fds), m_nullPtr(nullptr), m_nullMask(0), m_constByte(0)
    {
        if (missingRecord)
        {
            m_constByte = 0xFF;
            m_nullPtr = &m_constByte;
            m_nullMask = 1;
        }
    }
    field(const field& r)
        : m_fd(r.m_fd), m_ptr(r.m_ptr), m_fds(r.m_fds), m_nullPtr(nullptr), m_nullMask(0), m_constByte(r.m_constByte)
    {
        copyMissing(r);
    }
    field& operator=(const field& r)
    {
        m_fd = r.m_fd;
        m_ptr = r.m_ptr;
        m_fds = r.m_fds;
        m_constByte = r.m_constByte;
        m_nullPtr = nullptr;
        m_nullMask = 0;
        copyMissing(r);
        return *this;
    }

    const fielddef* def() const { return m_fd; }
    unsigned char type() const { return m_fd ? m_fd->type : static_cast<unsigned char>(ft_integer); }
    unsigned short len() const { return m_fd ? m_fd->len : 0; }
    /// The address of the value; NULL for a view of nothing.
    void* ptr() const;

    const char* c_str() const { return getFVAstr(); }
    const char* a_str() const { return getFVAstr(); }
    int i() const { return static_cast<int>(getFV64()); }
    short i16() const { return static_cast<short>(getFV64()); }
    int i8() const { return static_cast<int>(getFV64() & 0xFF); }
    std::int64_t i64() const { return getFV64(); }
    double d() const { return getFVdbl(); }
    float f() const { return narrowToFloat(getFVdbl()); }
    bitset getBits() const { return bitset(getFV64()); }
    void* getBin(unsigned int& size) const { return getFVbin(size); }
    /// setFV(data, size), then marks the field updated.
    void setBin(const void* data, unsigned int size);

    bool isNull() const;
    /// Nullable fields only; a view of a missing record stays null.
    void setNull(bool v);

    /// Orders this field against another of the same layout under the
    /// comparison byte `flags` (operator in bits 0 to 3): below 0, 0 or above
    /// 0; nulls first, two nulls equal.  Types without a raw compare rule are
    /// ordered by their numeric value or, for other types, by their bytes.
    int comp(const field& r, char flags) const;

    bool operator==(const char* s) const;
    bool operator!=(const char* s) const { return isNull() || !(*this == s); }
    bool operator==(int v) const { return !isNull() && static_cast<int>(getFV64()) == v; }
    bool operator!=(int v) const { return isNull() || !(*this == v); }
    bool operator==(short v) const { return !isNull() && static_cast<short>(getFV64()) == v; }
    bool operator!=(short v) const { return isNull() || !(*this == v); }
    bool operator==(std::int64_t v) const { return !isNull() && getFV64() == v; }
    bool operator!=(std::int64_t v) const { return isNull() || !(*this == v); }
    bool operator==(float v) const { return !isNull() && static_cast<float>(getFVdbl()) == v; }
    bool operator!=(float v) const { return isNull() || !(*this == v); }
    bool operator==(double v) const { return !isNull() && getFVdbl() == v; }
    bool operator!=(double v) const { return isNull() || !(*this == v); }

private:
    friend class fieldsBase;
    friend class table;
    friend class memoryRecord;
    friend class writableRecord;
    friend class recordsetImple;
    friend class recordsetQuery;
    friend class filter;
    friend struct logic;
    friend class groupFuncBase;
    friend struct fieldAccess;
    friend class activeTable;

    // --- values (conversions by type)
    const char* getFVAstr() const;
    const char16_t* getFVWstr() const;
    std::int64_t getFV64() const;
    double getFVdbl() const;
    void* getFVbin(unsigned int& size) const;
    void setFVA(const char* s);
    void setFVW(const char16_t* s);
    void setFV(std::int64_t v);
    void setFV(double v);
    void setFV(const void* data, unsigned int size);

    int getFVint() const { return static_cast<int>(getFV64()); }
    int getFVlng() const { return static_cast<int>(getFV64()); }
    short getFVsht() const { return static_cast<short>(getFV64()); }
    unsigned char getFVbyt() const { return static_cast<unsigned char>(getFV64()); }
    float getFVflt() const { return narrowToFloat(getFVdbl()); }
    const char* getFVstr() const { return getFVAstr(); }
    void setFV(const char* s) { setFVA(s); }
    void setFV(const std::string& s) { setFVA(s.c_str()); }
    void setFV(float v) { setFV(static_cast<double>(v)); }
    void setFV(unsigned char v) { setFV(static_cast<std::int64_t>(v)); }
    void setFV(short v) { setFV(static_cast<std::int64_t>(v)); }
    void setFV(int v) { setFV(static_cast<std::int64_t>(v)); }
    void setFV(const bitset& v) { setFV(v.internalValue()); }
    int blobLenBytes() const;

    // --- storage primitives
    std::int64_t readValue64() const;
    void storeValue64(std::int64_t v);
    double readValueDbl() const;
    void storeValueDbl(double v);
    void storeValueNumeric(double v);
    double readValueNumeric() const;
    void storeValueDecimal(double v);
    double readValueDecimal() const;
    void storeValueStrA(const char* s);
    void storeValueStrW(const char16_t* s);
    const char* readValueStrA() const;
    const char16_t* readValueStrW() const;
    void storeLongText(const char* bytes, std::size_t n);
    void storeMyDecimal(const char* text);
    const char16_t* widen(const char* s) const;
    void storeText(const char* s, const char16_t* w);
    void storeLongTextOf(const char* s, const char16_t* w);
    std::size_t putNarrow(unsigned char* dst, std::size_t room, const char* s, const char16_t* w) const;
    std::size_t putWide(char16_t* dst, std::size_t room, const char* s, const char16_t* w) const;
    void padNarrow(unsigned char* p, std::size_t n, bool usePad) const;
    const unsigned char* longValuePtr(unsigned int& m) const;
    const char* convertedText(const unsigned char* p, std::size_t m, bool trim) const;
    const char* copiedText(const unsigned char* p, std::size_t m, bool trim) const;
    const char* wideToAppText(const unsigned char* p, std::size_t units, bool trim) const;
    const char16_t* narrowToWideText(const unsigned char* p, std::size_t m, bool trim) const;
    const char16_t* copiedWideText(const unsigned char* p, std::size_t units, bool trim) const;
    unsigned char* value() const { return m_ptr + m_fd->pos; }
    unsigned int prefixBytes() const;
    unsigned int storedLength() const;
    void markUpdated();

    // --- nulls, comparison, filters
    /// A copy of a view of a missing record reads null too.
    void copyMissing(const field& r)
    {
        if (r.m_nullPtr == &r.m_constByte)
        {
            m_nullPtr = &m_constByte;
            m_nullMask = r.m_nullMask;
        }
    }
    void nullPtrCache() const;
    void* nullPtr() const;
    int nullComp(char code) const;
    int nullComp(const field& r, char code) const;
    int nullCompMatch(const field& r, char code) const;
    bool isCompPartAndMakeValue();
    void offsetBlobPtr(unsigned int offset);

    const fielddef* m_fd;
    unsigned char* m_ptr;
    const fielddefs* m_fds;
    mutable unsigned char* m_nullPtr;
    mutable unsigned char m_nullMask;
    unsigned char m_constByte;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
