// Operator texts of filter terms and record-set queries.
#include "db/protocol/qorp/fieldComp.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

struct logicText
{
    const char* text;
    uchar_qv code;
};

constexpr uchar_qv CI = CMPLOGICAL_CASEINSENSITIVE;

// Matching is exact, so the order of rows has no effect and each spelling needs its own row: "=>"
// and ">=" share a code. The suffix i adds CI; the bit and null tests have no such form.
const logicText LOGIC_TEXTS[] = {
    {"=", eEqual}, {">", eGreater}, {"<", eLess}, {"<>", eNotEq}, {"=>", eGreaterEq}, {">=", eGreaterEq},
    {"=<", eLessEq}, {"<=", eLessEq}, {"&", eBitAnd}, {"!&", eNotBitAnd},
    {"=i", eEqual + CI}, {">i", eGreater + CI}, {"<i", eLess + CI}, {"<>i", eNotEq + CI},
    {"=>i", eGreaterEq + CI}, {">=i", eGreaterEq + CI}, {"=<i", eLessEq + CI}, {"<=i", eLessEq + CI},
    {"<==>", eIsNull}, {"<!=>", eIsNotNull},
};

}  // namespace

// Null and unknown texts give 255, so no operator code may take that value.
uchar_qv getFilterLogicTypeCode(const char* logic)
{
    if (logic)
        for (const logicText& t : LOGIC_TEXTS)
            if (std::strcmp(logic, t.text) == 0)
                return t.code;
    return 255;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
