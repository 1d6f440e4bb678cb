#pragma once
// Field definitions of a table definition.  fielddef_t<N> is the packed
// record of the stored and wire format (name of N bytes, then 60 bytes of
// attributes); fielddef_t<64> (124 bytes) is the current form, fielddef_t<20>
// (80 bytes) the older one, converted when read.  fielddef adds the
// operations and no data.  All multi-byte members are little-endian.  Plain
// data without locks: the owner of a definition serialises access.
//
// Long-value fields (types 50, 51, 60, 61) keep in a record image the data
// length in len - 8 bytes and then an 8-byte data address in the 8 bytes the
// field reserves (see sharedLayout.h); addresses are copied with memcpy.

#include "db/protocol/qorp/bitset.h"
#include "db/protocol/qorp/fieldTypes.h"
#include "db/protocol/qorp/flags.h"

#include <cstdint>

namespace hvn {
namespace db {
struct blobHeader;

namespace protocol {
namespace qorp {

// options bits
constexpr std::uint8_t FIELD_OPTION_NULLABLE = 0x01;
constexpr std::uint8_t FIELD_OPTION_MARIADB = 0x02;     // MariaDB 5.3 time format
constexpr std::uint8_t FIELD_OPTION_LEGACY_TIME = 0x04; // pre-5.6 time format

// padCharOptions bits
constexpr std::uint8_t PADCHAR_SAVED = 0x01;
constexpr std::uint8_t PADCHAR_USE = 0x02;
constexpr std::uint8_t PADCHAR_TRIM = 0x04;

// flags bits
constexpr std::uint16_t FIELD_FLAG_VIEW = 0x0001;
constexpr std::uint16_t FIELD_FLAG_UPDATED = 0x4000;
constexpr std::uint16_t FIELD_FLAG_DEFAULT_NULL = 0x8000;

/// The default value of a myTimeStamp field that means "the current time".
constexpr double DFV_TIMESTAMP_DEFAULT = 1.0;

#pragma pack(push, 1)
template <int N>
struct fielddef_t
{
    char m_name[N];                 //   0  name, NUL-terminated
    std::uint8_t type;              //  64  type code
    std::uint16_t len;              //  65  byte length in the record image
    std::uint8_t decimals;          //  67  digits after the point / fraction digits
    std::int8_t viewNum;            //  68  view column number
    std::uint16_t reserved69;       //  69
    double max;                     //  71
    double min;                     //  79
    std::uint8_t defValue[8];       //  87  default value (form by type)
    std::uint8_t reserved95;        //  95
    std::uint8_t reserved96;        //  96
    std::uint16_t reserved97;       //  97
    std::uint8_t reserved99;        //  99
    std::uint16_t pos;              // 100  offset after the null bytes; derived
    std::uint8_t m_nullbit;         // 102  bit in the null bitmap; derived
    std::uint8_t m_nullbytes;       // 103  size of the null bitmap; derived
    char m_chainChar[2];            // 104  one character and its terminator
    std::uint16_t ddfid;            // 106  dictionary id; digits of a myDecimal
    std::uint16_t reserved108;      // 108
    std::uint8_t reserved110;       // 110
    std::uint8_t nullValue;         // 111  Btrieve null value in a null key
    std::uint16_t reserved112;      // 112
    std::uint8_t reserved114;       // 114
    std::uint16_t keylen;           // 115  length as a key segment; 0 = len
    std::uint8_t m_charsetIndex;    // 117  character set; 0 = the table's
    std::uint16_t schemaCodePage;   // 118  code page of the schema; derived
    std::uint8_t padCharOptions;    // 120  PADCHAR_* bits
    std::uint8_t options;           // 121  FIELD_OPTION_* bits, others kept
    FLAGS flags;                    // 122  FIELD_FLAG_* bits, others kept

    void setSchemaCodePage(unsigned int cp) { schemaCodePage = static_cast<std::uint16_t>(cp); }
};
#pragma pack(pop)

typedef fielddef_t<64> fielddef_t_my;
typedef fielddef_t<20> fielddef_t_pv;

static_assert(sizeof(fielddef_t<64>) == 124, "fielddef_t<64> is 124 bytes");
static_assert(sizeof(fielddef_t<20>) == 80, "fielddef_t<20> is 80 bytes");

class fielddef : public fielddef_t<64>
{
public:
    // --- identity and text
    const char* name() const { return m_name; }
    const char* name(char*) const { return m_name; }
    const char* nameA() const { return m_name; }
    /// Copies at most 63 characters; NULL empties the name.
    void setName(const char* s);
    void setNameA(const char* s) { setName(s); }
    const char* chainChar() const { return m_chainChar; }
    /// Copies at most 1 character.
    void setChainChar(const char* s);
    const char* typeName() const { return getTypeName(type); }
    int align() const { return getTypeAlign(type); }

    // --- type families
    bool isStringType() const { return qorp::isStringType(type); }
    bool isPadCharType() const { return fieldType::isPadChar(type); }
    bool isIntegerType() const;
    bool isNumericType() const;
    bool isDateTimeType() const;
    bool isBlob() const { return fieldType::isBlob(type); }
    bool isKeyVarType() const { return (type >= ft_myvarchar && type <= ft_mywvarbinary) || isBlob(); }
    /// A small integer that a one-segment null key may make nullable.
    bool isNullKeysegType() const;

    // --- character sets and lengths
    std::uint8_t charsetIndex() const { return m_charsetIndex; }
    /// Wide types always get index 33 (utf16le).
    void setCharsetIndex(std::uint8_t index);
    /// The Windows code page of the character set; 0 outside 1 to 40.
    unsigned int codePage() const;
    void setLenByCharnum(std::uint16_t charnum);
    /// Characters the field holds.
    unsigned int charNum() const;
    /// Whether len is a whole number of characters.
    bool isValidCharNum() const;
    /// Rounds the length of types 40, 42, 44, 45 down to whole characters.
    void fixCharnum_bug();
    /// myDecimal only: stores digits and decimals and derives len.
    void setDecimalDigits(int digits, int decimals);

    // --- pad characters
    void setPadCharSettings(bool set, bool trim);
    bool isUsePadChar() const { return (padCharOptions & PADCHAR_USE) != 0; }
    bool isTrimPadChar() const { return (padCharOptions & PADCHAR_TRIM) != 0; }
    bool isPadCharOptionSaved() const { return (padCharOptions & PADCHAR_SAVED) != 0; }
    void setPadCharDefaultSettings();

    // --- nulls and time formats
    bool isNullable() const { return (options & FIELD_OPTION_NULLABLE) != 0; }
    void setNullable(bool nullable, bool defaultNull = true);
    bool isDefaultNull() const { return flags.bitF != 0; }
    void setOptions(std::uint8_t o) { options = o; }
    std::uint8_t nullbit() const { return m_nullbit; }
    std::uint8_t nullbytes() const { return m_nullbytes; }
    /// Types 48 and 49 only.
    void setTimeStampOnUpdate(bool on);
    bool isTimeStampOnUpdate() const;
    bool isLegacyTimeFormat() const { return (options & FIELD_OPTION_LEGACY_TIME) != 0; }

    // --- the value in a record image (p: the field's first byte)
    /// Length prefix bytes: 1 or 2 for types 10, 40-43; 2 for 13; else 0.
    std::uint8_t varLenBytes() const;
    /// len - 8 for long-value types, else 0.
    std::uint8_t blobLenBytes() const;
    unsigned int dataLen(const std::uint8_t* p) const;
    unsigned int blobDataLen(const std::uint8_t* p) const;
    unsigned int maxVarDatalen() const;
    const std::uint8_t* keyData(const std::uint8_t* p) const;
    unsigned int keyDataLen(const std::uint8_t* p) const;
    /// The stored data address of a long-value field (NULL for others).
    const std::uint8_t* blobDataPtr(const std::uint8_t* p) const;
    std::uint16_t maxKeylen() const { return keylen ? keylen : len; }
    std::uint8_t varLenByteForKey() const;
    /// Copies one packed value to its place; returns the bytes copied.
    unsigned int unPackCopy(std::uint8_t* to, const std::uint8_t* from) const;
    unsigned int compDataLen(const std::uint8_t* p, bool partial) const;
    /// Writes the field as a key segment at `to`; kblen 255 means `from` is
    /// the value in record form.  Returns the end of the segment.
    std::uint8_t* keyCopy(std::uint8_t* to, const std::uint8_t* from, std::uint16_t kblen,
                          bool isNull, bool keyNullable) const;
    /// Reads one segment of a key buffer; returns the next segment.
    const std::uint8_t* getKeyValueFromKeybuf(const std::uint8_t* kb, const std::uint8_t** data,
                                              std::uint16_t& len) const;
    /// Takes the next long value of a long-value reply into `field`,
    /// copying its bytes to `to`; returns the end of the copy.  A header
    /// whose current row is not below its row count changes nothing.
    std::uint8_t* setBlobFieldPointer(std::uint8_t* field, const blobHeader* hd, std::uint8_t* to,
                                      int fieldNum) const;

    // --- default values
    void setDefaultValue(const char* s);
    void setDefaultValue(std::int64_t v);
    void setDefaultValue(double d);
    void setDefaultValue(const bitset& b) { setDefaultValue(b.internalValue()); }
    double defaultValue() const;
    std::int64_t defaultValue64() const;
    /// The default as text in the calling thread's 512-byte buffer.
    const char* defaultValue_str() const;
    const char* defaultValue_strA(char* buf, unsigned int size) const;

    // --- comparison and merge
    bool operator==(const fielddef& r) const;
    bool operator!=(const fielddef& r) const { return !(*this == r); }
    /// Merges the client-side settings of `old` into this definition fetched
    /// from the server; returns 0.
    short synchronize(const fielddef* old);

private:
    enum defaultKind { dkNone, dkSigned, dkUnsigned, dkDouble, dkDateTime, dkBlob, dkText };
    defaultKind defaultForm() const;
    std::uint8_t prefixBytes() const { return len < 256 ? 1 : 2; }
    unsigned int charsizeOfField() const;
};
static_assert(sizeof(fielddef) == 124, "fielddef adds no data");

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
