// Extended reads of a table made from a table definition, on a server
// session of the engine core: terms over nullable, variable-length and
// long-value fields, rows of selected fields with their null bits, whole
// rows packed.  Every read is checked against plain C++ comparisons of the
// values the records were made from.
#include <functional>
#include <optional>

#include "extendedSupport.h"
#include "tests/server/definitionSupport.h"

using namespace exttest;
using hvn::engine::Engine;
using hvn::engine::SessionId;
namespace qorp = hvn::db::protocol::qorp;

namespace {

// An empty optional stands for a null field and is distinct from an empty string or a zero amount;
// note has no null state.
struct Item {
    std::int32_t id;
    std::optional<std::string> name;  // varchar(20), nullable
    std::optional<double> amount;     // nullable
    std::string note;                 // long value, 2-byte length
};

// A pure function of id, so tests recompute a record's values instead of keeping them. Ids
// divisible by 5 have no name and ids with id % 4 == 1 have no amount, so id 5 lacks both. Id 3
// has a name that is present but empty. Changing a formula here changes the stored rows and the
// expected results together.
Item itemOf(int id)
{
    static const char* const names[] = {"beta", "bet", "alpha", "", "betamax", "Beta"};
    Item it;
    it.id = id;
    if (id % 5 != 0)
        it.name = names[id % 6];
    // Amounts run from -7 to 14 in steps of 3.5, so negative, zero and positive values all occur;
    // id 6 gives 6 * 3.5 - 7 = 14.
    if (id % 4 != 1)
        it.amount = (id % 7) * 3.5 - 7;
    // Only multiples of 3 get the bare "hello"; other ids have id % 9 of at least 1, so id 4 gives
    // "xxxxhello".
    it.note = id % 3 ? std::string(static_cast<std::size_t>(id % 9), 'x') + "hello" : "hello";
    return it;
}

// Gives each test a new table holding ids 1 to 30 and leaves it open. Buffers, position block and
// key are members shared by successive calls, so each call overwrites the data of the one before.
class ExtendedTyped : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name field takes 21 bytes, one for the length and 20 for text; the note field takes
        // 10, a 2-byte length and an 8-byte address slot. Key 0 is on id and key 1 on name, which
        // tests choose through keynum.
        image = qvtest::definitionImage("items",
                                        {{"id", qorp::ft_integer, 4},
                                         {"name", qorp::ft_myvarchar, 21, 0, true},
                                         {"amount", qorp::ft_float, 8, 0, true},
                                         {"note", qorp::ft_mytext, 10}},
                                        {{{0}, 0x0002}, {{1}, 0x0003}});
        // As the schema editor marks a table with variable-length fields.
        reinterpret_cast<qorp::tabledef*>(image.data())->optionFlags |= qorp::TABLE_OPTION_VARFIELD;
        const qorp::tabledef& t = qvtest::defOf(image);
        recordLength = t.recordlen();
        nullBytes = t.nullbytes();
        // Offsets are counted from the first byte after the null bytes, the form the terms and
        // field selections use; record() adds nullBytes back when it fills a full record.
        for (int i = 0; i < 4; ++i)
            pos[i] = static_cast<std::uint16_t>(qvtest::fieldAt(image, i) - nullBytes);
        session = e.openSession();
        path = dir.file("items.dat");
        // The call takes a writable buffer, so it works on a copy; image itself must stay intact
        // because the helpers look up field definitions in it later.
        std::vector<unsigned char> b = image;
        unsigned int len = static_cast<unsigned int>(b.size());
        unsigned char pb[128] = {};
        ASSERT_EQ(e.call(session, 14, pb, b.data(), &len, &path[0], static_cast<unsigned short>(path.size()), 1,
                         nullptr), 0);
        unsigned char owner[2] = {};
        len = 2;
        ASSERT_EQ(e.call(session, 0, posblk, owner, &len, &path[0], static_cast<unsigned short>(path.size() + 1), 0,
                         nullptr), 0);
        // Writing in rising id order matters: records with equal name keys are later expected in
        // the order of their writes, which is then id order.
        for (int id = 1; id <= 30; ++id)
            ASSERT_EQ(call(2, record(itemOf(id))), 0) << "id " << id;
    }

    bool isNull(const unsigned char* rec, int field) const
    {
        const qorp::fielddef* f = const_cast<qorp::tabledef&>(qvtest::defOf(image)).fieldDefs() + field;
        return f->isNullable() && ((rec[f->nullbit() / 8] >> (f->nullbit() % 8)) & 1);
    }
    // rec must start at the null bytes. A null bit of 1, for example, sets mask 2 in byte 0 and
    // leaves the other bits alone.
    void setNull(std::vector<unsigned char>& rec, int field) const
    {
        const qorp::fielddef* f = const_cast<qorp::tabledef&>(qvtest::defOf(image)).fieldDefs() + field;
        rec[f->nullbit() / 8] = static_cast<unsigned char>(rec[f->nullbit() / 8] | (1 << (f->nullbit() % 8)));
    }

    // Builds the bytes to insert: null bytes, the fixed part, then the note's text appended past
    // recordLength. The fixed part begins as zeros, so a null field keeps zero bytes and differs
    // only in its null bit.
    std::vector<unsigned char> record(const Item& it) const
    {
        std::vector<unsigned char> r(recordLength, 0);
        unsigned char* f = r.data() + nullBytes;
        std::memcpy(f + pos[0], &it.id, 4);
        if (it.name) {
            f[pos[1]] = static_cast<unsigned char>(it.name->size());
            std::memcpy(f + pos[1] + 1, it.name->data(), it.name->size());
        } else {
            setNull(r, 1);
        }
        if (it.amount)
            std::memcpy(f + pos[2], &*it.amount, 8);
        else
            setNull(r, 2);
        // Writes only the low byte of the 2-byte length, which is enough because the longest note
        // is 13 characters. It must come before the insert, which can reallocate r and leave f
        // dangling.
        f[pos[3]] = static_cast<unsigned char>(it.note.size());
        r.insert(r.end(), it.note.begin(), it.note.end());
        return r;
    }

    /// A name key as the typed table writes it (the client's own key copy).
    std::vector<unsigned char> nameKey(const std::optional<std::string>& name) const
    {
        // The value is laid out as in the record, a length byte and then the text, and stays all
        // zero for null. Null is passed to keyCopy separately, which keeps it apart from an empty
        // name. The end pointer it returns gives the key's real length.
        const qorp::fielddef& f = const_cast<qorp::tabledef&>(qvtest::defOf(image)).fieldDefs()[1];
        std::vector<unsigned char> value(21, 0), out(64, 0);
        if (name) {
            value[0] = static_cast<unsigned char>(name->size());
            std::memcpy(value.data() + 1, name->data(), name->size());
        }
        const std::uint8_t* end = f.keyCopy(out.data(), value.data(), 255, !name, true);
        out.resize(static_cast<std::size_t>(end - out.data()));
        return out;
    }

    short call(unsigned short op, const std::vector<unsigned char>& in, std::size_t room = 65536, char keynum = 0)
    {
        // The same buffer carries the request in and the answer out, so rows have to be parsed
        // before the next call. It is never smaller than the input.
        data.assign(std::max(room, in.size()), 0);
        std::copy(in.begin(), in.end(), data.begin());
        // For an insert the length is that of the record; for other operations it is the room
        // offered for the answer. After the call datalen is what the tests hand to parseRows.
        datalen = static_cast<unsigned int>(op == 2 ? in.size() : room);
        return e.call(session, op, posblk, data.data(), &datalen, key.data(), static_cast<unsigned short>(key.size()),
                      keynum, nullptr);
    }

    enginetest::TempDir dir;
    std::vector<unsigned char> image;
    std::uint16_t recordLength = 0, nullBytes = 0, pos[4] = {};
    Engine e;
    SessionId session = 0;
    std::string path;
    // Handed to the engine when the table is opened and again in each later call on it, so the
    // position set by one call is where the next one reads on.
    unsigned char posblk[128] = {};
    std::vector<unsigned char> data, key = std::vector<unsigned char>(255, 0);
    unsigned int datalen = 0;
};

// One length byte and then the text, so "bet" becomes 3, 'b', 'e', 't'; the text must not exceed
// 255 bytes.
std::vector<unsigned char> varText(const std::string& s)
{
    std::vector<unsigned char> v(1, static_cast<unsigned char>(s.size()));
    v.insert(v.end(), s.begin(), s.end());
    return v;
}
// Like varText but with a 2-byte length, matching the long value's length in the record.
std::vector<unsigned char> longText(const std::string& s)
{
    std::vector<unsigned char> v = enginetest::le(s.size(), 2);
    v.insert(v.end(), s.begin(), s.end());
    return v;
}
std::vector<unsigned char> f64(double d)
{
    std::vector<unsigned char> v(8);
    std::memcpy(v.data(), &d, 8);
    return v;
}

}  // namespace

TEST_F(ExtendedTyped, TermsDecideNullsVariableAndLongValuesAsPlainComparisons)
{
    // Flags combined with the comparison code of a term. Without WHOLE only the given length is
    // compared, so "bet" matches "bet", "beta" and "betamax"; with WHOLE, "beta" no longer matches
    // "betamax". CI ignores case, which lets "BETA" match "Beta".
    const std::uint8_t WHOLE = 0x10, CI = 0x80;
    // Pairs the terms sent to the engine with the same condition in C++. The predicates test for a
    // value before comparing, because a null satisfies no comparison, not even <>. A term's last
    // argument joins it to the next one: 2 for or, 1 for and.
    struct Filter {
        const char* name;
        std::vector<TermSpec> terms;
        std::function<bool(const Item&)> keep;
    } filters[] = {
        {"name = bet* (a prefix)", {term(40, pos[1], 1, varText("bet"))},
         [](const Item& i) { return i.name && i.name->compare(0, 3, "bet") == 0; }},
        {"name = beta", {term(40, pos[1], 1 | WHOLE, varText("beta"))},
         [](const Item& i) { return i.name && *i.name == "beta"; }},
        {"name =i BETA", {term(40, pos[1], 1 | WHOLE | CI, varText("BETA"))},
         [](const Item& i) { return i.name && (*i.name == "beta" || *i.name == "Beta"); }},
        {"name > bet", {term(40, pos[1], 2 | WHOLE, varText("bet"))},
         [](const Item& i) { return i.name && *i.name > "bet"; }},
        {"name is null", {term(40, pos[1], 10, {})}, [](const Item& i) { return !i.name; }},
        {"name is not null", {term(40, pos[1], 11, {})}, [](const Item& i) { return bool(i.name); }},
        {"name <> beta (nulls never match)", {term(40, pos[1], 4 | WHOLE, varText("beta"))},
         [](const Item& i) { return i.name && *i.name != "beta"; }},
        {"amount >= 3.5", {term(2, pos[2], 5, f64(3.5))}, [](const Item& i) { return i.amount && *i.amount >= 3.5; }},
        {"amount < 0 or name is null", {term(2, pos[2], 3, f64(0), 2), term(40, pos[1], 10, {})},
         [](const Item& i) { return (i.amount && *i.amount < 0) || !i.name; }},
        {"amount > 0 and name = bet*", {term(2, pos[2], 2, f64(0), 1), term(40, pos[1], 1, varText("bet"))},
         [](const Item& i) { return i.amount && *i.amount > 0 && i.name && i.name->compare(0, 3, "bet") == 0; }},
        {"note = hello", {term(50, pos[3], 1 | WHOLE, longText("hello"))},
         [](const Item& i) { return i.note == "hello"; }},
        {"note > xxxx", {term(50, pos[3], 2 | WHOLE, longText("xxxx"))},
         [](const Item& i) { return i.note > "xxxx"; }},
    };
    // Each filter runs with three reject limits in both directions; the limit may change how many
    // calls are needed but not the rows found.
    for (const Filter& f : filters)
        for (std::uint16_t rejects : {0, 1, 4})
            for (bool forward : {true, false}) {
                SCOPED_TRACE(std::string(f.name) + ", rejects " + std::to_string(rejects) +
                             (forward ? " forward" : " backward"));
                std::vector<int> want;
                for (int id = 1; id <= 30; ++id)
                    if (f.keep(itemOf(id)))
                        want.push_back(id);
                if (!forward)
                    std::reverse(want.begin(), want.end());
                RequestSpec req;
                req.localForm = false;
                req.terms = f.terms;
                req.rejects = rejects;
                // Two rows a call forces most filters through several calls, so resuming from the
                // last position is tested too.
                req.maxRows = 2;
                req.fields = {{4, pos[0]}};
                req.withCurrent = true;
                ASSERT_EQ(call(forward ? 12 : 13, {}), 0);
                std::vector<int> got;
                short st = 0;
                // Both 0 and 60 mean the read can go on, even if a call brought no rows. The bound
                // of 100 calls stops a read that never reaches its end from hanging the test.
                for (int n = 0; n < 100 && (st == 0 || st == 60); ++n) {
                    st = call(forward ? 36 : 37, req.bytes());
                    std::vector<Row> rows;
                    // Rows are taken before the status is looked at, since the call that reports
                    // the end can still carry some.
                    ASSERT_TRUE(parseRows(data.data(), datalen, 4, rows));
                    for (const Row& r : rows) {
                        ASSERT_EQ(r.data.size(), 4u);
                        std::int32_t v;
                        std::memcpy(&v, r.data.data(), 4);
                        got.push_back(v);
                    }
                    // The first call must include the record the positioning call landed on; later
                    // calls must not, or a record already examined would be considered twice.
                    req.withCurrent = false;
                }
                EXPECT_EQ(st, 9);
                EXPECT_EQ(got, want);
            }
}

TEST_F(ExtendedTyped, SelectedFieldsCarryTheirNullBitsAndPackedValues)
{
    RequestSpec req;
    req.localForm = false;
    req.rejects = 0;
    req.maxRows = 10;
    req.fields = {{4, pos[0]}, {21, pos[1]}, {8, pos[2]}};
    req.withCurrent = true;
    ASSERT_EQ(call(12, {}), 0);
    ASSERT_EQ(call(36, req.bytes()), 0);
    std::vector<Row> rows;
    ASSERT_TRUE(parseRows(data.data(), datalen, 4, rows));
    ASSERT_EQ(rows.size(), 10u);
    for (int id = 1; id <= 10; ++id) {
        SCOPED_TRACE("id " + std::to_string(id));
        const Item it = itemOf(id);
        // A row starts with a byte of null bits, name as 1 and amount as 2. Id 1 gives 2, id 10
        // gives 1 and id 5 gives 3.
        std::vector<unsigned char> want(1, static_cast<unsigned char>((it.name ? 0 : 1) | (it.amount ? 0 : 2)));
        const std::vector<unsigned char> idb = enginetest::le(static_cast<std::uint32_t>(id), 4);
        want.insert(want.end(), idb.begin(), idb.end());
        // Although 21 bytes were selected, the name arrives as its length and text only. A null
        // name still takes one zero length byte, and a null amount eight zero bytes, so id 5 makes
        // 1 + 4 + 1 + 8 = 14 bytes.
        const std::vector<unsigned char> n = varText(it.name ? *it.name : "");
        want.insert(want.end(), n.begin(), n.end());
        const std::vector<unsigned char> a = f64(it.amount ? *it.amount : 0);
        want.insert(want.end(), a.begin(), a.end());
        EXPECT_EQ(rows[static_cast<std::size_t>(id - 1)].data, want);
    }

    // Whole rows of a table with variable fields come packed, and unpack
    // to the stored image.
    req.fields = {{recordLength, 0}};
    // withCurrent is still true from the first request, so after repositioning the rows start
    // again at id 1.
    req.maxRows = 3;
    ASSERT_EQ(call(12, {}), 0);
    ASSERT_EQ(call(36, req.bytes()), 0);
    ASSERT_TRUE(parseRows(data.data(), datalen, 4, rows));
    ASSERT_EQ(rows.size(), 3u);
    const qorp::tabledef& t = qvtest::defOf(image);
    for (int id = 1; id <= 3; ++id) {
        std::vector<unsigned char> row = rows[static_cast<std::size_t>(id - 1)].data;
        EXPECT_LT(row.size(), recordLength);
        // Unpacking happens in place, so the buffer must first grow to the full record length.
        row.resize(recordLength, 0);
        // The packed length comes from the untouched row, as the copy has been resized, and leaves
        // out the null bytes.
        t.unPack(reinterpret_cast<char*>(row.data()), static_cast<unsigned int>(rows[id - 1].data.size() - nullBytes));
        std::vector<unsigned char> want = record(itemOf(id));
        // Cuts off the note text that record() appends after the fixed part.
        want.resize(recordLength);
        // The long value's address slot is not part of the comparison.
        std::fill(want.begin() + nullBytes + pos[3] + 2, want.begin() + nullBytes + pos[3] + 10, 0);
        // Only the eight bytes after the 2-byte length are cleared, so the note's length is still
        // compared.
        std::fill(row.begin() + nullBytes + pos[3] + 2, row.begin() + nullBytes + pos[3] + 10, 0);
        EXPECT_EQ(row, want) << "id " << id;
    }
}

TEST_F(ExtendedTyped, KeysInTheTypedTablesFormSeekAndFind)
{
    // The name key folds case: its order is the lower-case name, then the
    // order of the writes.
    auto folded = [](const std::optional<std::string>& name) {
        // The leading "0" or "1" sorts nulls first and keeps null apart from an empty name, which
        // becomes "1"; "Beta" becomes "1beta".
        if (!name)
            return std::string("0");
        std::string s = "1" + *name;
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Ids come out ascending, which is the write order of equal keys. For "beta" they are 6, 11,
    // 12, 17, 18, 23, 24 and 29, with "Beta" records mixed in.
    auto idsOf = [&](const std::optional<std::string>& name) {
        std::vector<int> ids;
        for (int id = 1; id <= 30; ++id)
            if (folded(itemOf(id).name) == folded(name))
                ids.push_back(id);
        return ids;
    };
    RequestSpec req;
    req.localForm = false;
    req.multiKey = true;
    req.rejects = 0;
    req.fields = {{4, pos[0]}};
    // Covers a key with duplicates, null, a name no record has, and an empty name. The missing one
    // is not last, so the test also shows that the read carries on past it.
    const std::vector<std::optional<std::string>> names = {std::string("beta"), std::nullopt, std::string("zz"),
                                                          std::string("")};
    for (const auto& n : names)
        req.keys.push_back(nameKey(n));
    ASSERT_EQ(call(95, req.bytes(), 65536, 1), 64);
    std::vector<Row> rows;
    ASSERT_TRUE(parseRows(data.data(), datalen, 4, rows));
    std::vector<std::pair<std::uint32_t, int>> got, want;
    for (const Row& r : rows) {
        std::int32_t v = 0;
        // A key without a match yields a row with no data, recorded as id 0, which no record uses.
        if (!r.data.empty())
            std::memcpy(&v, r.data.data(), 4);
        // Here the bookmark holds the index of the key in the request that the row answers.
        got.emplace_back(r.bookmark, v);
    }
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::vector<int> ids = idsOf(names[i]);
        for (int id : ids)
            want.emplace_back(i, id);
        if (ids.empty())
            want.emplace_back(i, 0);
    }
    EXPECT_EQ(got, want);

    // Find forward and backward from a key in the same form.
    RequestSpec find;
    find.localForm = false;
    find.rejects = 0;
    // More than the 30 records, so one call reaches the end and its status is 9 straight away.
    find.maxRows = 100;
    find.fields = {{4, pos[0]}};
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        const std::vector<unsigned char> k = nameKey(std::string("bet"));
        // The key buffer is shared by all calls, so it is cleared to keep bytes of an earlier key
        // from following the shorter new one.
        std::fill(key.begin(), key.end(), 0);
        std::copy(k.begin(), k.end(), key.begin());
        ASSERT_EQ(call(forward ? 72 : 73, find.bytes(), 65536, 1), 9);
        ASSERT_TRUE(parseRows(data.data(), datalen, 4, rows));
        // Every record on the right side of "bet" in the name key's order.
        std::vector<std::pair<std::string, int>> order;
        for (int id = 1; id <= 30; ++id) {
            const Item it = itemOf(id);
            order.emplace_back(folded(it.name), id);  // nulls first
        }
        // The sort must be stable: order was filled by rising id, and equal names have to stay
        // that way.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int> expect;
        for (const auto& o : order)
            if (forward ? o.first >= "1bet" : o.first <= "1bet")
                expect.push_back(o.second);
        // Reversing the whole list also reverses duplicates, so the backward read starts with the
        // "bet" records as 19, 13, 7, 1 and finishes with the nulls. The starting key's own
        // records belong to both directions.
        if (!forward)
            std::reverse(expect.begin(), expect.end());
        std::vector<int> ids;
        for (const Row& r : rows) {
            std::int32_t v;
            std::memcpy(&v, r.data.data(), 4);
            ids.push_back(v);
        }
        EXPECT_EQ(ids, expect);
    }
}
