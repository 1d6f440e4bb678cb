// Definition lists: names and aliases, positions, copies.
#include "fieldTestSupport.h"

#include "db/protocol/qorp/client/nsdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvfields;
typedef fielddefsTestAccess DA;

// An alias known before push_back replaces the name, so "a" is no longer found. One given later
// with addAliasName is an extra entry, and the field answers to both "c" and "y".
TEST(Fielddefs, AliasesAtPushBackAndAfter)
{
    listPtr l(fielddefs::create());
    fdNmaeAlias aliases;
    aliases.set("a", "x");
    DA::setAliases(*l, &aliases);
    fielddef a = makeDef(ft_integer, 4, 0, "a"), b = makeDef(ft_integer, 4, 0, "b"),
             c = makeDef(ft_integer, 4, 0, "c");
    // Set on the source to show that push_back stores the field with cleared flags, so a new list
    // does not start with fields marked as updated.
    a.flags.all = FIELD_FLAG_UPDATED;
    DA::push_back(*l, &a);
    DA::push_back(*l, &b);
    DA::push_back(*l, &c);
    EXPECT_STREQ("x", (*l)[0].name());
    EXPECT_EQ(0, (*l)[0].flags.all);
    EXPECT_EQ(-1, l->indexByName("a"));
    EXPECT_EQ(0, l->indexByName("x"));
    l->addAliasName(2, "y");
    EXPECT_EQ(2, l->indexByName("c"));
    EXPECT_EQ(2, l->indexByName("y"));
    EXPECT_STREQ("y", (*l)["c"].name());
    l->addAliasName(3, "z");  // outside the list: nothing
    EXPECT_EQ(-1, l->indexByName("z"));
    EXPECT_EQ(-1, l->indexByName("X"));  // case-sensitive

    // Removing b moves c from index 2 to 1, so the name index must be renewed for both its name
    // and its alias.
    DA::remove(*l, 1);
    EXPECT_EQ(2, l->size());
    EXPECT_EQ(-1, l->indexByName("b"));
    EXPECT_EQ(1, l->indexByName("c"));
    EXPECT_EQ(1, l->indexByName("y"));

    // A bad index or name on the list gives a substitute definition and no exception; the record
    // classes throw instead. The spelling is the library's own text.
    EXPECT_STREQ("Invalid filed", (*l)[5].name());
    EXPECT_STREQ("Invalid filed", (*l)["nothing"].name());
    EXPECT_EQ(ft_integer, (*l)[-1].type);
    EXPECT_EQ(2, int((*l)[-1].len));
}

// Setting a name again replaces its alias. A failed lookup gives an empty string, not a null
// pointer, and resolv needs the whole alias: "n" does not find "n2".
TEST(Fielddefs, AliasMap)
{
    fdNmaeAlias m;
    m.set("name", "n1");
    m.set("name", "n2");
    m.set("code", "c");
    EXPECT_STREQ("n2", m.get("name"));
    EXPECT_STREQ("", m.get("none"));
    EXPECT_STREQ("", m.get(nullptr));
    EXPECT_STREQ("name", m.resolv("n2"));
    EXPECT_STREQ("", m.resolv("n"));
    // Copied before clear() to show that the copy has its own entries.
    fdNmaeAlias copy(m);
    m.clear();
    EXPECT_EQ(0, m.size());
    EXPECT_EQ(2, copy.size());

    // Any type with this method will do as the receiver; the alias comes first and the name
    // second.
    struct query
    {
        std::vector<std::string> calls;
        void reverseAliasName(const char* alias, const char* name) { calls.push_back(std::string(alias) + ">" + name); }
    } q;
    copy.reverseAliasNamesQuery(q);
    // Sorted so that the check does not depend on the order in which the map is visited.
    std::sort(q.calls.begin(), q.calls.end());
    EXPECT_EQ((std::vector<std::string>{"c>code", "n2>name"}), q.calls);
}

TEST(Fielddefs, FieldPositionsAndNullBits)
{
    fielddef a = makeDef(ft_integer, 4, 0, "a"), b = makeDef(ft_integer, 2, 0, "b"),
             c = makeDef(ft_integer, 8, 0, "c");
    b.setNullable(true);
    c.setNullable(true);
    for (bool mysqlNull : {true, false})
    {
        listPtr l(fielddefs::create());
        DA::push_back(*l, &a);
        DA::push_back(*l, &b);
        DA::push_back(*l, &c);
        // Lengths 4, 2 and 8 give positions 0, 4 and 6 either way. With null bits only the
        // nullable fields are numbered, so b gets bit 0 and c bit 1, and the image is 14 + 1 = 15
        // bytes.
        DA::calcFieldPos(*l, 0, mysqlNull);
        EXPECT_EQ(0, int((*l)[0].pos));
        EXPECT_EQ(4, int((*l)[1].pos));
        EXPECT_EQ(6, int((*l)[2].pos));
        if (mysqlNull)
        {
            EXPECT_EQ(0, (*l)[1].nullbit());
            EXPECT_EQ(1, (*l)[2].nullbit());
            // Even the field that is not nullable reports the null byte, because its value lies
            // behind it too.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(1, (*l)[i].nullbytes());
            EXPECT_EQ(15u, DA::totalFieldLen(*l));
        }
        else
        {
            // Without null bits in the image no null could be stored, so the fields lose their
            // nullable state.
            EXPECT_FALSE((*l)[1].isNullable());
            EXPECT_FALSE((*l)[2].isDefaultNull());
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(0, (*l)[i].nullbytes());
        }
    }
}

// Both the number of fields and their nullability must agree. l3 differs from l1 only in the
// nullable second field, and l4 only in the count.
TEST(Fielddefs, UnionNeedsTheSameLayout)
{
    fielddef a = makeDef(ft_integer, 4, 0, "a");
    listPtr l1 = makeList({a, a}), l2 = makeList({a, a});
    EXPECT_TRUE(DA::canUnion(*l1, *l2));
    fielddef n = a;
    n.setNullable(true);
    listPtr l3 = makeList({a, n});
    EXPECT_FALSE(DA::canUnion(*l1, *l3));
    listPtr l4 = makeList({a});
    EXPECT_FALSE(DA::canUnion(*l1, *l4));
}

TEST(Fielddefs, AddAllFieldsRebuildsTheNameIndex)
{
    // The list is filled once already, to show that addAllFields replaces its fields and does not
    // append to them.
    listPtr l = makeList({makeDef(ft_integer, 4, 0, "old"), makeDef(ft_integer, 4, 0, "kept")});
    defBlock td = makeTable({makeDef(ft_integer, 4, 0, "kept"), makeDef(ft_mytext, 10, 0, "t"),
                             makeDef(ft_string, 10, 0, "s")});
    // makeDef sets PADCHAR_SAVED, so it has to be cleared here to reach the default.
    td->fieldDefs()[2].padCharOptions = 0;  // not saved: the default pads and trims
    l->addAllFields(td.get());
    EXPECT_EQ(3, l->size());
    EXPECT_EQ(-1, l->indexByName("old"));
    EXPECT_EQ(0, l->indexByName("kept"));
    EXPECT_EQ(2, l->indexByName("s"));
    EXPECT_TRUE((*l)[2].isUsePadChar());
    EXPECT_TRUE((*l)[2].isTrimPadChar());
    // Only the ft_mytext field counts as a long value.
    EXPECT_EQ(1u, DA::blobCount(*l));
}

TEST(Fielddefs, CopiesShareDefinitionsNotConversionState)
{
    listPtr l = makeList({makeDef(ft_integer, 4, 0, "a")});
    l->setLogicalToString(true);
    // Takes room from the original's buffer first, so the position 0 checked below must come from
    // a separate buffer.
    DA::strBufs(*l)->getPtrA(100);
    listPtr c(l->clone());
    EXPECT_EQ(0, c->indexByName("a"));
    EXPECT_FALSE(c->logicalToString());
    EXPECT_TRUE(c->myDateTimeValueByBtrv());
    EXPECT_EQ(0u, DA::strBufs(*c)->position());
    EXPECT_NE(DA::cv(*l), DA::cv(*c));
}

TEST(Fielddefs, KeepsTheExecutionCodePageItWasMadeWith)
{
    const unsigned int old = nsdatabase::execCodePage();
    nsdatabase::setExecCodePage(1252);
    listPtr l(fielddefs::create());
    nsdatabase::setExecCodePage(65001);
    listPtr m(fielddefs::create());
    // The setting is static and so outlives the test; it is put back for the tests that follow.
    // The lists keep 1252 and 65001 even so.
    nsdatabase::setExecCodePage(old);
    EXPECT_EQ(1252u, DA::cv(*l)->appCodePage());
    EXPECT_EQ(65001u, DA::cv(*m)->appCodePage());
}

TEST(Fielddefs, SelectedFieldsFormTheirOwnRecordImage)
{
    fielddef a = makeDef(ft_integer, 4, 0, "a"), b = makeDef(ft_integer, 2, 0, "b"), c = makeDef(ft_zstring, 8, 0, "c");
    b.setNullable(true);
    c.setNullable(true);
    defBlock td = makeTable({a, b, c}, mysql::CHARSET_LATIN1);
    // makeTable does not count nullable fields, so the number is given by hand.
    td->m_nullfields = 2;
    // The selection is read through these calls: how many fields, which table index each has, and
    // the definition they come from.
    struct filteredTable
    {
        const tabledef* td;
        int getCurProcFieldCount() const { return 2; }
        int getCurProcFieldIndex(short i) const { return i == 0 ? 2 : 1; }  // c, then b
        const tabledef* tableDef() const { return td; }
    } tb{td.get()};
    listPtr l = makeList({makeDef(ft_integer, 4, 0, "first")});
    l->addSelectedFields(&tb);
    ASSERT_EQ(3, l->size());
    EXPECT_EQ(1, l->indexByName("c"));
    EXPECT_EQ(2, l->indexByName("b"));
    // Positions start again at 0 and follow the order of selection, not of the table: c takes 8
    // bytes at 0, then b lies at 8. The null bits are numbered in that order too.
    EXPECT_EQ(0, int((*l)[1].pos));
    EXPECT_EQ(8, int((*l)[2].pos));
    EXPECT_EQ(0, (*l)[1].nullbit());
    EXPECT_EQ(1, (*l)[2].nullbit());
    EXPECT_EQ(1, (*l)[2].nullbytes());
    EXPECT_EQ(0, (*l)[0].nullbytes());  // the first table's image is its own
    // The field code page follows the table's character set; Latin-1 gives 1252.
    EXPECT_EQ(1252u, DA::cv(*l)->fieldCodePage());
}
