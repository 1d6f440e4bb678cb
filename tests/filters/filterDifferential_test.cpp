// One filter means the same on both back ends and in memory: the rows of a
// filtered extended read equal the rows the record-set query accepts over
// records holding every row of the table, for every filter of the table.

#include "filterSupport.h"
#include "tests/recordset/recordsetSupport.h"

#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/groupQuery.h"
#include "db/protocol/qorp/client/memRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qvfilters;

namespace {

typedef qvrecordset::QA QA;


/// Every record of the table in key order, each copied into an owner block
/// of a record in memory over the table's own field layout.
struct recordsInMemory
{
    qvfields::listPtr defs;
    std::vector<qvrecordset::rowRef> rows;
    std::vector<int> ids;

    explicit recordsInMemory(testedTable& t) : defs(t.fieldDefs()->clone())
    {
        const unsigned int len = t.tableDef()->m_recordlen;
        t.setQuery(nullptr);
        t.setKeyNum(0);
        for (t.seekFirst(); t.stat() == 0; t.seekNext())
        {
            qvrecordset::rowRef r(memoryRecord::create(*defs));
            short end = static_cast<short>(defs->size());
            r->setRecordData(autoMemory::create(), static_cast<unsigned char*>(t.data()), len, &end, true);
            rows.push_back(r);
            ids.push_back(t.getFVint("id"));
        }
        EXPECT_EQ(STATUS_EOF, t.stat());
    }

    std::vector<int> matching(const filterCase& c) const
    {
        recordsetQuery q;
        c.make(*QA::internal(q));
        QA::init(q, defs.get());
        std::vector<int> kept;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (QA::match(q, rows[i].get()))
                kept.push_back(ids[i]);
        return kept;
    }
};

/// Forms the builders do not make: combine words in capitals, a folded
/// prefix, a text read as one where string.
std::vector<filterCase> moreCases()
{
    return {
        {"capital combine words",
         [](query& q) { q.queryString("a > 0 AND b = 1 OR id < 10"); },
         [](testedTable& t) { return t.getFVint("a") > 0 && (t.getFVint("b") == 1 || t.getFVint("id") < 10); }, false},
        {"folded prefix", [](query& q) { q.where("name", "=i", "BRA*"); },
         [](testedTable& t) { return std::string(t.getFVstr("name")).compare(0, 3, "bra") == 0; }, false},
        {"unsigned below", [](query& q) { q.where("u", "<", "3000").or_("u", ">", "60000"); },
         [](testedTable& t) { return t.getFVint("u") < 3000 || t.getFVint("u") > 60000; }, false},
        {"date range", [](query& q) { q.where("born", ">", "2001-01-05").and_("born", "<=", "2001-01-09"); },
         [](testedTable& t) {
             const std::string d = t.getFVstr("born");
             return d > "2001-01-05" && d <= "2001-01-09";
         },
         false},
        {"field against field <=", [](query& q) { q.where("b", "<=", "[a]"); },
         [](testedTable& t) { return t.getFVint("b") <= t.getFVint("a"); }, false},
    };
}

TEST_P(Filters, ExtendedReadsKeepTheRowsTheRecordsetQueryMatches)
{
    auto t = openItems();
    const recordsInMemory all(*t);
    ASSERT_EQ(static_cast<std::size_t>(RECORDS), all.rows.size());
    std::vector<filterCase> cases = filterCases();
    const std::vector<filterCase> more = moreCases();
    cases.insert(cases.end(), more.begin(), more.end());
    for (const filterCase& c : cases)
    {
        if (c.serverOnly && !onServer())
            continue;
        SCOPED_TRACE(c.what);
        const std::vector<int> inMemory = all.matching(c);
        // Small requests: the read spans several.
        query q;
        c.make(q);
        q.reject(0).limit(4);
        ASSERT_TRUE(t->setQuery(&q)) << t->stat();
        EXPECT_EQ(inMemory, extendedRead(*t, false, false));
        // And the filter's own meaning, as plain comparisons decide it.
        std::vector<int> decided;
        t->setQuery(nullptr);
        for (t->seekFirst(); t->stat() == 0; t->seekNext())
            if (c.keep(*t))
                decided.push_back(t->getFVint("id"));
        EXPECT_EQ(decided, inMemory);
        EXPECT_FALSE(inMemory.empty());
        EXPECT_LT(inMemory.size(), all.rows.size());
    }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, Filters, ::testing::Values(LOCAL_ENGINE, SERVER),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             return std::string(i.param == SERVER ? "Server" : "LocalEngine");
                         });

}  // namespace
