// Active tables on both back ends: the local engine library loaded by name
// and a server the test starts on a loopback port.  Customers, orders and
// contacts (several per customer) are read into record sets and joined.

#include "db/protocol/qorp/client/activeTable.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/filter.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/statusCodes.h"
#include "rtl/exception.h"
#include "tests/schema/schemaSupport.h"
#include "tests/server/serverProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;
using namespace qvtest;

namespace {

enum backEnd
{
    onEngine,
    onServer
};

// fill() gives order i the customer i % 10 + 1, so each customer number from 1 to 10 is named by
// 100 orders.
const int ORDERS = 1000;
const int CUSTOMERS = 9;  // orders name customers 1 to 10; 10 is missing

struct dbRelease
{
    void operator()(database* d) const { database::destroy(d); }
};

std::string messageOf(const hvn::rtl::exception& e)
{
    const std::string* m = hvn::rtl::getMsg(e);
    return m ? *m : std::string();
}

// Returns 0 both for an exception without a code and for one whose code is 0; the join failure
// cases expect that value.
int codeOf(const hvn::rtl::exception& e)
{
    const int* c = hvn::rtl::getCode(e);
    return c ? *c : 0;
}

/// The message (its first line when firstLine) and code f throws.
std::pair<std::string, int> thrown(const std::function<void()>& f, bool firstLine = true)
{
    try
    {
        f();
    }
    catch (const hvn::rtl::exception& e)
    {
        std::string m = messageOf(e);
        // Cuts the message at its first newline, except when the newline is the last character or
        // the text starts with "Join " or "Invalid ", whose messages are compared whole.
        // Exceptions of other types are not caught here and reach the caller.
        if (firstLine && m.find('\n') != std::string::npos && m.find('\n') + 1 < m.size() &&
            m.compare(0, 5, "Join ") != 0 && m.compare(0, 8, "Invalid ") != 0)
            m = m.substr(0, m.find('\n'));
        return {m, codeOf(e)};
    }
    // Stands in for a message, so a call that throws nothing cannot be mistaken for one that
    // throws an empty text.
    return {"no exception", 0};
}

// Runs each test once per back end on a new directory and database holding the same three tables.
// SetUp builds the tables by SQL on the server and through the dbdef on the engine, then fills
// both with identical rows, so the test bodies need not know which one they run on. TearDown
// destroys the database before the members go, while the server is still there.
class activeTableTest : public ::testing::TestWithParam<backEnd>
{
protected:
    // Declared before the server so that it is destroyed after it: the server is started on this
    // path.
    TempDir dir;
    ServerProcess server;
    std::string uri;
    // A test that destroys the database itself must set this to null, or TearDown would destroy it
    // a second time.
    database* db = nullptr;

    bool serverSide() const { return GetParam() == onServer; }

    void SetUp() override
    {
        db = database::create();
        ASSERT_NE(nullptr, db);
        if (serverSide())
        {
            ASSERT_TRUE(server.start(dir.path()));
            uri = server.uri("shop");
            db->create(uri.c_str());
            ASSERT_EQ(0, db->stat());
            ASSERT_TRUE(db->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
            for (const char* sql :
                 {"CREATE TABLE customers (id INT NOT NULL, name VARCHAR(20) NOT NULL, PRIMARY KEY (id)) "
                  "DEFAULT CHARSET=utf8mb4",
                  "CREATE TABLE orders (id INT NOT NULL, cust INT NULL, amount INT NOT NULL, code VARCHAR(8) NOT "
                  "NULL, PRIMARY KEY (id)) DEFAULT CHARSET=utf8mb4",
                  "CREATE TABLE contacts (id INT NOT NULL, cust INT NOT NULL, phone VARCHAR(20) NOT NULL, "
                  "PRIMARY KEY (id), INDEX (cust)) DEFAULT CHARSET=utf8mb4"})
                ASSERT_TRUE(db->createTable(sql)) << db->stat() << " " << sql;
        }
        else
        {
            uri = dir.path() + "/shop.bdf";
            db->create(uri.c_str());
            ASSERT_EQ(0, db->stat());
            // The engine branch drops the handle that created the file and opens the file through
            // a new one; the server branch goes on with the same handle.
            db->release();
            db = database::create();
            ASSERT_TRUE(db->open(uri.c_str(), TYPE_SCHEMA_ZDF, QV_OPEN_NORMAL)) << db->stat();
            dbdef& d = *db->dbDef();
            ASSERT_EQ(0, addTable(d, 1, "customers", {{"id", ft_integer, 4, 0}, {"name", ft_zstring, 20, 0}},
                                  {{{0, 0}}}));
            ASSERT_EQ(0, addTable(d, 2, "orders",
                                  {{"id", ft_integer, 4, 0},
                                   {"cust", ft_integer, 4, 0},
                                   {"amount", ft_integer, 4, 0},
                                   {"code", ft_zstring, 8, 0}},
                                  {{{0, 0}}}));
            // Key 0 is on id and key 1 on cust, matching PRIMARY KEY and INDEX in the SQL of the
            // server branch. The one-to-many test picks key 1 by number, so the order matters.
            ASSERT_EQ(0, addTable(d, 3, "contacts",
                                  {{"id", ft_integer, 4, 0}, {"cust", ft_integer, 4, 0}, {"phone", ft_zstring, 20, 0}},
                                  {{{0, 0}}, {{1, 1}}}));
        }
        fill();
    }

    void TearDown() override
    {
        if (db)
            database::destroy(db);
    }

    void insertRows(const char* name, int n, const std::function<void(table&, int)>& set)
    {
        table* t = db->openTable(name, QV_OPEN_NORMAL, true);
        ASSERT_NE(nullptr, t) << db->stat();
        db->beginTrn(0);  // one commit for the whole fill
        for (int i = 1; i <= n; ++i)
        {
            // Starts from an empty record, so no value of the previous row is carried into this
            // one.
            t->clearBuffer();
            set(*t, i);
            t->insert();
            ASSERT_EQ(0, t->stat()) << name << " " << i;
        }
        db->endTrn();
        t->release();
    }

    // The tests' expected values are derived from these formulas. Order 1 gets customer 2 and
    // amount 10, order 9 gets customer 10, which has no row, and order 10 gets customer 1. The
    // code field repeats the customer number as text, for joins whose key must be converted.
    void fill()
    {
        insertRows("customers", CUSTOMERS, [](table& t, int i) {
            t.setFV("id", i);
            t.setFV("name", ("c" + std::to_string(i)).c_str());
        });
        insertRows("orders", ORDERS, [](table& t, int i) {
            t.setFV("id", i);
            t.setFV("cust", i % 10 + 1);
            t.setFV("amount", i * 10);
            t.setFV("code", std::to_string(i % 10 + 1).c_str());
        });
        // customer 1 has three contacts, customer 2 one
        const int custOf[] = {0, 1, 2, 1, 1};
        // Row numbers start at 1, so custOf[0] is a filler. Contacts 1, 3 and 4 belong to customer
        // 1 and contact 2 to customer 2.
        insertRows("contacts", 4, [&](table& t, int i) {
            t.setFV("id", i);
            t.setFV("cust", custOf[i]);
            t.setFV("phone", ("p" + std::to_string(i)).c_str());
        });
    }

    // Collects one field over the rows in set order; a null becomes -1, a value fill() never
    // stores.
    std::vector<int> ints(const recordset& rs, const char* name)
    {
        std::vector<int> v;
        for (unsigned int i = 0; i < rs.size(); ++i)
            v.push_back(rs[i][name].isNull() ? -1 : static_cast<int>(std::atoll(rs[i][name].c_str())));
        return v;
    }

    /// orders with id up to n, field id and cust
    void readOrders(activeTable& at, recordset& rs, int n, const char* fields = "id")
    {
        query q;
        // The set holds two fields, the requested one and cust, which most joins below take their
        // key values from. The failure tests count these two to see that nothing was added.
        q.select(fields, "cust").where("id", "<=", std::to_string(n).c_str()).reject(0xFFFF);
        // Key 0 is the id key, so the rows arrive in ascending id order.
        at.index(0).read(rs, q);
    }
};

// Test names end in Engine or Server instead of the default parameter index.
INSTANTIATE_TEST_SUITE_P(backEnds, activeTableTest, ::testing::Values(onEngine, onServer),
                         [](const ::testing::TestParamInfo<backEnd>& i) {
                             return i.param == onServer ? std::string("Server") : std::string("Engine");
                         });

TEST_P(activeTableTest, OpensByNameAndIndexAndReportsFailures)
{
    activeTable byName(db, "customers");
    ASSERT_TRUE(byName.table());
    EXPECT_EQ(0, byName.table()->stat());

    auto r = thrown([&] { activeTable t(db, "nosuchtable"); });
    EXPECT_EQ("Open table nosuchtable", r.first);
    EXPECT_NE(0, r.second);

    // The cast selects the constructor that takes a table number. Only three tables were created,
    // so 7 names none.
    r = thrown([&] { activeTable t(db, static_cast<short>(7)); });
    EXPECT_EQ("Open table id = 7", r.first);
    EXPECT_NE(0, r.second);

    activeTable* created = activeTable::create(db, "orders");
    ASSERT_TRUE(created->table());
    // An object made by create() is given back with release(), unlike the one on the stack above.
    created->release();
}

TEST_P(activeTableTest, ReadsTheWholeResultAndEmptyResults)
{
    activeTable at(db, "orders");
    recordset rs;
    readOrders(at, rs, 30);
    ASSERT_EQ(30u, rs.size());
    EXPECT_EQ(1, ints(rs, "id").front());
    EXPECT_EQ(30, ints(rs, "id").back());
    EXPECT_EQ(2, rs.fieldDefs()->size());
    // The allocator a read attaches to the table must be gone when the read returns; the failure
    // tests check the same after a throw.
    EXPECT_EQ(nullptr, at.table()->mra());

    // Order ids end at 1000, so nothing matches. The set still holds 30 rows here, and the read
    // must empty it and leave STATUS_EOF on the table.
    query none;
    none.select("id").where("id", ">", "5000").reject(0xFFFF);
    at.read(rs, none);
    EXPECT_EQ(0u, rs.size());
    EXPECT_EQ(STATUS_EOF, at.table()->stat());
}

TEST_P(activeTableTest, BadQueriesThrowInaccurateAndLeaveNoAllocator)
{
    activeTable at(db, "orders");
    recordset rs;
    // Puts five rows in the set first, so the size of 0 checked below shows that a failed read
    // clears it.
    readOrders(at, rs, 5);
    query bad;
    bad.select("nosuch").where("nosuch", "=", "1");
    auto r = thrown([&] { at.read(rs, bad); });
    EXPECT_EQ("[Query is inaccurate]", r.first);
    EXPECT_EQ(STATUS_FILTERSTRING_ERROR, r.second);
    EXPECT_EQ(0u, rs.size());
    EXPECT_EQ(nullptr, at.table()->mra());

    // A default-constructed handle holds no prepared query and is reported just like the unknown
    // field name.
    pq_handle empty;
    r = thrown([&] { at.read(rs, empty); });
    EXPECT_EQ("[Query is inaccurate]", r.first);
    EXPECT_EQ(STATUS_FILTERSTRING_ERROR, r.second);
    EXPECT_EQ(nullptr, at.table()->mra());
}

TEST_P(activeTableTest, LimitPagesThroughReadMore)
{
    activeTable at(db, "orders");
    query q;
    // With 25 matching rows and a limit of 10, the first read and three readMore calls give pages
    // of 10, 10, 5 and 0 rows. Each readMore replaces the rows in the set: the second page has 10
    // rows starting at 11, not 20 starting at 1.
    q.select("id").where("id", "<=", "25").reject(0xFFFF).limit(10).stopAtLimit(true);
    recordset rs;
    at.index(0).read(rs, q);
    std::vector<std::vector<int>> pages{ints(rs, "id")};
    for (int i = 0; i < 3; ++i)
    {
        at.readMore(rs);
        pages.push_back(ints(rs, "id"));
    }
    ASSERT_EQ(10u, pages[0].size());
    EXPECT_EQ(1, pages[0].front());
    ASSERT_EQ(10u, pages[1].size());
    EXPECT_EQ(11, pages[1].front());
    ASSERT_EQ(5u, pages[2].size());
    EXPECT_EQ(21, pages[2].front());
    EXPECT_EQ(25, pages[2].back());
    EXPECT_TRUE(pages[3].empty());
}

TEST_P(activeTableTest, BackwardReadAndReadMoreStayBackward)
{
    activeTable at(db, "orders");
    table_ptr t = at.table();
    // This read starts from the key buffer: key 0 is chosen and id 20 is placed in the record
    // before the query runs. The buffer is cleared first, so the order of these calls matters.
    t->setKeyNum(0);
    t->clearBuffer();
    t->setFV("id", 20);
    query q;
    q.select("id").where("id", "<=", "20").reject(0xFFFF).limit(5).stopAtLimit(true).direction(
        nstable::findBackForword);
    recordset rs;
    at.read(rs, q);
    EXPECT_EQ((std::vector<int>{20, 19, 18, 17, 16}), ints(rs, "id"));
    // Continues downward from 15, the row after the last one read, which shows that readMore keeps
    // the direction of the query.
    at.readMore(rs);
    EXPECT_EQ((std::vector<int>{15, 14, 13, 12, 11}), ints(rs, "id"));
}

TEST_P(activeTableTest, ReadMoreWithoutFilterThrowsTableIterator)
{
    activeTable at(db, "orders");
    at.getWritableRecord();
    recordset rs;
    // No query has been read through this active table, so readMore has nothing to continue and
    // must throw.
    auto r = thrown([&] { at.readMore(rs); });
    EXPECT_EQ("tableIterator", r.first);
    EXPECT_EQ(STATUS_FILTERSTRING_ERROR, r.second);
    EXPECT_EQ(nullptr, at.table()->mra());
}

TEST_P(activeTableTest, AliasesNameFieldsAndQueries)
{
    activeTable at(db, "orders");
    at.alias("amount", "total");
    query q;
    // Amounts are ten times the id, so a total up to 50 keeps orders 1 to 5. The alias is used
    // both in the selection and in the condition.
    q.select("id", "total").where("total", "<=", "50").reject(0xFFFF);
    recordset rs;
    at.index(0).read(rs, q);
    ASSERT_EQ(5u, rs.size());
    // indexByName is negative for an unknown name, so the comparison yields 0 when the alias is
    // present.
    EXPECT_EQ(0, rs.fieldDefs()->indexByName("total") < 0 ? 1 : 0);
    EXPECT_EQ(50, ints(rs, "total").back());

    // the set replaces rows and fields when another table fills it
    activeTable customers(db, "customers");
    query all;
    all.select("id", "name").where("id", ">", "0").reject(0xFFFF);
    customers.index(0).read(rs, all);
    EXPECT_EQ(static_cast<unsigned int>(CUSTOMERS), rs.size());
    EXPECT_LT(rs.fieldDefs()->indexByName("total"), 0);
    EXPECT_EQ("c1", std::string(rs[0]["name"].c_str()));
}

TEST_P(activeTableTest, CallbackStopsTheSteppingButKeepsTheRows)
{
    activeTable at(db, "orders");
    query q;
    q.select("id").where("id", "<=", "12").reject(0xFFFF);
    recordset rs;
    int calls = 0;
    at.index(0).read(rs, q, [&](const fields&) {
        ++calls;
        // The value 2 ends the stepping after the first call. The rows come from the result itself
        // and not from the callback, so all 12 are in the set.
        return 2;
    });
    EXPECT_EQ(12u, rs.size());
    EXPECT_EQ(1, calls);
    EXPECT_EQ(STATUS_EOF, at.table()->stat());

    // Calling an empty function object throws boost::bad_function_call, which is not an hvn
    // exception. It must leave read unchanged, and the allocator must be detached on that path
    // too.
    validationFunc empty;
    EXPECT_THROW(at.read(rs, q, empty), boost::bad_function_call);
    EXPECT_EQ(nullptr, at.table()->mra());
}

TEST_P(activeTableTest, JoinGroupsKeysOrSendsOnePerRow)
{
    activeTable orders(db, "orders");
    activeTable customers(db, "customers");

    // Pairs an optimize setting with the number of key sets the join is expected to send.
    struct joinCase
    {
        queryBase::eOptimize optimize;
        unsigned int sets;
    };
    const int n = ORDERS;
    // Without the option equal keys are grouped: 1000 orders name 10 different customers, so 10
    // sets are sent. With joinHasOneOrHasMany each row sends its own, 1000 in all. The joined rows
    // must be the same either way.
    for (const joinCase& c :
         {joinCase{queryBase::none, 10u}, joinCase{queryBase::joinHasOneOrHasMany, static_cast<unsigned int>(n)}})
    {
        recordset rs;
        // Passes false to keep the whole message, so a failure here shows its full text.
        auto rr = thrown([&] { readOrders(orders, rs, n); }, false);
        ASSERT_EQ("no exception", rr.first) << rr.second;
        ASSERT_EQ(static_cast<unsigned int>(n), rs.size());
        query q;
        q.select("name").optimize(c.optimize).joinKeySize(1);
        customers.index(0);
        pq_handle h = customers.prepare(q);
        ASSERT_TRUE(h);
        auto r = thrown([&] { customers.outerJoin(rs, h, "cust"); }, false);
        ASSERT_EQ("no exception", r.first) << r.second << " sets " << c.sets;
        EXPECT_EQ(c.sets, h->keyCount());
        ASSERT_EQ(static_cast<unsigned int>(n), rs.size());
        for (unsigned int i = 0; i < rs.size(); ++i)
        {
            const int cust = static_cast<int>(std::atoll(rs[i]["cust"].c_str()));
            // Orders of customer 10 find no record; the outer join keeps them with a null name,
            // which is why the row count stays at 1000.
            if (cust > CUSTOMERS)
                EXPECT_TRUE(rs[i]["name"].isNull()) << i;
            else
                ASSERT_EQ("c" + std::to_string(cust), std::string(rs[i]["name"].c_str())) << i;
        }
        EXPECT_EQ(nullptr, customers.table()->mra());
    }
}

TEST_P(activeTableTest, InnerJoinDropsUnmatchedRowsInOrder)
{
    activeTable orders(db, "orders");
    activeTable customers(db, "customers");
    recordset rs;
    readOrders(orders, rs, 40);
    query q;
    q.select("name");
    customers.index(0).join(rs, q, "cust");
    // Orders 9, 19, 29 and 39 name customer 10 and drop out. The other 36 must stay in ascending
    // id order, since the vectors are compared element by element.
    std::vector<int> want;
    for (int i = 1; i <= 40; ++i)
        if (i % 10 + 1 <= CUSTOMERS)
            want.push_back(i);
    EXPECT_EQ(want, ints(rs, "id"));
}

TEST_P(activeTableTest, OneToManyRepeatsRowsPerRecord)
{
    activeTable customers(db, "customers");
    activeTable contacts(db, "contacts");
    recordset rs;
    query all;
    all.select("id").where("id", "<=", "3").reject(0xFFFF);
    customers.index(0).read(rs, all);
    ASSERT_EQ(3u, rs.size());
    query q;
    q.select("phone");
    // Key 1 of contacts is on cust, while "id" names the field of the set that supplies the key
    // values. Customer 1 has three contacts and so becomes three rows, and customer 3 has none but
    // stays with a null phone: 3 rows become 5.
    contacts.index(1).outerJoin(rs, q, "id");
    std::vector<std::string> got;
    for (unsigned int i = 0; i < rs.size(); ++i)
        got.push_back(std::to_string(std::atoll(rs[i]["id"].c_str())) + ":" +
                      (rs[i]["phone"].isNull() ? std::string("NULL") : std::string(rs[i]["phone"].c_str())));
    EXPECT_EQ((std::vector<std::string>{"1:p1", "1:p3", "1:p4", "2:p2", "3:NULL"}), got);
}

TEST_P(activeTableTest, TextKeysAreConvertedAndFixedValuesUsed)
{
    activeTable orders(db, "orders");
    activeTable customers(db, "customers");
    recordset rs;
    // Reads code instead of id. It is text, whereas the key of customers is an integer, so the
    // join has to convert each value.
    readOrders(orders, rs, 12, "code");
    query q;
    q.select("name");
    customers.index(0).join(rs, q, "code");
    ASSERT_EQ(11u, rs.size());  // order 9 names customer 10
    // The first row is order 1, whose code is "2".
    EXPECT_EQ("c2", std::string(rs[0]["name"].c_str()));

    recordset fixed;
    readOrders(orders, fixed, 4);
    // Brackets mark a fixed value instead of a field name, so all four rows are joined to customer
    // 3 whatever customer they name.
    customers.index(0).join(fixed, q, "[3]");
    ASSERT_EQ(4u, fixed.size());
    for (unsigned int i = 0; i < fixed.size(); ++i)
        EXPECT_EQ("c3", std::string(fixed[i]["name"].c_str()));
}

TEST_P(activeTableTest, JoinFailuresThrowAndLeaveNoAllocator)
{
    activeTable orders(db, "orders");
    activeTable customers(db, "customers");
    // One rejected call: the key number given to index(), the one or two key names given to
    // join(), and the exact message expected.
    struct failCase
    {
        const char* what;
        int keyNum;
        const char* name1;
        const char* name2;
        const char* message;
    };
    // The customers table has a single key made of one field. Two names are therefore too many,
    // and key number 1 is already past the count.
    const failCase cases[] = {
        {"too many", 0, "cust", "id", "Join key fields are too many.\n Check index number and field count."},
        {"no bracket", 0, "[3", nullptr, "Join fixed key field is invalid format.\n This field can not use join."},
        {"unknown name", 0, "nosuch", nullptr, "groupQuery:Invalid key name 'nosuch'."},
        {"no key name", 0, nullptr, nullptr, "Join key fields are not given."},
        {"negative key", -1, "cust", nullptr, "Join needs a key number below the key count."},
        {"key past count", 1, "cust", nullptr, "Join needs a key number below the key count."},
    };
    for (const failCase& c : cases)
    {
        recordset rs;
        readOrders(orders, rs, 5);
        query q;
        q.select("name");
        // Stays outside the thrown() call because index() accepts even -1 and 1; the key number is
        // refused by join().
        customers.index(c.keyNum);
        auto r = thrown([&] { customers.join(rs, q, c.name1, c.name2); }, false);
        EXPECT_EQ(c.message, r.first) << c.what;
        EXPECT_EQ(0, r.second) << c.what;
        // A refused join must leave the set as it was, with its five rows and two fields.
        EXPECT_EQ(5u, rs.size()) << c.what;
        EXPECT_EQ(2, rs.fieldDefs()->size()) << c.what;
        EXPECT_EQ(nullptr, customers.table()->mra()) << c.what;
    }

    recordset rs;
    readOrders(orders, rs, 5);
    query bad;
    bad.select("nosuch");
    // Here the first line is enough, as the text after "setQuery" is not compared.
    auto r = thrown([&] { customers.index(0).join(rs, bad, "cust"); });
    EXPECT_EQ("setQuery", r.first);
    EXPECT_EQ(STATUS_FILTERSTRING_ERROR, r.second);
    pq_handle empty;
    r = thrown([&] { customers.join(rs, empty, "cust"); }, false);
    EXPECT_EQ("Invalid query or prepqredQuery.\n ", r.first);
    EXPECT_EQ(nullptr, customers.table()->mra());
}

TEST_P(activeTableTest, ThirteenJoinsFitTheFourteenthThrows)
{
    activeTable orders(db, "orders");
    activeTable customers(db, "customers");
    recordset rs;
    readOrders(orders, rs, 3);
    for (int i = 0; i < 13; ++i)
    {
        query q;
        q.select("name");
        // A new alias before each join gives the added fields the distinct names n0 to n12.
        customers.alias("name", ("n" + std::to_string(i)).c_str());
        customers.index(0).join(rs, q, "cust");
    }
    query q;
    q.select("id");
    // The set has taken 13 joins by now, so this one exceeds the limit, whatever field it selects.
    auto r = thrown([&] { customers.index(0).outerJoin(rs, q, "cust"); }, false);
    EXPECT_EQ("The number of Join limit has been exceeded.", r.first);
    EXPECT_EQ(nullptr, customers.table()->mra());
}

TEST_P(activeTableTest, LifetimesOutlastTheActiveTable)
{
    recordset rs;
    writableRecord* rec = nullptr;
    {
        activeTable at(db, "orders");
        at.alias("amount", "total");
        query q;
        q.select("id", "total").where("id", "<=", "3").reject(0xFFFF);
        at.index(0).read(rs, q);
        rec = &at.getWritableRecord();
        EXPECT_EQ(rec, &at.getWritableRecord());
        // Takes a reference of its own, so the record outlives the active table that ends with
        // this block; the release() below gives it back.
        rec->addref();
    }
    // The active table is gone, yet the set must still give its rows and its field definitions,
    // alias included, and accept a further field. Row 2 is order 3, whose amount is 30.
    ASSERT_EQ(3u, rs.size());
    EXPECT_GE(rs.fieldDefs()->indexByName("total"), 0);
    rs.appendField("extra", ft_integer, 4);
    EXPECT_GE(rs.fieldDefs()->indexByName("extra"), 0);
    EXPECT_EQ(30, static_cast<int>(std::atoll(rs[2]["total"].c_str())));
    rec->release();

    // with table-pointer checking on, a table the database already closed
    // is not released again
    nsdatabase::setCheckTablePtr(true);
    activeTable* at = activeTable::create(db, "customers");
    // Destroys the database while the active table still holds its table, so the release() below
    // meets a table that is already closed. Checking must be switched on before this.
    database::destroy(db);
    db = nullptr;
    at->release();
    // The setting is static and not tied to one database, so it is put back for the tests that
    // follow.
    nsdatabase::setCheckTablePtr(false);
}

TEST_P(activeTableTest, ReleasedTableRefusesEveryOperation)
{
    activeTable at(db, "orders");
    // Holds a second reference, so the table itself stays usable after releaseTable() has emptied
    // the active table.
    table_ptr kept = at.table();
    at.releaseTable();
    EXPECT_FALSE(at.table());
    EXPECT_EQ(0, kept->stat());
    recordset rs;
    query q;
    q.select("id");
    // With no table held, each call must throw the library's exception instead of using a null
    // table.
    EXPECT_THROW(at.read(rs, q), hvn::rtl::exception);
    EXPECT_THROW(at.readMore(rs), hvn::rtl::exception);
    EXPECT_THROW(at.join(rs, q, "id"), hvn::rtl::exception);
    EXPECT_THROW(at.index(0), hvn::rtl::exception);
    EXPECT_THROW(at.prepare(q), hvn::rtl::exception);
    EXPECT_THROW(at.getWritableRecord(), hvn::rtl::exception);
}

}  // namespace
