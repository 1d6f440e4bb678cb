// The selection of compare and judge functions.
#include "db/protocol/qorp/fieldComp.h"

#include "db/protocol/qorp/fieldCompRules.h"
#include "db/protocol/qorp/fieldTypes.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

using namespace compareRules;

namespace {

// Type codes the record-set query passes for the legacy time formats of
// ft_mytime, ft_mydatetime and ft_mytimestamp.
constexpr uchar_qv LEGACY_MYTIME = 56;
constexpr uchar_qv LEGACY_MYDATETIME = 57;
constexpr uchar_qv LEGACY_MYTIMESTAMP = 58;
// selectCompareFunc refuses higher codes before its switch.
constexpr uchar_qv LAST_COMPARED_TYPE = 62;

// Turns the run-time length into a rule of fixed width: a length of 3 takes entry 2, compareInt<3,
// Signed>. The sign plays no part in a bit test.
template <bool Signed>
compareFunc integerRule(ushort_qv len, bool bitAnd)
{
    static const compareFunc values[8] = {
        compareInt<1, Signed>, compareInt<2, Signed>, compareInt<3, Signed>, compareInt<4, Signed>,
        compareInt<5, Signed>, compareInt<6, Signed>, compareInt<7, Signed>, compareInt<8, Signed>};
    static const compareFunc bits[8] = {compareBits<1>, compareBits<2>, compareBits<3>, compareBits<4>,
                                        compareBits<5>, compareBits<6>, compareBits<7>, compareBits<8>};
    // Any width orders by value, as the key order does; a bit test wider
    // than 8 bytes tests the first eight.
    if (len >= 1 && len <= 8)
        return bitAnd ? bits[len - 1] : values[len - 1];
    // A length of 0 also comes here; with no bytes to read, both rules then report equal.
    return bitAnd ? compareBitsWide : compareIntBytes<Signed>;
}

// Lead-byte kind and termination become template arguments here, once per binding, so the loop
// over the bytes does not have to choose between them for each record.
compareFunc foldedFixedRule(leadBytes lead, bool terminated)
{
    switch (lead)
    {
    case leadBytes::sjis:
        return terminated ? compareFixed<foldedData<leadBytes::sjis, true>>
                          : compareFixed<foldedData<leadBytes::sjis, false>>;
    case leadBytes::gbkBig5:
        return terminated ? compareFixed<foldedData<leadBytes::gbkBig5, true>>
                          : compareFixed<foldedData<leadBytes::gbkBig5, false>>;
    default:
        return terminated ? compareFixed<foldedData<leadBytes::none, true>>
                          : compareFixed<foldedData<leadBytes::none, false>>;
    }
}

// Any prefix size other than 1 is bound as 2 bytes; the size is not checked here or by the caller.
template <class Data>
compareFunc varRule(int sizeBytes, bool whole)
{
    if (sizeBytes == 1)
        return whole ? compareVar<1, Data, true> : compareVar<1, Data, false>;
    return whole ? compareVar<2, Data, true> : compareVar<2, Data, false>;
}

// sizeBytes indexes the tables directly and must be 1 to 4; selectCompareFunc checks this before
// it asks for a long-value rule. withField tells whether the right side holds a pointer, as a
// record does, or the data itself right behind its length.
template <class Data, bool Whole>
compareFunc longRuleOf(int sizeBytes, bool withField)
{
    static const compareFunc inlined[4] = {compareLong<1, Data, Whole, false>, compareLong<2, Data, Whole, false>,
                                           compareLong<3, Data, Whole, false>, compareLong<4, Data, Whole, false>};
    static const compareFunc fielded[4] = {compareLong<1, Data, Whole, true>, compareLong<2, Data, Whole, true>,
                                           compareLong<3, Data, Whole, true>, compareLong<4, Data, Whole, true>};
    return withField ? fielded[sizeBytes - 1] : inlined[sizeBytes - 1];
}

template <class Data>
compareFunc longRule(int sizeBytes, bool whole, bool withField)
{
    return whole ? longRuleOf<Data, true>(sizeBytes, withField) : longRuleOf<Data, false>(sizeBytes, withField);
}

// Variable-length (`isLong` false) or long-value rules over narrow data.
compareFunc narrowRule(bool isLong, bool ci, leadBytes lead, int sizeBytes, bool whole, bool withField)
{
    // Without folding the bytes compare as they are, so the character set does not matter.
    // withField reaches only the long-value rules, as a variable-length value has its data in
    // place on both sides.
    if (!ci)
        return isLong ? longRule<bytesData>(sizeBytes, whole, withField) : varRule<bytesData>(sizeBytes, whole);
    switch (lead)
    {
    case leadBytes::sjis:
        // The data ends by its length, so a zero byte inside it is compared like any other; hence
        // the false in all three foldings.
        typedef foldedData<leadBytes::sjis, false> sjisData;
        return isLong ? longRule<sjisData>(sizeBytes, whole, withField) : varRule<sjisData>(sizeBytes, whole);
    case leadBytes::gbkBig5:
        typedef foldedData<leadBytes::gbkBig5, false> gbkData;
        return isLong ? longRule<gbkData>(sizeBytes, whole, withField) : varRule<gbkData>(sizeBytes, whole);
    default:
        typedef foldedData<leadBytes::none, false> asciiData;
        return isLong ? longRule<asciiData>(sizeBytes, whole, withField) : varRule<asciiData>(sizeBytes, whole);
    }
}

}  // namespace

compareFunc selectCompareFunc(uchar_qv type, ushort_qv len, char logType, int sizeBytes)
{
    return selectCompareFunc(type, len, logType, sizeBytes, 0);
}

// Splits the comparison byte into its flags and picks the rule by type. For example 0x91 is 128 +
// 16 + 1: equal, the whole value, without case. The operator itself is left to selectJudgeFunc,
// apart from the bit test, which needs a rule of its own.
compareFunc selectCompareFunc(uchar_qv type, ushort_qv len, char logType, int sizeBytes, uchar_qv charsetIndex)
{
    const uchar_qv b = static_cast<uchar_qv>(logType);
    const bool ci = (b & CMPLOGICAL_CASEINSENSITIVE) != 0;
    const bool whole = (b & CMPLOGICAL_VAR_COMP_ALL) != 0;
    const bool withField = (b & CMPLOGICAL_FIELD) != 0;
    // Bit 3 is set in eBitAnd (8) and eNotBitAnd (9). It is also set in eIsNull and eIsNotNull,
    // but for those selectJudgeFunc gives no judge.
    const bool bitAnd = (b & 8) != 0;
    const leadBytes lead = leadBytesOf(charsetIndex);
    if (type > LAST_COMPARED_TYPE)
        return nullptr;
    switch (type)
    {
    case ft_integer: case ft_autoinc: case ft_currency:
        return integerRule<true>(len, bitAnd);
    case ft_date:
        // Day, month and a signed year: the key order's year sign.
        if (len == 4 && !bitAnd)
            return compareInt<4, true>;
        return integerRule<false>(len, bitAnd);
    case ft_time: case ft_logical: case ft_uinteger: case ft_timestamp: case ft_mydate:
    case ft_autoIncUnsigned: case ft_enum: case ft_set: case LEGACY_MYTIME: case LEGACY_MYDATETIME:
    case LEGACY_MYTIMESTAMP: case ft_myyear:
        return integerRule<false>(len, bitAnd);
    // Compared from the first byte on, which therefore weighs most, while the integer rules start
    // from the last byte.
    case ft_bit:
        return bitAnd ? compareBitsWide : compareFixed<bytesData>;
    case ft_string: case ft_mychar:
        return ci ? foldedFixedRule(lead, false) : compareFixed<bytesData>;
    case ft_zstring: case ft_note:
        return ci ? foldedFixedRule(lead, true) : compareFixed<textData>;
    case ft_float:
        if (len == 4)
            return compareFloat<float>;
        if (len == 8)
            return compareFloat<double>;
        // A float field of another width has no number to load, so its bytes are compared.
        return compareFixed<bytesData>;
    case ft_wstring: case ft_mywchar:
        return ci ? compareWide<true, false> : compareWide<false, false>;
    case ft_wzstring:
        return ci ? compareWide<true, true> : compareWide<false, true>;
    // Ordered as plain bytes, the first one weighing most; the legacy codes of the time types
    // above go by integer value instead.
    case ft_mytime: case ft_mydatetime: case ft_mytimestamp: case ft_mydecimal:
        return compareFixed<bytesData>;
    // Case-insensitivity is applied to ft_myvarbinary too when the flag is set.
    case ft_lstring: case ft_myvarchar: case ft_myvarbinary:
        return narrowRule(false, ci, lead, sizeBytes, whole, withField);
    // The prefix counts bytes; compareVar halves it, so a prefix of 6 compares three units.
    case ft_mywvarchar: case ft_mywvarbinary:
        return ci ? varRule<unitsData<true, false>>(sizeBytes, whole)
                  : varRule<unitsData<false, false>>(sizeBytes, whole);
    case ft_mytext: case ft_myblob: case ft_mygeometry: case ft_myjson:
        // Keeps the table index in longRuleOf within its four entries.
        if (sizeBytes < 1 || sizeBytes > 4)
            return nullptr;
        return narrowRule(true, ci, lead, sizeBytes, whole, withField);
    default:
        return nullptr;
    }
}

bool isEqual(int r) { return r == 0; }
bool isGreater(int r) { return r > 0; }
bool isLess(int r) { return r < 0; }
bool isNotEqual(int r) { return r != 0; }
bool isGreaterEqual(int r) { return r >= 0; }
bool isLessEqual(int r) { return r <= 0; }

// Completes the pair with selectCompareFunc: the rule gives a negative, zero or positive number,
// and the judge makes it true or false.
judgeFunc selectJudgeFunc(char logType)
{
    // Drops the flag bits, so 0x91 and 1 both give isEqual.
    switch (logType & 15)
    {
    // A bit test yields 0 when the left side has all bits of the right one. Left 7 and right 5
    // give 0, so eBitAnd holds; left 4 and right 5 leave bit 0 missing, so eNotBitAnd holds.
    case eEqual: case eBitAnd:
        return isEqual;
    case eGreater:
        return isGreater;
    case eLess:
        return isLess;
    case eNotEq: case eNotBitAnd:
        return isNotEqual;
    case eGreaterEq:
        return isGreaterEqual;
    case eLessEq:
        return isLessEqual;
    default:
        return nullptr;
    }
}

int compareU16(const char* a, const char* b, int n)
{
    // n counts units, not bytes. A negative n compares nothing and gives 0, instead of turning
    // into a huge size.
    return unitsData<false, false>::compare(a, b, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
