// The type table against the list of resource types, and the table-handle
// registry with real database and table handles.
#include "php/runtime/tableRegistry.h"
#include "php/runtime/typeTable.h"

#include "db/protocol/qorp/client/dbdef.h"
#include "db/protocol/qorp/client/fielddefs.h"
#include "db/protocol/qorp/client/fieldsBase.h"
#include "db/protocol/qorp/client/query.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "tests/support/scriptedEntry.h"
#include "tests/support/testTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hvn::php;

// Spells a kind as the second word of a line in resourceTypes.txt, where destroy appears as
// "delete". The unregistered case breaks out to the final return, which also catches a value
// outside the enumerators.
const char* kindName(releaseKind k)
{
    switch (k)
    {
    case releaseKind::wrapperOnly: return "wrapper";
    case releaseKind::release: return "release";
    case releaseKind::destroy: return "delete";
    case releaseKind::unregistered: break;
    }
    return "unregistered";
}

// Compares the table with the list position by position, so two swapped entries fail even though
// both sides hold the same types. A new registered type therefore needs its line at the same
// position in the list.
TEST(TypeTable, RegisteredTypesAreTheListInOrder)
{
    // QV_TEST_SOURCE_DIR must be set to the source root, because a null result of getenv cannot be
    // turned into a std::string.
    std::ifstream in(std::string(std::getenv("QV_TEST_SOURCE_DIR")) + "/tests/php/lists/resourceTypes.txt");
    ASSERT_TRUE(in);
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);)
        listed.push_back(line);
    // Stops the test on a different length, since the loop below indexes listed by table position.
    ASSERT_EQ(listed.size(), registeredTypeCount);
    for (std::size_t i = 0; i < registeredTypeCount; ++i)
    {
        const typeDescriptor& d = descriptor(i);
        EXPECT_EQ(std::string(d.name) + " " + kindName(d.kind), listed[i]) << "position " << i;
        // An id equals its position, which is what lets the other tests pass a typeId straight to
        // descriptor().
        EXPECT_EQ(static_cast<std::size_t>(d.id), i);
    }
    // A repeated name enters the set once, so the size counts distinct names over registered and
    // unregistered types together. Adding or removing a type means changing the 99.
    std::set<std::string> names;
    for (std::size_t i = 0; i < typeCount; ++i)
        names.insert(descriptor(i).name);
    EXPECT_EQ(names.size(), std::size_t(99));
    for (std::size_t i = registeredTypeCount; i < typeCount; ++i)
        EXPECT_EQ(descriptor(i).kind, releaseKind::unregistered) << descriptor(i).name;
}

// The first id is the type asked for, the second the type of the resource. Acceptance runs one
// way: nstable takes a table, but table refuses an nstable. Related names alone are not enough, as
// btrDateTime refuses a btrTimeStamp.
TEST(TypeTable, CastsFollowTheAcceptedTypes)
{
    struct
    {
        typeId expected, given;
        bool accepted;
    } cases[] = {
        {typeId::t_p_hvn_client_nstable, typeId::t_p_hvn_client_table, true},
        {typeId::t_p_hvn_client_nstable, typeId::t_p_hvn_client_dbdef, true},
        {typeId::t_p_hvn_client_nstable, typeId::t_p_hvn_client_connMgr, true},
        {typeId::t_p_hvn_client_table, typeId::t_p_hvn_client_nstable, false},
        {typeId::t_p_hvn_client_table, typeId::t_p_hvn_client_database, false},
        {typeId::t_p_hvn_client_nsdatabase, typeId::t_p_hvn_client_database, true},
        {typeId::t_p_hvn_client_database, typeId::t_p_hvn_client_nsdatabase, false},
        {typeId::t_p_hvn_fielddef_tT_64_t, typeId::t_p_hvn_fielddef, true},
        {typeId::t_p_hvn_fielddef, typeId::t_p_hvn_fielddef_tT_64_t, false},
        {typeId::t_p_hvn_client_sum, typeId::t_p_hvn_client_avg, true},
        {typeId::t_p_hvn_client_sum, typeId::t_p_hvn_client_count, false},
        {typeId::t_p_hvn_client_queryBase, typeId::t_p_hvn_client_last, true},
        {typeId::t_p_hvn_client_refarymem, typeId::t_p_hvn_client_autoMemory, true},
        {typeId::t_p_hvn_client_idatabaseManager, typeId::t_p_hvn_client_pooledDbManager, true},
        {typeId::t_p_hvn_bitset, typeId::t_p_hvn_bitset, true},
        {typeId::t_p_hvn_btrDate, typeId::t_p_hvn_btrTime, false},
        {typeId::t_p_hvn_btrDateTime, typeId::t_p_hvn_btrTimeStamp, false},
    };
    for (const auto& c : cases)
    {
        // The int only lends a valid address, so a cast in these rows may compute with the pointer
        // but not read the object behind it. p is set afresh for each row because castTo receives
        // its address and may change it.
        int object = 0;
        void* p = &object;
        EXPECT_EQ(castTo(c.expected, c.given, &p), c.accepted)
            << descriptor(c.expected).name << " <- " << descriptor(c.given).name;
    }
}

// Only the address arithmetic of the casts is used: no object is made.
template <class Derived, class Base>
void expectAdjusted(typeId expected, typeId given)
{
    // Raw bytes with the size and alignment of Derived keep the computed base address inside real
    // storage without running a constructor.
    alignas(Derived) unsigned char storage[sizeof(Derived)];
    Derived* object = reinterpret_cast<Derived*>(storage);
    void* p = object;
    ASSERT_TRUE(castTo(expected, given, &p));
    // The compiler's own conversion gives the expected address. Where Base does not lie at the
    // start of Derived, a cast that returned true but left p unchanged would fail here.
    EXPECT_EQ(p, static_cast<Base*>(object)) << descriptor(expected).name;
}

TEST(TypeTable, DerivedObjectsAreAdjustedToTheirBase)
{
    namespace client = hvn::db::protocol::qorp::client;
    expectAdjusted<client::dbdef, client::nstable>(typeId::t_p_hvn_client_nstable, typeId::t_p_hvn_client_dbdef);
    expectAdjusted<client::fielddefs, client::fieldShare>(typeId::t_p_hvn_client_fieldShare,
                                                          typeId::t_p_hvn_client_fielddefs);
    expectAdjusted<client::fieldsBase, client::refarymem>(typeId::t_p_hvn_client_refarymem,
                                                          typeId::t_p_hvn_client_fieldsBase);
    expectAdjusted<client::query, client::queryBase>(typeId::t_p_hvn_client_queryBase, typeId::t_p_hvn_client_query);
}

// The scope cannot be read off the id: t_p_hvn_btrDate stands for a name inside
// hvn::db::protocol::qorp, while BOOKMARK has no scope at all.
TEST(TypeTable, QualifiedNamesOfMessages)
{
    struct
    {
        typeId id;
        const char* name;
    } cases[] = {
        {typeId::t_p_hvn_btrDate, "hvn::db::protocol::qorp::btrDate"},
        {typeId::t_p_hvn_client_table, "hvn::db::protocol::qorp::client::table"},
        {typeId::t_p_hvn_rtl_benchmark, "hvn::rtl::benchmark"},
        {typeId::t_p_hvn_db_quorvella_connection_record, "hvn::db::quorvella::connection::record"},
        {typeId::t_p_BOOKMARK, "BOOKMARK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qualifiedName(descriptor(c.id)), c.name);
}

namespace client = hvn::db::protocol::qorp::client;

// Gives each test its own database, created after the script is installed and table pointer
// checking is switched on. Tests delete their tables themselves before TearDown gives the database
// back through release().
class TableRegistry : public ::testing::Test
{
protected:
    client::nsdatabase* db = nullptr;

    void SetUp() override
    {
        qvtest::script::install();
        client::nsdatabase::setCheckTablePtr(true);
        db = new client::nsdatabase();
    }
    void TearDown() override { db->release(); }
};

// A table handed out twice: whichever resource goes first, the table is
// released once, by the resource of the newest registration.
TEST_F(TableRegistry, TwoRegistrationsReleaseOnceInEitherOrder)
{
    // The two extra references pay for the two successful releases below, so the table is still
    // alive when refCount() is read and when the test deletes it.
    qvtest::testTable* table = new qvtest::testTable(db);
    table->addref();
    table->addref();
    int before = table->refCount();
    registerTablePtr(table);
    registerTablePtr(table);
    bool first = releaseTable(table);
    bool second = releaseTable(table);
    // Exactly one of the two calls may report a release, and the count then shows a single
    // reference gone.
    EXPECT_NE(first, second);
    EXPECT_EQ(table->refCount(), before - 1);
    // A pointer without an entry yields true, whereas a leftover second registration would yield
    // false, as UnknownPointerCountsAsSuperseded shows.
    EXPECT_TRUE(unregisterTablePtr(table));  // nothing left behind
    // The same address can be registered again after its entry is used up, and this release takes
    // the second extra reference.
    registerTablePtr(table);
    EXPECT_TRUE(releaseTable(table));
    EXPECT_EQ(table->refCount(), before - 2);
    delete table;
}

// After the library has deleted a database's tables, the resource of one of
// them touches nothing.
TEST_F(TableRegistry, ReleasesOnlyTablesALiveDatabaseLists)
{
    qvtest::testTable* table = new qvtest::testTable(db);
    registerTablePtr(table);
    // The registration outlives the table here, so releaseTable gets a dangling pointer and must
    // decide by comparing addresses, without reading through it.
    delete table;
    EXPECT_FALSE(releaseTable(table));
}

// Two registrations answer true, then false, and a third call answers true again because the entry
// is gone. Any address will do, since no database or table takes part.
TEST(TableRegistryEntries, UnknownPointerCountsAsSuperseded)
{
    int other = 0;
    EXPECT_TRUE(unregisterTablePtr(&other));
    registerTablePtr(&other);
    registerTablePtr(&other);
    EXPECT_TRUE(unregisterTablePtr(&other));
    EXPECT_FALSE(unregisterTablePtr(&other));
    EXPECT_TRUE(unregisterTablePtr(&other));
}

}  // namespace

