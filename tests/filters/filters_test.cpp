// Filtered reads of the typed table on both back ends.  The rows of every
// extended read are checked against rows chosen by brute force: records read
// with plain steps and decided from the table's getters with plain C++
// comparisons.  Requests are kept small so that each read spans several.

#include "filterSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace qvfilters;

namespace {

// A reject of 0 sets no limit on refused rows; otherwise the read ends once one request has met
// that many.
struct readShape
{
    int reject;
    bool back;
    bool physical;
};

/// Which ids an extended read with maxRows rows per request and the reject
/// count returns, simulating the requests over records in read order.
std::vector<int> bruteForce(testedTable& t, const predicate& keep, int maxRows, const readShape& s)
{
    // The records are read forward and reversed afterwards, so the plain steps need not go
    // backward. Call this with no filter set on the table, as it has to see every record.
    std::vector<std::pair<int, bool>> all;
    t.setKeyNum(s.physical ? -1 : 0);
    for (s.physical ? t.stepFirst() : t.seekFirst(); t.stat() == 0; s.physical ? t.stepNext() : t.seekNext())
        all.emplace_back(t.getFVint("id"), keep(t));
    if (s.back)
        std::reverse(all.begin(), all.end());
    std::vector<int> ids;
    int rows = 0, rejects = 0;
    // Refused rows add up within a request and are forgotten only when it fills up, not at each
    // kept row. With maxRows 4 and reject 3, the sequence no, yes, no, yes, yes, no ends at the
    // third no with three ids. Had a fourth yes come before that no, both counts would restart at
    // 0 and the read would go on.
    for (const auto& r : all)
    {
        if (r.second)
        {
            ids.push_back(r.first);
            if (++rows == maxRows)
                rows = rejects = 0;  // the next request
        }
        else if (s.reject && ++rejects == s.reject)
            break;
    }
    return ids;
}

TEST_P(Filters, RowsOfEveryFilterEqualBruteForceAcrossRequests)
{
    auto t = openItems();
    const int maxRows = 4;
    const std::vector<readShape> shapes = {
        {0, false, false}, {1, false, false}, {3, false, false}, {0, true, false}, {3, true, false},
        {0, false, true},  {0, true, true},
    };
    for (const filterCase& c : filterCases())
    {
        if (c.serverOnly && !onServer())
            continue;
        for (const readShape& s : shapes)
        {
            SCOPED_TRACE(std::string(c.what) + " reject " + std::to_string(s.reject) + (s.back ? " back" : "") +
                         (s.physical ? " physical" : ""));
            t->setQuery(nullptr);
            const std::vector<int> expected = bruteForce(*t, c.keep, maxRows, s);
            query q;
            c.make(q);
            q.reject(s.reject).limit(maxRows);
            ASSERT_TRUE(t->setQuery(&q)) << t->stat();
            recordingEntry::requests().clear();
            EXPECT_EQ(expected, extendedRead(*t, s.back, s.physical));
            // More than 8 rows at 4 per request need at least three requests, so this shows that
            // the read really spanned several.
            if (expected.size() > 2u * maxRows)
                EXPECT_GE(recordingEntry::requests().size(), 3u);
            if (s.reject == 0 && !s.physical)
            {
                // Count-only rows: the same number, the position kept.
                t->setKeyNum(0);
                // Counting starts from a known current record. The limit of 4 bounds one request,
                // not the total, so the count equals all expected rows.
                t->seekFirst();
                EXPECT_EQ(expected.size(), t->recordCount());
                EXPECT_EQ(0, t->stat());
            }
        }
    }
}

TEST_P(Filters, SelectedFieldsAndTheRowAllocatorGiveTheSameRows)
{
    auto t = openItems();
    const predicate keep = [](testedTable& x) { return x.getFVint("a") > -20; };
    const std::vector<int> expected = bruteForce(*t, keep, 5, {0, false, false});
    query q;
    q.select("id", "name", "v").where("a", ">", "-20").reject(0).limit(5);
    ASSERT_TRUE(t->setQuery(&q));
    t->setKeyNum(0);
    std::vector<int> ids;
    for (t->findFirst(); t->stat() == 0; t->findNext())
    {
        ids.push_back(t->getFVint("id"));
        const record r = recordOf(t->getFVint("id") - 1, onServer());
        EXPECT_EQ(r.name, t->getFVstr("name"));
        EXPECT_EQ(r.vNull, t->getFVNull("v"));
        if (!r.vNull)
            EXPECT_EQ(r.v, t->getFVstr("v"));
        // The filter tests a, but a is not among the selected fields, so its value does not come
        // with the row.
        EXPECT_EQ(0, t->getFVint("a")) << "a field not selected stays empty";
    }
    EXPECT_EQ(expected, ids);
    EXPECT_EQ(3, t->getCurProcFieldCount());

    // The same read handed to a row allocator: id at the row's start, behind
    // the selection's null bytes.
    keptRows kept;
    query whole;
    whole.where("a", ">", "-20").reject(0).limit(5);
    ASSERT_TRUE(t->setQuery(&whole));
    t->setMra(&kept);
    t->setKeyNum(0);
    t->seekFirst();
    ASSERT_EQ(0, t->stat());
    // seekFirst has set the position; this one call then walks forward and hands all rows to the
    // allocator, so stat() is already at the end afterwards.
    t->find(table::findForword);
    kept.settle();
    // kept is declared after t and so destroyed before it; the table must let go of the pointer
    // first.
    t->setMra(nullptr);
    EXPECT_EQ(STATUS_EOF, t->stat());
    EXPECT_EQ(expected, idsOf(kept, *t, 0));

    // Selected fields arrive one after another behind their null bytes.
    query some;
    // name comes first here, so id lies behind its 20 bytes. Neither field is nullable, and v, the
    // one that is, is not selected, so no null bytes come before them.
    some.select("name", "id").where("a", ">", "-20").reject(0).limit(5);
    ASSERT_TRUE(t->setQuery(&some));
    t->setMra(&kept);
    t->seekFirst();
    t->find(table::findForword);
    kept.settle();
    t->setMra(nullptr);
    EXPECT_EQ(expected, idsOf(kept, *t, -1));
    ASSERT_FALSE(kept.rows.empty());
    // The first row kept is id 2 with a = -13, whose name bravo has exactly the 5 letters
    // compared. Another filter or other data would need another length.
    EXPECT_EQ(recordOf(expected[0] - 1, onServer()).name,
              std::string(reinterpret_cast<const char*>(kept.rows[0].data()), 5));
}

TEST_P(Filters, CountingReadCountsKeepsBookmarksAndRestoresThePosition)
{
    auto t = openItems();
    const predicate keep = [](testedTable& x) { return x.getFVint("a") > 0; };
    const std::vector<int> expected = bruteForce(*t, keep, 1000, {0, false, false});
    query q;
    q.where("a", ">", "0").reject(0).bookmarkAlso(true);
    t->setKeyNum(0);
    t->clearBuffer();
    // Starts from a position in the middle of the key: counting moves over the records, and id 17
    // must be the current one again afterwards.
    t->setFV("id", 17);
    t->seek();
    ASSERT_EQ(0, t->stat());
    ASSERT_TRUE(t->setQuery(&q));
    EXPECT_EQ(expected.size(), t->recordCount());
    EXPECT_EQ(0, t->stat());
    EXPECT_EQ(17, t->getFVint("id")) << "the position is re-read";
    ASSERT_EQ(static_cast<int>(expected.size()), t->bookmarksCount());
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
        t->moveBookmarks(static_cast<unsigned int>(n));
        ASSERT_EQ(0, t->stat());
        EXPECT_EQ(expected[n], t->getFVint("id"));
    }

    // A callback that stops after the first reply: the rows counted so far.
    static unsigned int seen;
    // Static so that the captureless callback can write it, and assigned here because a static
    // keeps its value from the run on the other back end.
    seen = 0;
    t->setOnRecordCount([](table*, int count, bool& cancel) {
        seen = static_cast<unsigned int>(count);
        cancel = true;
    });
    // Every request takes 1000 ms: 100 rows, then 10.
    static long long now;
    now = 0;
    setFilterClock([]() { return now += 500; });
    t->setFV("id", 3);
    t->seek();
    recordingEntry::requests().clear();
    const unsigned int stopped = t->recordCount();
    EXPECT_EQ(seen, stopped);
    EXPECT_LE(stopped, 100u);
    EXPECT_EQ(3, t->getFVint("id"));
    EXPECT_EQ(1u, recordingEntry::requests().size());
    t->setOnRecordCount(nullptr);

    // Requests that take no time double the rows asked: 100, then 200.
    setFilterClock([]() { return 0LL; });
    query few;
    few.where("a", ">", "0").reject(1);
    ASSERT_TRUE(t->setQuery(&few));
    static std::vector<unsigned> asked;
    asked.clear();
    recordingEntry::requests().clear();
    t->recordCount();
    // A count-only request ends with two 16-bit numbers, the rows asked and then 0, so the row
    // count stands 4 and 3 bytes before the end, low byte first.
    for (const auto& r : recordingEntry::requests())
        asked.push_back(r.second[r.second.size() - 4] | (r.second[r.second.size() - 3] << 8));
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(100u, asked[0]);
    if (asked.size() > 1)
        EXPECT_EQ(200u, asked[1]);
}

TEST(CountRows, AdaptToTheTimeARequestTook)
{
    struct c { unsigned last; long long ms; unsigned next; };
    // The expected sizes fit last * 100 / ms rounded down: 100 * 100 / 1000 = 10 and 100 * 100 /
    // 150 = 66. Three bounds show as well: at most double (0 ms gives 200), at most 9500 (9000
    // doubled would be 18000) and at least 1 (1 row in 100000 ms).
    for (const c& x : std::vector<c>{{100, 0, 200}, {100, 50, 200}, {100, 1000, 10}, {100, 200, 50},
                                     {9000, 0, 9500}, {1, 100000, 1}, {100, 150, 66}})
        EXPECT_EQ(x.next, nextCountRows(x.last, x.ms)) << x.last << " " << x.ms;
}

TEST_P(Filters, PlaceholdersGiveTheRowsOfTheSuppliedValues)
{
    auto t = openItems();
    query q;
    q.where("a", ">", "?").and_("name", "=", "?").reject(0).limit(3);
    pq_handle prepared = t->setQuery(&q, true);
    ASSERT_TRUE(prepared) << t->stat();
    // Only the server hands out a handle; with the local engine it stays 0 and the filter is still
    // usable.
    EXPECT_EQ(onServer(), prepared->preparedHandle != 0);
    for (const auto& v : std::vector<std::pair<const char*, const char*>>{{"0", "b*"}, {"-30", "alpha"}, {"20", "e*"}})
    {
        SCOPED_TRACE(v.first);
        const char* values[2] = {v.first, v.second};
        // New values go into the prepared filter without compiling the query again. setPrepare
        // then makes it the current one, which each further round needs because the plain query
        // below took its place.
        ASSERT_TRUE(supplyValues(prepared, values, 2));
        t->setPrepare(prepared);
        const std::vector<int> got = extendedRead(*t, false, false);

        query plain;
        plain.where("a", ">", v.first).and_("name", "=", v.second).reject(0).limit(3);
        ASSERT_TRUE(t->setQuery(&plain));
        EXPECT_EQ(extendedRead(*t, false, false), got);
        EXPECT_FALSE(got.empty());
    }
    const char* one[1] = {"1"};
    // Three refusals follow: fewer values than placeholders, a null value, and index 2 where the
    // two placeholders have 0 and 1.
    EXPECT_FALSE(supplyValues(prepared, one, 1));
    const char* withNull[2] = {"1", nullptr};
    EXPECT_FALSE(supplyValues(prepared, withNull, 2));
    EXPECT_FALSE(supplyValue(prepared, 2, "1"));
    if (onServer())
    {
        // A prepared read goes one way only.
        t->setPrepare(prepared);
        t->setKeyNum(0);
        t->findLast();
        EXPECT_EQ(STATUS_PROGRAM_ERROR, t->stat());
    }
}

TEST_P(Filters, PreparedFilterReadsTheSameRowsAfterAServerRestart)
{
    if (!onServer())
        GTEST_SKIP() << "filters are prepared on servers only";
    auto t = openItems();
    query q;
    q.where("a", ">", "?").reject(0).limit(4);
    pq_handle prepared = t->setQuery(&q, true);
    ASSERT_TRUE(prepared) << t->stat();
    ASSERT_NE(0, prepared->preparedHandle);
    const char* v[1] = {"10"};
    ASSERT_TRUE(supplyValues(prepared, v, 1));
    t->setPrepare(prepared);
    const std::vector<int> before = extendedRead(*t, false, false);
    ASSERT_FALSE(before.empty());

    // The restarted server has to listen on the old port, since the connection goes back to the
    // address it already has.
    const unsigned short port = server.port();
    server.kill9();
    ASSERT_TRUE(server.start(serverDir.path(), port));
    ASSERT_TRUE(db->reconnect()) << db->stat();
    // The current filter itself must not send the stale handle.
    EXPECT_EQ(before, extendedRead(*t, false, false));
    t->setPrepare(prepared);
    // The handle from before the restart is gone, so the filter travels whole. The value 10 is not
    // supplied again; it stays with the filter object.
    EXPECT_EQ(0, prepared->preparedHandle);
    EXPECT_EQ(before, extendedRead(*t, false, false));
}

TEST_P(Filters, MultiKeySeeksOnUniqueAndDuplicateKeys)
{
    auto t = openItems();
    keptRows kept;
    t->setMra(&kept);
    t->setKeyNum(0);
    query q;
    // 999 is beyond the 60 ids. A missing key still gets its row, flagged invalid, so row n
    // belongs to key n.
    q.addSeekKeyValue("3").addSeekKeyValue("999").addSeekKeyValue("7");
    ASSERT_TRUE(t->setQuery(&q)) << t->stat();
    t->find(table::findForword);
    kept.settle();
    EXPECT_EQ(STATUS_EOF, t->stat());
    ASSERT_EQ(3u, kept.rows.size());
    EXPECT_FALSE(kept.invalid[0]);
    EXPECT_TRUE(kept.invalid[1]);
    EXPECT_FALSE(kept.invalid[2]);
    const unsigned nb = t->tableDef()->nullbytes();
    int id0, id2;
    std::memcpy(&id0, kept.rows[0].data() + nb, 4);
    std::memcpy(&id2, kept.rows[2].data() + nb, 4);
    EXPECT_EQ(3, id0);
    EXPECT_EQ(7, id2);

    // Names repeat every 6 records: each name key finds 10.
    t->setKeyNum(1);
    kept.join = 2;
    query names;
    names.addSeekKeyValue("delta").addSeekKeyValue("nobody").addSeekKeyValue("alpha");
    ASSERT_TRUE(t->setQuery(&names)) << t->stat();
    t->find(table::findForword);
    kept.settle();
    EXPECT_EQ(STATUS_EOF, t->stat());
    std::vector<int> ids = idsOf(kept, *t, 0);
    std::vector<int> delta, alpha, rest;
    // Names repeat with i % 6, so delta has the ids 4, 10 and so on up to 58, and alpha 1, 7 and
    // so on up to 55, ten each.
    for (int i = 0; i < RECORDS; ++i)
        (i % 6 == 3 ? delta : i % 6 == 0 ? alpha : rest).push_back(i + 1);
    // One row per record found, the missing key's row without record.
    std::vector<int> want = delta;
    want.push_back(-1);
    want.insert(want.end(), alpha.begin(), alpha.end());
    EXPECT_EQ(want, ids);
    if (onServer())
    {
        // Rows 0 to 9 are delta, row 10 stands for the missing name and rows 11 to 20 are alpha.
        // The server reports one entry per name found: its first row and the nine more that
        // follow.
        ASSERT_EQ(2u, kept.duplicated.size());
        EXPECT_EQ(std::make_pair(0, 9), kept.duplicated[0]);
        EXPECT_EQ(std::make_pair(11, 9), kept.duplicated[1]);
    }
    else
    {
        // Key by key: each further record of a key duplicates the row before.
        std::vector<std::pair<int, int>> dups;
        // Nine entries per name, for rows 0 to 8 and 11 to 19; row 10, the missing key, has none.
        for (int h = 0; h < 9; ++h)
            dups.emplace_back(h, 1);
        for (int h = 11; h < 20; ++h)
            dups.emplace_back(h, 1);
        EXPECT_EQ(dups, kept.duplicated);
    }
    t->setMra(nullptr);

    if (onServer())
    {
        // Without a row allocator: rows one by one, status 4 and the sought
        // key in the record for the missing one.
        t->setKeyNum(0);
        query three;
        three.addSeekKeyValue("3").addSeekKeyValue("999").addSeekKeyValue("7");
        ASSERT_TRUE(t->setQuery(&three));
        t->find(table::findForword);
        EXPECT_EQ(0, t->stat());
        EXPECT_EQ(3, t->getFVint("id"));
        t->findNext();
        EXPECT_EQ(STATUS_NOT_FOUND_TI, t->stat());
        EXPECT_EQ(999, t->getFVint("id"));
        // A missing key does not end the read: the next step goes on to key 7. A loop that stops
        // at the first nonzero status would lose the rows behind it.
        t->findNext();
        EXPECT_EQ(0, t->stat());
        EXPECT_EQ(7, t->getFVint("id"));
        t->findNext();
        EXPECT_EQ(STATUS_EOF, t->stat());
    }
}

TEST(ReplyRows, RowsBeyondWhatArrivedAreRefused)
{
    // A reply is a 2-byte row count, then for each row a 2-byte length, slot bytes and the data.
    // In the first case below, length 1 is followed by four slot bytes of 9 and the data byte 7;
    // the second row has length 0 and just its slot.
    struct c { const char* what; std::vector<unsigned char> bytes; unsigned slot, maxData; bool ok; int rows; };
    const std::vector<c> cases = {
        {"two whole rows", {2, 0, 1, 0, 9, 9, 9, 9, 7, 0, 0, 0, 0, 0, 0}, 4, 10, true, 2},
        {"count beyond", {3, 0, 1, 0, 9, 9, 9, 9, 7, 0, 0, 0, 0, 0}, 4, 10, false, 0},
        {"length beyond", {1, 0, 5, 0, 9, 9, 9, 9, 7, 7}, 4, 10, false, 0},
        {"row longer than a record", {1, 0, 3, 0, 7, 7, 7}, 0, 2, false, 0},
        {"slot cut", {1, 0, 0, 0, 9, 9}, 4, 10, false, 0},
        {"no count", {1}, 0, 10, false, 0},
        {"empty reply", {0, 0}, 4, 10, true, 0},
    };
    for (const c& x : cases)
    {
        filterRows rows;
        EXPECT_EQ(x.ok, rows.load(x.bytes.data(), static_cast<unsigned>(x.bytes.size()), x.slot, x.maxData)) << x.what;
        EXPECT_EQ(x.rows, rows.count()) << x.what;
    }
}

TEST_P(Filters, CompilationFailuresAndTheRequestBytes)
{
    auto t = openItems();
    // Terms are three tokens each, joined by a link word. A link with nothing behind it is
    // accepted, but one followed by an incomplete term is not.
    struct c { const char* what; std::vector<const char*> tokens; bool ok; };
    const std::vector<c> cases = {
        {"one term", {"a", "=", "1"}, true},
        {"trailing link", {"a", "=", "1", "AND"}, true},
        {"one token", {"a"}, false},
        {"two tokens", {"a", "="}, false},
        {"five tokens", {"a", "=", "1", "and", "b"}, false},
        {"bad link", {"a", "=", "1", "xor", "b", "=", "2"}, false},
        {"unknown operator", {"a", "=~", "1"}, false},
        {"unknown field", {"nope", "=", "1"}, false},
        {"bracket without end", {"a", "=", "[id"}, false},
        {"bracket unknown field", {"a", "=", "[nope]"}, false},
    };
    for (const c& x : cases)
    {
        std::string text;
        for (const char* tok : x.tokens)
            text += std::string(tok) + " ";
        query r;
        r.queryString(text.c_str());
        EXPECT_EQ(x.ok, static_cast<bool>(t->setQuery(&r))) << x.what << " [" << text << "]";
        EXPECT_EQ(x.ok ? 0 : STATUS_FILTERSTRING_ERROR, t->stat()) << x.what;
    }
    query bad;
    bad.where("a", "=", "?").optimize(queryBase::combineCondition);
    EXPECT_FALSE(t->setQuery(&bad));
    t->setQuery(nullptr);
    t->find();
    EXPECT_EQ(STATUS_FILTERSTRING_ERROR, t->stat());

    // a = 5 and u = 7 on adjacent fields combine into one term of both.
    query comb;
    comb.where("a", "=", "5").and_("u", "=", "7").optimize(queryBase::combineCondition).limit(2);
    pq_handle f = t->setQuery(&comb);
    ASSERT_TRUE(f);
    std::vector<unsigned char> req;
    // Both back ends are brought to the local form, so one list of expected bytes serves for both.
    // The cast is there because ~ works on int.
    f->flags = static_cast<unsigned char>(f->flags & ~(filter::F_CALL_LIBRARY | filter::F_CALL_LIBRARY_COPY));
    ASSERT_TRUE(f->buildRequest(req, true));
    const unsigned nb = t->tableDef()->nullbytes();
    const unsigned reclen = t->tableDef()->m_recordlen;
    // The term covers a and u as 6 bytes (4 + 2) from offset 4, followed by the images of 5 in
    // four bytes and 7 in two. limit(2) shows up as the 2, 0 behind them.
    std::vector<unsigned char> expected = {0, 0, 'U', 'C', 1, 0, 1, 0,
                                           0, 6, 0, static_cast<unsigned char>(4), 0, 1, 0,
                                           5, 0, 0, 0, 7, 0,
                                           2, 0, 1, 0,
                                           static_cast<unsigned char>(reclen), static_cast<unsigned char>(reclen >> 8), 0, 0};
    // The length includes the header: 8 bytes up to the term, 13 of term and 8 behind it make 29.
    // That fits one byte, so the second stays 0.
    expected[0] = static_cast<unsigned char>(expected.size());
    (void)nb;
    EXPECT_EQ(expected, req);

    // The call library's header word: length, with current, no bookmarks.
    f->flags |= filter::F_CALL_LIBRARY;
    ASSERT_TRUE(f->buildRequest(req, true));
    std::uint32_t word;
    std::memcpy(&word, req.data(), 4);
    EXPECT_EQ(expected.size() | (1u << 28) | (1u << 29), word);
    EXPECT_TRUE(std::equal(expected.begin() + 4, expected.end(), req.begin() + 4));
}

/// Little-endian bytes of v in n bytes.
std::vector<unsigned char> le(std::uint32_t v, int n)
{
    // n must not exceed 4, or the shift would go past the 32 bits of v. le(300, 2) gives 44, 1.
    std::vector<unsigned char> r;
    for (int i = 0; i < n; ++i)
        r.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return r;
}

std::vector<unsigned char> cat(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> r;
    for (const auto& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

TEST_P(Filters, GoldenRequestBytes)
{
    if (onServer())
        GTEST_SKIP() << "the request forms are chosen by flags, one table suffices";
    auto t = openItems();
    const unsigned reclen = t->tableDef()->m_recordlen;
    // a (4 bytes at 4) = 5; a placeholder term has the link 0x20 added
    // when the request prepares the filter.
    const std::vector<unsigned char> term = {1, 4, 0, 4, 0, 1, 0, 5, 0, 0, 0};
    const std::vector<unsigned char> placeholderTerm = {1, 4, 0, 4, 0, 1, 0x20, 0, 0, 0, 0};
    // The rows asked come first, then 1 with the record's length and offset 0. A count-only
    // request has 0 in that second place and nothing after it.
    const std::vector<unsigned char> tail = cat({le(2, 2), le(1, 2), le(reclen, 2), le(0, 2)});
    const std::vector<unsigned char> countTail = cat({le(2, 2), le(0, 2)});
    const std::uint32_t current = 1u << 28, noBookmarks = 1u << 29, prepared = 1u << 30, multi = 1u << 31;
    enum form { LOCAL, CALL_LIBRARY };
    struct c
    {
        const char* what;
        form f;
        const char* value;
        bool withCurrent, bookmarks, countOnly, preparing;
        unsigned short handle;
        std::vector<unsigned char> body;  // behind the header
        std::uint32_t bits;               // call library header bits
        const char* local;                // "UC" / "EG"
    };
    const std::vector<c> cases = {
        {"local with current", LOCAL, "5", true, false, false, false, 0, cat({le(1, 2), le(1, 2), term, tail}), 0, "UC"},
        {"local after current", LOCAL, "5", false, false, false, false, 0, cat({le(1, 2), le(1, 2), term, tail}), 0, "EG"},
        {"local count only", LOCAL, "5", true, false, true, false, 0, cat({le(1, 2), le(1, 2), term, countTail}), 0, "UC"},
        {"call library with current", CALL_LIBRARY, "5", true, true, false, false, 0,
         cat({le(1, 2), le(1, 2), term, tail}), current, nullptr},
        {"call library without bookmarks", CALL_LIBRARY, "5", false, false, false, false, 0,
         cat({le(1, 2), le(1, 2), term, tail}), noBookmarks, nullptr},
        {"call library count only", CALL_LIBRARY, "5", false, true, true, false, 0,
         cat({le(1, 2), le(1, 2), term, countTail}), 0, nullptr},
        {"prepared handle", CALL_LIBRARY, "5", false, true, false, false, 7, cat({le(7, 2), le(1, 2), term}), prepared,
         nullptr},
        {"preparing a placeholder forward", CALL_LIBRARY, "?", false, true, false, true, 0,
         cat({le(1, 2), le(1, 2), placeholderTerm, tail}), prepared, nullptr},
    };
    for (const c& x : cases)
    {
        SCOPED_TRACE(x.what);
        query q;
        q.where("a", "=", x.value).limit(2).bookmarkAlso(x.bookmarks);
        pq_handle f = t->setQuery(&q);
        ASSERT_TRUE(f);
        // The flags alone choose the form, whatever the table's back end. buildRequest just fills
        // req and the result is not sent, so a made-up handle such as 7 will do.
        f->flags = static_cast<unsigned char>(f->flags & ~(filter::F_CALL_LIBRARY | filter::F_CALL_LIBRARY_COPY));
        if (x.f == CALL_LIBRARY)
            f->flags |= filter::F_CALL_LIBRARY;
        if (x.countOnly)
            f->flags |= filter::F_COUNT_ONLY;
        if (x.preparing)
            f->flags |= filter::F_PREPARING;
        f->preparedHandle = x.handle;
        std::vector<unsigned char> req;
        ASSERT_TRUE(f->buildRequest(req, x.withCurrent));
        // The 4 header bytes count as well: a body of 4 + 11 + 8 = 23 bytes gives 27. The local
        // form writes this in two bytes before its two letters; the other keeps it in the low bits
        // of a word with the flags on top.
        const std::uint32_t length = static_cast<std::uint32_t>(x.body.size() + 4);
        const std::vector<unsigned char> header =
            x.f == LOCAL ? cat({le(length, 2), {static_cast<unsigned char>(x.local[0]), static_cast<unsigned char>(x.local[1])}})
                         : le(length | x.bits, 4);
        EXPECT_EQ(cat({header, x.body}), req);
    }

    // A prepared stop-at-limit read near its limit sends the whole filter
    // with the rows still allowed: a handle carries no row count.
    {
        query q;
        q.where("a", "=", "5").limit(2).stopAtLimit(true).bookmarkAlso(true);
        pq_handle f = t->setQuery(&q);
        ASSERT_TRUE(f);
        f->flags |= filter::F_CALL_LIBRARY;
        f->preparedHandle = 7;
        std::vector<unsigned char> req;
        ASSERT_TRUE(f->buildRequest(req, false));
        std::uint32_t word;
        std::memcpy(&word, req.data(), 4);
        // 4 header bytes, 4 for the handle and the number after it, and the 11-byte term make 19;
        // no tail follows.
        EXPECT_EQ(19u | prepared, word) << "the whole limit is left: the handle goes";
        f->rowsRead = 1;
        ASSERT_TRUE(f->buildRequest(req, false));
        // One of the two rows has been read, so the request asks for 2 - 1 = 1. The handle and the
        // prepared bit are gone, and the length is 8 + 11 + 8 = 27.
        EXPECT_EQ(cat({le(static_cast<std::uint32_t>(8 + 11 + 8), 4), le(1, 2), le(1, 2), term, le(1, 2), le(1, 2),
                       le(reclen, 2), le(0, 2)}),
                  req);
    }

    // Seek keys: the key count, each key's length and image, one row per key.
    query seek;
    // Key 0 is on id, a 4-byte integer, which is why each key value below has length 4.
    t->setKeyNum(0);
    seek.addSeekKeyValue("3").addSeekKeyValue("7").bookmarkAlso(true);
    pq_handle f = t->setQuery(&seek);
    ASSERT_TRUE(f);
    f->flags |= filter::F_CALL_LIBRARY;
    std::vector<unsigned char> req;
    ASSERT_TRUE(f->buildRequest(req, false));
    // These are 24 bytes, so the header holds 28, with its top bit set for seek keys.
    const std::vector<unsigned char> body =
        cat({le(0, 2), le(2, 2), le(4, 2), le(3, 4), le(4, 2), le(7, 4), le(2, 2), le(1, 2), le(reclen, 2), le(0, 2)});
    EXPECT_EQ(cat({le(static_cast<std::uint32_t>(body.size() + 4) | multi, 4), body}), req);
    // A filter with seek keys cannot be prepared.
    f->flags |= filter::F_PREPARING;
    // Goes back to the first key, so that the refusal comes from preparing and not from having no
    // keys left to send.
    f->setSeekIndex(0);
    EXPECT_FALSE(f->buildRequest(req, false));
}

// Runs each TEST_P of the fixture once per back end; without it they would have no parameter to
// run with. The generated names may hold only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, Filters, ::testing::Values(LOCAL_ENGINE, SERVER),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             return std::string(i.param == SERVER ? "Server" : "LocalEngine");
                         });

}  // namespace
