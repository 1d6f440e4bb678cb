#pragma once
// Raw comparisons of field values.  A comparison is bound once to a compare
// function, chosen by the field's type code, its length, the comparison byte
// and the size of its length prefix, and to a judge function chosen by the
// operator; each record is then tested by calling the two in turn on the
// record bytes in place.  The client (field views, record-set queries) and the
// engine core (filters) use these same functions, and their order is the
// engine's key order (engine/core/keyCodec.cpp), so a filter, a sort and a
// join mean the same everywhere.
//
// Every function here is pure: no allocation, no conversion, no locale, no
// state.  They may be called from any thread.

#include "db/protocol/qorp/qorpBase.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

/// Operator codes: bits 0 to 3 of a comparison byte.
enum eCompType
{
    eEqual = 1,
    eGreater = 2,
    eLess = 3,
    eNotEq = 4,
    eGreaterEq = 5,
    eLessEq = 6,
    eBitAnd = 8,
    eNotBitAnd = 9,
    eIsNull = 10,
    eIsNotNull = 11,
};

/// Flags in the upper bits of a comparison byte.
constexpr unsigned char CMPLOGICAL_VAR_COMP_ALL = 16;     ///< compare a variable value whole, length included
constexpr unsigned char CMPLOGICAL_CMPACS = 32;           ///< not used by these functions
constexpr unsigned char CMPLOGICAL_FIELD = 64;            ///< the right side is another field of a record
constexpr unsigned char CMPLOGICAL_CASEINSENSITIVE = 128; ///< letters compare without case

/// Links of filter terms.
enum combineType
{
    eCend = 0,
    eCand = 1,
    eCor = 2,
};

/// Compares the value at `left` (the record's field bytes) with `right`.
/// Negative, 0 or positive as left is less than, equal to or greater than
/// right.  `len` is the compare length bound with the function: the field
/// length for fixed-width types (at most `len` bytes are read).  The
/// variable-length and long-value rules read the lengths their prefixes give;
/// whoever binds them keeps a prefix within its field's room.
typedef int (*compareFunc)(const char* left, const char* right, int len);

/// Turns the result of a compare function into the term's truth.
typedef bool (*judgeFunc)(int compareResult);

/// The code of an operator text ("=", ">=", "<>i", "<==>", ...) by exact,
/// case-sensitive comparison; 255 for any other text or NULL.
uchar_qv getFilterLogicTypeCode(const char* logic);

/// The compare rule for a field of type code `type` and length `len` under
/// the comparison byte `logType`.  `sizeBytes` is the field's length-prefix
/// size (variable-length prefix plus long-value length).  NULL when the type
/// has no client-side comparison or `sizeBytes` does not fit the type.
/// Case-insensitive text folds ASCII letters only.
compareFunc selectCompareFunc(uchar_qv type, ushort_qv len, char logType, int sizeBytes);

/// The same for text of the character set `charsetIndex`: under
/// CMPLOGICAL_CASEINSENSITIVE the byte after a lead byte of Shift-JIS, cp932,
/// GBK or Big5 is compared unfolded, as the engine's key order does.
compareFunc selectCompareFunc(uchar_qv type, ushort_qv len, char logType, int sizeBytes,
                              uchar_qv charsetIndex);

/// The judge for the operator in bits 0 to 3 of `logType`; NULL for eIsNull
/// and eIsNotNull (decided from the null indicator) and for invalid codes.
judgeFunc selectJudgeFunc(char logType);

/// The six judges.
bool isEqual(int r);
bool isGreater(int r);
bool isLess(int r);
bool isNotEqual(int r);
bool isGreaterEqual(int r);
bool isLessEqual(int r);

/// Compares `n` UTF-16 units (unaligned, little-endian) as unsigned 16-bit
/// numbers: 0 when all are equal, else -1 or 1 by the first difference.
int compareU16(const char* a, const char* b, int n);

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
