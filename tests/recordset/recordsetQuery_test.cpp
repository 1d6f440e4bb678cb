// The record-set query over rows held in memory.
#include "recordsetSupport.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace qvrecordset;

namespace {

// Works on its own copy, so the caller's definition keeps its options. The given value replaces
// all options rather than being added to them.
fielddef withOptions(fielddef fd, std::uint8_t options)
{
    fd.options = options;
    return fd;
}

// The definition starts with length 0 and gets its digits and decimals from setDecimalDigits;
// decimalDef(10, 2) suits values such as "1.50".
fielddef decimalDef(int digits, int decimals)
{
    fielddef fd = makeDef(ft_mydecimal, 0, 0, "f");
    fd.setDecimalDigits(digits, decimals);
    return fd;
}

// One comparison, read from left to right: the stored text, the operator, the value of the query.
// All three texts must be non-null, because describe appends them to a string.
struct termCase
{
    // Its name does not matter, since checkTerm renames its copy to the field the query asks for.
    fielddef fd;
    const char* row;
    const char* op;
    const char* value;
    bool expected;
};

std::string describe(const termCase& c)
{
    return "type " + std::to_string(c.fd.type) + " len " + std::to_string(c.fd.len) + ": \"" + c.row + "\" " +
           c.op + " \"" + c.value + "\"";
}

// One field f of the case's definition, nullable or not, one row.
void checkTerm(const termCase& c, bool nullable)
{
    // The case is shared by the nullable and the plain run, so the name is set on a copy.
    fielddef fd = c.fd;
    fd.setName("f");
    listPtr defs = rowDefs({nullable ? nullableDef(fd) : fd});
    rowRef row = rowOf(*defs, {c.row});
    recordsetQuery q;
    q.when("f", c.op, c.value);
    // Binding comes before matching: init resolves the field name and converts the value against
    // these definitions, and match then works on the bound terms.
    QA::init(q, defs.get());
    EXPECT_EQ(c.expected, QA::match(q, row.get())) << describe(c) << (nullable ? " nullable" : "");
}

// Builds one row from the texts, one for each field of defs, and asks the query about it. The
// query must already be bound by QA::init; rows of the same layout can be tried one after another
// without binding again.
bool matches(recordsetQuery& q, fielddefs& defs, const std::vector<const char*>& values)
{
    rowRef row = rowOf(defs, values);
    return QA::match(q, row.get());
}

}  // namespace

// Collects the cases in one table and runs each of them twice, with the field nullable and not
// nullable. The expected answer is the same for both, so the null flag must not disturb where or
// how the value is read.
TEST(RecordsetQuery, EveryOperatorOverEveryComparableType)
{
    std::vector<termCase> cases;
    // Integers of every length: the value text is converted into the field.
    for (std::uint16_t len : {1, 2, 3, 4, 8})
    {
        const fielddef fd = makeDef(ft_integer, len);
        // "&" asks whether any bit is shared: 6 is 110 in binary, so it holds with 2 (010) and not
        // with 1 (001), and "!&" is its opposite. "=>" and "=<" are other spellings of ">=" and
        // "<=", and "=i" on a number is plain equality. The negative rows need a signed comparison
        // at every length.
        cases.insert(cases.end(), {
            {fd, "10", "=", "10", true}, {fd, "11", "=", "10", false}, {fd, "10", "<>", "10", false},
            {fd, "9", "<>", "10", true}, {fd, "11", ">", "10", true}, {fd, "10", ">", "10", false},
            {fd, "-3", "<", "10", true}, {fd, "10", ">=", "10", true}, {fd, "10", "=>", "11", false},
            {fd, "10", "<=", "10", true}, {fd, "11", "=<", "10", false}, {fd, "-1", "<", "0", true},
            {fd, "6", "&", "2", true}, {fd, "6", "&", "1", false}, {fd, "6", "!&", "1", true},
            {fd, "10", "=i", "10", true},
        });
    }
    // The unsigned cases use values beyond the signed range: 4000000000 is above 2147483647 and
    // would be negative if read as a signed four-byte number, so "> 10" would fail.
    const fielddef u4 = makeDef(ft_uinteger, 4), u8 = makeDef(ft_uinteger, 8);
    const fielddef ai = makeDef(ft_autoinc, 4), aiu = makeDef(ft_autoIncUnsigned, 4);
    const fielddef f4 = makeDef(ft_float, 4), f8 = makeDef(ft_float, 8), cur = makeDef(ft_currency, 8);
    const fielddef str = makeDef(ft_string, 10), zstr = makeDef(ft_zstring, 10), chr = makeDef(ft_mychar, 10);
    const fielddef vch = makeDef(ft_myvarchar, 21), vbin = makeDef(ft_myvarbinary, 300);
    const fielddef wstr = makeDef(ft_wstring, 20), wzstr = makeDef(ft_wzstring, 20), wchr = makeDef(ft_mywchar, 20);
    const fielddef wvch = makeDef(ft_mywvarchar, 41);
    const fielddef date = makeDef(ft_date, 4), mydate = makeDef(ft_mydate, 3), year = makeDef(ft_myyear, 1);
    const fielddef mytime = makeDef(ft_mytime, 3), mydt = makeDef(ft_mydatetime, 5), myts = makeDef(ft_mytimestamp, 4);
    // Carries six decimals, and its case differs by a single microsecond, so the fraction has to
    // take part in the comparison.
    const fielddef mytime6 = makeDef(ft_mytime, 6, 6);
    const fielddef text = makeDef(ft_mytext, 10), blob = makeDef(ft_myblob, 11), json = makeDef(ft_myjson, 12);
    const fielddef logical = makeDef(ft_logical, 1), en = makeDef(ft_enum, 2), set = makeDef(ft_set, 1);
    const fielddef dec = decimalDef(10, 2);
    // Some rows hold only under one rule. "ab" is less than "AC" just when case is folded, since a
    // capital A sorts before a small a in ASCII. A shorter text sorts before a longer one that
    // begins with it, and "3.00" equals "3" because decimals are compared as numbers.
    cases.insert(cases.end(), {
        {u4, "4000000000", ">", "10", true}, {u4, "10", "=", "10", true},
        {u8, "18446744073709551615", ">", "1", true}, {ai, "-7", "<", "0", true}, {aiu, "3000000000", ">", "2", true},
        {f4, "1.5", ">", "1.25", true}, {f4, "1.5", "=", "1.5", true}, {f8, "-2.5", "<", "-2.25", true},
        {f8, "0.1", "=", "0.1", true}, {cur, "1.5", ">", "1.25", true}, {cur, "-1.5", "<", "1.25", true},
        // Fixed text: a final "*" makes a prefix; "i" folds ASCII case.
        {str, "abc", "=", "abc", true}, {str, "abcdef", "=", "abc", false}, {str, "abcdef", "=", "abc*", true},
        {str, "ABCxyz", "=", "abc*", false}, {str, "ABCxyz", "=i", "abc*", true}, {str, "abd", ">", "abc", true},
        {str, "abc", "<>i", "ABC", false}, {str, "abc", "<>", "ABC", true}, {str, "ab", "<i", "AC", true},
        {zstr, "abc", "=", "abc", true}, {zstr, "abcd", "=", "abc*", true}, {zstr, "abd", "<", "abc", false},
        {chr, "abc", "=", "abc", true}, {chr, "abcdef", "=", "abc*", true}, {chr, "ABC", "=i", "abc", true},
        {chr, "ab", "<", "abc", true},
        // Variable text: whole values, or prefixes.
        {vch, "abc", "=", "abc", true}, {vch, "abcd", "=", "abc", false}, {vch, "abcd", "=", "abc*", true},
        {vch, "ABCD", "=i", "abc*", true}, {vch, "ABCD", "=", "abc*", false}, {vch, "abc", "<", "abd", true},
        {vch, "ab", "<", "abc", true}, {vch, "", "=", "", true}, {vch, "a", ">", "", true},
        {vbin, "xyz", "=", "xyz", true}, {vbin, "xyz1", ">", "xyz", true},
        {wstr, "abc", "=", "abc", true}, {wstr, "ABCx", "=i", "abc*", true}, {wstr, "abd", ">", "abc", true},
        {wzstr, "abc", "=", "abc", true}, {wzstr, "b", ">", "abc", true},
        {wchr, "abc", "=i", "ABC", true}, {wchr, "abcdef", "=", "abc*", true},
        {wvch, "abc", "=", "abc", true}, {wvch, "abcd", "=", "abc", false}, {wvch, "abcd", "=", "abc*", true},
        // Dates and times.
        {date, "2024-02-29", ">", "2024-01-01", true}, {date, "2024-02-29", "=", "2024-02-29", true},
        {mydate, "2024-02-29", "<", "2025-01-01", true}, {mydate, "2024-02-29", "=", "2024-02-29", true},
        {year, "2020", ">", "1999", true}, {mytime, "12:00:01", ">", "11:59:59", true},
        {mytime6, "12:00:00.000002", ">", "12:00:00.000001", true},
        {mydt, "2021-12-31 23:59:58", ">", "2021-01-01 00:00:00", true},
        {myts, "2021-06-15 08:09:10", "=", "2021-06-15 08:09:10", true},
        {myts, "2021-06-15 08:09:10", "<", "2021-06-15 08:09:11", true},
        // The old time forms store little-endian numbers: compared by value.
        {withOptions(mytime, FIELD_OPTION_LEGACY_TIME), "12:00:01", ">", "11:59:59", true},
        {withOptions(makeDef(ft_mydatetime, 8), FIELD_OPTION_LEGACY_TIME), "2021-01-01 00:00:01", ">",
         "2020-12-31 23:59:59", true},
        {withOptions(myts, FIELD_OPTION_LEGACY_TIME), "2021-06-15 08:09:10", ">", "2021-06-14 09:09:10", true},
        // Long values: the value lies in the temporary record in record form.
        {text, "hello", "=", "hello", true}, {text, "hello", "=", "hell", false}, {text, "hello", "=", "hel*", true},
        {text, "HELLO", "=i", "hello", true}, {text, "abc", "<", "abd", true},
        {blob, "bytes", "=", "bytes", true}, {blob, "bytes", ">", "byte", true},
        {json, "{\"a\":1}", "=", "{\"a\":1}", true},
        {logical, "1", "=", "1", true}, {en, "2", ">", "1", true}, {set, "5", "&", "4", true},
        {dec, "1.50", ">", "1.25", true}, {dec, "-1.50", "<", "1.25", true}, {dec, "3.00", "=", "3", true},
    });
    for (const termCase& c : cases)
        for (bool nullable : {false, true})
            checkTerm(c, nullable);
}

TEST(RecordsetQuery, NullTestsAndNullFields)
{
    // Field a may be null and field b may not, which lets the builder tests below combine the two
    // kinds.
    listPtr defs = rowDefs({nullableDef(makeDef(ft_integer, 4, 0, "a")), makeDef(ft_integer, 4, 0, "b")});
    // "<==>" holds for a null field and "<!=>" for one that is not null. Any ordinary comparison
    // with a null field is false, even "<>", and a stored 0 is a value, not a null.
    const struct
    {
        const char* a;  // NULL: null
        const char* op;
        const char* value;
        bool expected;
    } cases[] = {
        {nullptr, "<==>", "", true}, {nullptr, "<!=>", "", false}, {nullptr, "=", "0", false},
        {nullptr, "<>", "5", false}, {nullptr, ">", "-1", false}, {"0", "<==>", "", false},
        {"0", "<!=>", "", true}, {"0", "=", "0", true}, {"3", "<>", "5", true},
    };
    for (const auto& c : cases)
    {
        recordsetQuery q;
        q.when("a", c.op, c.value);
        QA::init(q, defs.get());
        EXPECT_EQ(c.expected, matches(q, *defs, {c.a, "1"})) << (c.a ? c.a : "NULL") << " " << c.op << " " << c.value;
    }
    // The builders of the null tests.
    recordsetQuery q;
    // For the row 1, 1 the first term is false and the second true, so "or" gives true.
    q.whenIsNull("a").orIsNotNull("b");
    QA::init(q, defs.get());
    EXPECT_TRUE(matches(q, *defs, {"1", "1"}));
    // reset drops the earlier terms so that the object can be filled again, and a new init has to
    // follow before the next match. Here b is not nullable, so its null test is false and the
    // whole query too.
    q.reset().whenIsNotNull("a").andIsNull("b");
    QA::init(q, defs.get());
    EXPECT_FALSE(matches(q, *defs, {"1", "1"}));
    // With a null, the first term holds and leaves "a is not null or a is null" to decide, which
    // is true by its second half.
    q.reset().whenIsNotNull("b").andIsNotNull("a").orIsNull("a");
    QA::init(q, defs.get());
    EXPECT_TRUE(matches(q, *defs, {nullptr, "1"}));

    // Without any nullable field no row is null.
    listPtr plain = rowDefs({makeDef(ft_integer, 4, 0, "a")});
    recordsetQuery isNull, notNull;
    isNull.whenIsNull("a");
    notNull.whenIsNotNull("a");
    QA::init(isNull, plain.get());
    QA::init(notNull, plain.get());
    // Zero is tried on purpose: a field whose bytes are all zero must not be taken for null.
    for (const char* v : {"0", "7"})
    {
        EXPECT_FALSE(matches(isNull, *plain, {v}));
        EXPECT_TRUE(matches(notNull, *plain, {v}));
    }
}

// A block flagged as holding no record (the right side of an unmatched
// outer-join row) reads as null, so a query must not match its bytes.
TEST(RecordsetQuery, FieldsOfABlockWithoutRecordAreNull)
{
    listPtr defs = rowDefs({makeDef(ft_integer, 4, 0, "a")});
    rowRef row = rowOf(*defs, {"0"});
    // Field a is not nullable and its bytes hold 0, so without this mark "= 0" and "<> 5" would
    // both be true. With it, only the null test holds.
    row->setMissingBlock(0, true);
    const struct
    {
        const char* op;
        const char* value;
        bool expected;
    } cases[] = {{"=", "0", false}, {"<>", "5", false}, {"<==>", "", true}, {"<!=>", "", false}};
    for (const auto& c : cases)
    {
        recordsetQuery q;
        q.when("a", c.op, c.value);
        QA::init(q, defs.get());
        EXPECT_EQ(c.expected, QA::match(q, row.get())) << c.op;
    }
}

// The bracketed name is resolved when the query is bound, while its value is read from the row
// being matched. "a = [b]" is therefore true for the row 5, 5 and false for 5, 6.
TEST(RecordsetQuery, ABracketedValueNamesAFieldOfTheSameRow)
{
    listPtr defs = rowDefs({makeDef(ft_integer, 4, 0, "a"), makeDef(ft_integer, 4, 0, "b"),
                            makeDef(ft_myvarchar, 21, 0, "s"), makeDef(ft_myvarchar, 21, 0, "t"),
                            makeDef(ft_string, 8, 0, "u"), makeDef(ft_string, 8, 0, "v")});
    // Values for all six fields are given in each row; the pairs a and b, s and t, u and v cover
    // integers, variable text and fixed text.
    const struct
    {
        const char* op;
        const char* left;
        const char* right;
        std::vector<const char*> row;
        bool expected;
    } cases[] = {
        {"=", "a", "[b]", {"5", "5", "", "", "", ""}, true},
        {"=", "a", "[b]", {"5", "6", "", "", "", ""}, false},
        {"<", "a", "[b]", {"5", "6", "", "", "", ""}, true},
        {"=", "s", "[t]", {"0", "0", "abc", "abc", "", ""}, true},
        {"=", "s", "[t]", {"0", "0", "abc", "abcd", "", ""}, false},
        {"=i", "s", "[t]", {"0", "0", "abc", "ABC", "", ""}, true},
        {"=", "u", "[v]", {"0", "0", "", "", "xy", "xy"}, true},
        {">", "u", "[v]", {"0", "0", "", "", "xz", "xy"}, true},
    };
    for (const auto& c : cases)
    {
        recordsetQuery q;
        q.when(c.left, c.op, c.right);
        QA::init(q, defs.get());
        EXPECT_EQ(c.expected, matches(q, *defs, c.row)) << c.left << " " << c.op << " " << c.right;
    }
}

// The chain groups from the right: "a = 1 and b = 2 or c = 3" means a = 1 and (b = 2 or c = 3).
// For a = 2 it is false at once, whatever c holds, where the usual precedence would still look at
// c.
TEST(RecordsetQuery, EachCombineWordJoinsTheTermBeforeItWithEverythingAfter)
{
    listPtr defs = rowDefs({makeDef(ft_integer, 4, 0, "a"), makeDef(ft_integer, 4, 0, "b"),
                            makeDef(ft_integer, 4, 0, "c")});
    // A row of another layout holding only a: reaching a later term throws,
    // so the cases with `shortCircuit` show that the chain stopped.
    listPtr onlyA = rowDefs({makeDef(ft_integer, 4, 0, "a")});
    const struct
    {
        const char* text;
        std::vector<const char*> row;
        bool expected;
        // When set, the row is built from onlyA and carries just one value, so the answer has to
        // come from the first term.
        bool shortCircuit;
    } cases[] = {
        {"a = 1 and b = 2 or c = 3", {"1", "5", "3"}, true, false},
        {"a = 1 and b = 2 or c = 3", {"1", "2", "0"}, true, false},
        {"a = 1 and b = 2 or c = 3", {"1", "5", "4"}, false, false},
        {"a = 1 and b = 2 or c = 3", {"2"}, false, true},
        {"a = 1 or b = 2 and c = 3", {"1"}, true, true},
        {"a = 1 or b = 2 and c = 3", {"0", "2", "3"}, true, false},
        {"a = 1 or b = 2 and c = 3", {"0", "2", "4"}, false, false},
        {"a = 1 or b = 2 and c = 3", {"0", "5", "3"}, false, false},
        // Combine words fold case, as the filter compiler's do.
        {"a = 1 AND b = 2", {"1", "3", "0"}, false, false},
        {"a = 1 Or b = 2", {"0", "2", "0"}, true, false},
        // A word that is no combine word ends the chain.
        {"a = 1 nor b = 2", {"1", "3", "0"}, true, false},
        // A combine word without a further term: no answer is false.
        {"a = 1 and", {"1", "0", "0"}, false, false},
        {"a = 1 or", {"1", "0", "0"}, true, false},
    };
    for (const auto& c : cases)
    {
        recordsetQuery q;
        QA::internal(q)->queryString(c.text);
        QA::init(q, defs.get());
        if (c.shortCircuit)
        {
            rowRef row = rowOf(*onlyA, c.row);
            // Starts as the wrong answer, so that the comparison below cannot pass by accident if
            // match throws and leaves r unassigned.
            bool r = !c.expected;
            EXPECT_NO_THROW(r = QA::match(q, row.get())) << c.text;
            EXPECT_EQ(c.expected, r) << c.text;
        }
        else
            EXPECT_EQ(c.expected, matches(q, *defs, c.row)) << c.text;
    }
    // Reaching a field the row does not have is reported by the row.
    recordsetQuery q;
    // Binding succeeds because defs has a field b. The first term holds for the row, so the chain
    // goes on to b, which the one-field row lacks.
    q.when("a", "=", "1").and_("b", "=", "2");
    QA::init(q, defs.get());
    rowRef row = rowOf(*onlyA, {"1"});
    EXPECT_THROW(QA::match(q, row.get()), hvn::rtl::exception);
    // No term matches no row.
    recordsetQuery none;
    // A query without terms can be bound, but it selects nothing rather than everything.
    QA::init(none, defs.get());
    EXPECT_FALSE(matches(none, *defs, {"1", "2", "3"}));
}

// init keeps the converted values, and match does not go back to the tokens. Changing a token
// therefore has no effect until init is called again.
TEST(RecordsetQuery, ValuesAreConvertedOnceInInit)
{
    listPtr defs = rowDefs({makeDef(ft_integer, 2, 0, "a"), makeDef(ft_myvarchar, 21, 0, "s")});
    recordsetQuery q;
    q.when("a", "=", "10").and_("s", "=", "x");
    QA::init(q, defs.get());
    // The tokens change, the binding does not.
    QA::internal(q)->setWhereToken(2, "11");
    EXPECT_TRUE(matches(q, *defs, {"10", "x"}));
    EXPECT_FALSE(matches(q, *defs, {"11", "x"}));
    QA::init(q, defs.get());
    EXPECT_TRUE(matches(q, *defs, {"11", "x"}));

    // Conversions do not depend on the process locale.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "tr_TR.UTF-8"))
    {
        listPtr f = rowDefs({makeDef(ft_float, 8, 0, "d"), makeDef(ft_string, 8, 0, "t")});
        recordsetQuery lq;
        lq.when("d", "=", "1.5").and_("t", "=i", "IIX");
        QA::init(lq, f.get());
        EXPECT_TRUE(matches(lq, *f, {"1.5", "iix"}));
    }
    // The locale belongs to the whole process, so later tests would inherit a changed one.
    std::setlocale(LC_ALL, saved.c_str());
}

// Unknown names, unclosed or empty brackets, unknown operators and unfinished terms must all be
// reported by init, before any row is looked at.
TEST(RecordsetQuery, BadTokensThrowFromInit)
{
    // Field d has a type that cannot be compared; a and b are ordinary integers for the remaining
    // cases.
    listPtr defs = rowDefs({makeDef(ft_integer, 4, 0, "a"), makeDef(ft_decimal, 6, 2, "d"),
                            makeDef(ft_integer, 4, 0, "b")});
    const struct
    {
        const char* text;
        const char* message;  // NULL: any message
    } cases[] = {
        {"x = 1", "recordsetQuery:Invalid field name x"},
        {"a = 1 and y = 2", "recordsetQuery:Invalid field name y"},
        {"a = [zz]", "recordsetQuery:Invalid field name zz"},
        {"a = [b", nullptr},
        {"a = [", nullptr},
        {"a = []", nullptr},
        {"a ~ 1", nullptr},
        {"d = 1", nullptr},  // no compare rule for the type
        {"a = 1 and b", nullptr},
        {"a = 1 and b =", nullptr},
    };
    for (const auto& c : cases)
        expectBindError(c.text, c.message, [&](recordsetQuery& q) { QA::init(q, defs.get()); });
    // A query that failed to bind holds no half-bound term: it matches no row.
    recordsetQuery failed;
    // The first term could be bound and would hold for the row tried below; the second has a type
    // without a compare rule. After the failed init, match answers false and does not throw,
    // unlike a query that was copied and not yet bound.
    failed.when("a", "=", "1").and_("d", "=", "1");
    EXPECT_THROW(QA::init(failed, defs.get()), hvn::rtl::exception);
    EXPECT_FALSE(matches(failed, *defs, {"1", "1", "1"}));
    // A null test needs no compare rule.
    listPtr nullable = rowDefs({nullableDef(makeDef(ft_decimal, 6, 2, "d"))});
    recordsetQuery q;
    // The same type that fails with "=" can be asked for null, since such a test looks at the null
    // state and not at the value.
    q.whenIsNull("d");
    QA::init(q, nullable.get());
    EXPECT_TRUE(matches(q, *nullable, {nullptr}));
}

// Copying and assigning carry over the terms but not the binding. Each copy needs its own
// QA::init, and matching before that throws.
TEST(RecordsetQuery, ACopyIsBoundOnlyByItsOwnInit)
{
    listPtr defs = rowDefs({makeDef(ft_myvarchar, 21, 0, "s"), makeDef(ft_integer, 4, 0, "a")});
    // Created on the heap so that it can be released while its copies live on.
    recordsetQuery* original = recordsetQuery::create();
    original->when("s", "=", "abc*").and_("a", ">", "2");
    QA::init(*original, defs.get());
    recordsetQuery copy(*original);
    recordsetQuery assigned;
    assigned = *original;
    // The temporary row lives until the end of the full expression, so the raw pointer stays valid
    // during match.
    EXPECT_THROW(QA::match(copy, rowOf(*defs, {"abcd", "3"}).get()), hvn::rtl::exception);
    EXPECT_THROW(QA::match(assigned, rowOf(*defs, {"abcd", "3"}).get()), hvn::rtl::exception);
    EXPECT_STREQ(original->toString(), copy.toString());
    // Released before the copies are bound and used, so they must not depend on anything the
    // original owned.
    original->release();
    for (recordsetQuery* q : {&copy, &assigned})
    {
        QA::init(*q, defs.get());
        // "abcd" fits the prefix abc* and 3 is above 2. The next two rows each break one term:
        // "abd" lacks the prefix, and 2 is not greater than 2.
        EXPECT_TRUE(matches(*q, *defs, {"abcd", "3"}));
        EXPECT_FALSE(matches(*q, *defs, {"abd", "3"}));
        EXPECT_FALSE(matches(*q, *defs, {"abc", "2"}));
    }
    // Assigning a bound query to a bound one unbinds it.
    assigned = copy;
    // The binding that assigned had from its own init is gone as well, so it does not go on
    // matching with the old one.
    EXPECT_THROW(QA::match(assigned, rowOf(*defs, {"abcd", "3"}).get()), hvn::rtl::exception);
}
