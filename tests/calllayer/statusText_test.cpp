// Status texts, the status-text functions of both handles and the exception.

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "rtl/exception.h"
#include "tests/support/scriptedEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

namespace {

// The text is copied into the returned string before buf goes out of scope, so the tests can
// compare messages without owning a buffer.
std::string message(int stat)
{
    char buf[512];
    return nstable::getErrorMessage(stat, buf, sizeof(buf));
}

// The code is passed as text, not as a number, because the same place in the sentence can also
// hold words, as in "123 of mysql error codes".
std::string defaultText(const std::string& code)
{
    return "The error occurred by database operation. \nThe error code is " + code +
           ".\nProcessing is stopped.";
}

}  // namespace

TEST(StatusText, OwnTextsAsWritten)
{
    static const struct
    {
        int stat;
        const char* text;
    } cases[] = {
        {-3, "This table has not been opened yet"},
        {-4, "This table is still during a transaction.It cannot close"},
        {-9, "This field is used by the key,that  cannot be deleted"},
        {-16, "It is over the maximum of the table which can be opened"},
        {-22, "The user name or The password is invalid."},
        {-27, "If Note or a Lvar type is not the last of a record, it will not become"},
        {-30, "A Note Lvar or Varbinary type is required for the field of the last of a "
              "variable-length table."},
        {-42, "this field type is not supported."},
        {-45, "Sql perse error."},
        {5, "Illegal duplicate key value"},
        {20, "Client database engine cannot be loaded"},
        {25, "Cannot create databse. Please check the database exists already."},
        {46, "Does not have access rights of changes\nThe table is opened read-only or its "
             "password is not right. "},
        {80, "Change of this record is conflicted with other user's"},
        {84, "This record is locked already by other user"},
        {85, "This record is locked already by other user"},
        {88, "This record is locked already by other user"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, message(c.stat)) << "status " << c.stat;
}

TEST(StatusText, DefaultTextAndServerErrors)
{
    // These statuses have no text of their own and fall back to the default sentence. Status 25000
    // is printed as it is, while 25123 has 25000 taken off and is shown as 123 of the server's own
    // codes.
    static const struct
    {
        int stat;
        const char* code;
    } cases[] = {
        {-31, "-31"},
        {-43, "-43"},
        {3106, "3106"},
        {25000, "25000"},
        {25123, "123 of mysql error codes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultText(c.code), message(c.stat)) << "status " << c.stat;
}

TEST(StatusText, BoundedBuffers)
{
    char buf[16];
    std::memset(buf, 'x', sizeof(buf));
    // The size counts the terminating zero: 10 leaves room for nine characters, "This tabl", and
    // buf[10] is the first byte that must stay untouched.
    nstable::getErrorMessage(-3, buf, 10);
    EXPECT_STREQ("This tabl", buf);
    EXPECT_EQ('x', buf[10]);

    std::memset(buf, 'x', sizeof(buf));
    // The default text is built from parts, so its cut is tested separately: 8 bytes hold seven
    // characters and the zero.
    nstable::getErrorMessage(3106, buf, 8);
    EXPECT_STREQ("The err", buf);

    // A size of 0 writes nothing, not even before the buffer.
    std::memset(buf, 'x', sizeof(buf));
    // Passing buf + 4 keeps a stray write at index size - 1 = -1 inside the array, where the loop
    // below finds it.
    nstable::getErrorMessage(-3, buf + 4, 0);
    nstable::getErrorMessage(3106, buf + 4, 0);
    for (char c : buf)
        EXPECT_EQ('x', c);
}

TEST(StatusText, QorpErrPrefixesTheTableName)
{
    char buf[1024];
    EXPECT_EQ(-3, nstable::qorpErr(nullptr, -3, "t1.dat", buf));
    EXPECT_STREQ("table_name:t1.dat \nThis table has not been opened yet", buf);
    // An empty table name drops the whole prefix, including its line break.
    EXPECT_EQ(-3, nstable::qorpErr(nullptr, -3, "", buf));
    EXPECT_STREQ("This table has not been opened yet", buf);

    // Success, not found and end of file leave the buffer alone.
    for (short stat : {0, 4, 9})
    {
        // The buffer is refilled in each round, so a write made for one status cannot hide behind
        // the next. The return value is 0 here even for 4 and 9, whereas an error such as -3 is
        // returned unchanged.
        std::strcpy(buf, "kept");
        EXPECT_EQ(0, nstable::qorpErr(nullptr, stat, "t1", buf));
        EXPECT_STREQ("kept", buf);
    }
}

TEST(StatusText, LongTableNameStaysInThe1024ByteArea)
{
    std::string name(2000, 'n');
    // The array is 76 bytes longer than the area qorpErr may fill, so an overrun lands on the 'x'
    // bytes. The 2000-character name leaves 1023 characters, with the terminating zero at index
    // 1023.
    char buf[1100];
    std::memset(buf, 'x', sizeof(buf));
    nstable::qorpErr(nullptr, 3106, name.c_str(), buf);
    EXPECT_EQ(1023u, std::strlen(buf));
    EXPECT_EQ('x', buf[1024]);
}

TEST(StatusText, DatabaseHandleNamesTheEngine)
{
    qvtest::script::install();
    // The status has to be queued before dropTable is called, because that call takes it as its
    // result and stat() then reports it.
    qvtest::script::push(3106);
    nsdatabase* db = new nsdatabase();
    db->dropTable("t1");
    ASSERT_EQ(3106, db->stat());
    char buf[1024];
    // A database handle has no table name to show, so the fixed word "Engin" takes that place in
    // the prefix.
    EXPECT_STREQ(("table_name:Engin \n" + defaultText("3106")).c_str(), db->statMsg(buf));
    db->release();
}

TEST(StatusText, ThrowErrorCarriesStatusAndMessage)
{
    try
    {
        nstable::throwError("open failed", -3);
        // Reached only if throwError returns, which would otherwise let the test pass without
        // checking anything.
        FAIL();
    }
    catch (const hvn::rtl::exception& e)
    {
        // The code and the message are returned as pointers, so each is asserted to be present
        // before it is dereferenced.
        ASSERT_NE(nullptr, hvn::rtl::getCode(e));
        EXPECT_EQ(-3, *hvn::rtl::getCode(e));
        ASSERT_NE(nullptr, hvn::rtl::getMsg(e));
        EXPECT_EQ("open failed\nThis table has not been opened yet\n", *hvn::rtl::getMsg(e));
    }
    // The exception is a standard one and a Boost one too.
    EXPECT_THROW(nstable::throwError("x", 5), std::exception);
    EXPECT_THROW(nstable::throwError("x", 5), boost::exception);
}

TEST(StatusText, ThrowErrorCutsLongMessages)
{
    std::string caption(3000, 'c');
    try
    {
        nstable::throwError(caption.c_str(), 5);
    }
    catch (const hvn::rtl::exception& e)
    {
        // The caption alone fills the 1023 characters that are kept, so neither the line break nor
        // the status text after it appears.
        EXPECT_EQ(std::string(1023, 'c'), *hvn::rtl::getMsg(e));
    }
}
