// Per-thread text buffers and the execution code page.

#include "db/protocol/qorp/btrDate.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/fielddef.h"
#include "rtl/threadBuffers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace hvn::rtl;

TEST(ThreadBuffers, SizesAndStableAddressPerThread)
{
    EXPECT_EQ(512u, threadBufferSize(THREAD_BUFFER_TEXT));
    EXPECT_EQ(90u, threadBufferSize(THREAD_BUFFER_DATE));
    EXPECT_EQ(90u, threadBufferSize(THREAD_BUFFER_SPARE));

    // The text address is fetched again further down: a thread must keep getting the same buffer,
    // or texts returned earlier would move.
    char* text = threadBuffer(THREAD_BUFFER_TEXT);
    char* date = threadBuffer(THREAD_BUFFER_DATE);
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, date);
    EXPECT_NE(text, date);
    EXPECT_EQ(text, threadBuffer(THREAD_BUFFER_TEXT));
    // The whole buffer is writable.
    text[511] = 1;
    date[89] = 1;
}

TEST(ThreadBuffers, EachThreadHasItsOwn)
{
    char* mine = threadBuffer(THREAD_BUFFER_DATE);
    char* other = nullptr;
    char* otherAgain = nullptr;
    // The pointers are written by the new thread and read here only after join, so no further
    // locking is needed.
    std::thread t([&] {
        // A thread started after the load gets its buffer on first use.
        other = threadBuffer(THREAD_BUFFER_DATE);
        other[0] = 'x';
        otherAgain = threadBuffer(THREAD_BUFFER_DATE);
    });
    t.join();
    ASSERT_NE(nullptr, other);
    // The other thread has ended by now, but its address still cannot equal mine, because this
    // thread's buffer was allocated the whole time.
    EXPECT_NE(mine, other);
    EXPECT_EQ(other, otherAgain);
}

TEST(ThreadBuffers, DetachFreesAndReattachGivesFreshBuffers)
{
    // The detach runs in a thread of its own, so the buffers of the thread that runs the other
    // tests stay in place.
    std::thread t([] {
        attachThreadBuffers();
        char* a = threadBuffer(THREAD_BUFFER_SPARE);
        EXPECT_NE(nullptr, a);
        detachThreadBuffers();
        char* b = threadBuffer(THREAD_BUFFER_SPARE);
        EXPECT_NE(nullptr, b);
        // Only the content is checked, not that b differs from a, because an allocator may hand
        // out the same address again.
        EXPECT_EQ(0, b[0]);
    });
    t.join();
}

// Texts returned without a caller buffer live in the thread's buffers.
TEST(ThreadBuffers, TextFunctionsWriteIntoTheThreadsBuffers)
{
    using namespace hvn::db::protocol::qorp;
    fielddef fd = {};
    fd.type = ft_integer;
    fd.len = 4;
    fd.setDefaultValue(std::int64_t(42));
    const char* text = fd.defaultValue_str();
    EXPECT_EQ(threadBuffer(THREAD_BUFFER_TEXT), text);
    EXPECT_STREQ("42", text);

    btrDate d;
    d.i = 0;
    d.yy = 2016;
    d.mm = 3;
    d.dd = 1;
    // A null buffer makes btrdtoa write into the thread's date buffer, so the next such call in
    // this thread overwrites the text.
    const char* date = btrdtoa(d, static_cast<char*>(nullptr), true);
    EXPECT_EQ(threadBuffer(THREAD_BUFFER_DATE), date);
    EXPECT_STREQ("2016-03-01", date);
    EXPECT_EQ(threadBuffer(THREAD_BUFFER_DATE), threadBufferOrFallback(THREAD_BUFFER_DATE));
}

TEST(ExecCodePage, DefaultsToUtf8AndCanBeSet)
{
    using hvn::db::protocol::qorp::client::nsdatabase;
    EXPECT_EQ(65001u, nsdatabase::execCodePage());
    EXPECT_EQ(65001u, nsdatabase::m_execCodepage);
    nsdatabase::setExecCodePage(932);
    EXPECT_EQ(932u, nsdatabase::execCodePage());
    // The code page is shared by the whole process, so the default is put back for tests that run
    // later.
    nsdatabase::setExecCodePage(65001);
}
