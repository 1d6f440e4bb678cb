// Durability: a process killed with SIGKILL leaves every record it committed
// and nothing of the transaction it had open; its locks end with it.  And the
// reads of one process never keep another from committing for long.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "engineTestSupport.h"

using namespace enginetest;

extern char** environ;

namespace {

// Starts the second process with two arguments; its standard output is
// `output`.  Returns its id, or -1.
pid_t spawnChild(const std::string& a, const std::string& b, int& output)
{
    // QV_TEST_BINARY_DIR must be set in the environment, because a std::string cannot be built
    // from the null pointer getenv returns otherwise.
    const std::string child = std::string(std::getenv("QV_TEST_BINARY_DIR")) + "/bin/engine_child";
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes to the pipe through its standard output and drops its copy of the read end.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Together with the program path these make three arguments, the number the child insists on
    // before it does any work.
    std::vector<char*> args = {const_cast<char*>(child.c_str()), const_cast<char*>(a.c_str()),
                               const_cast<char*>(b.c_str()), nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, child.c_str(), &actions, nullptr, args.data(), environ);
    // The parent then closes its own write end. If it stayed open, a read would block for good
    // when the child ends without output, instead of seeing the end of the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The caller owns the read end and has to close it, whether or not it reads from it.
    output = out[0];
    return rc == 0 ? pid : -1;
}

}  // namespace

TEST(EngineDurability, KilledProcessKeepsCommittedRecordsOnly)
{
    BTRCALLID_PTR fn = entry();
    ASSERT_NE(fn, nullptr);
    TempDir dir;
    const std::string a = dir.file("a.dat"), b = dir.file("b.dat");
    for (const std::string& p : {a, b})
        ASSERT_EQ(createFile(fn, p, std::move(Spec(16).key({{1, 4, 0, 14}}))), 0);

    int output;
    const pid_t pid = spawnChild(a, b, output);
    ASSERT_GT(pid, 0);
    char buf[16] = {};
    // Blocks until the child has printed its line, by which time the commits are done, the second
    // transaction is open and the lock on id 5 of b is taken. A result of 0 means that the child
    // ended first.
    const ssize_t n = ::read(output, buf, sizeof buf - 1);
    ::close(output);
    ASSERT_GT(n, 0) << "the child ended before it was ready";
    ASSERT_EQ(std::string(buf, 5), "ready");
    ClientId client(3);
    {
        Table t(fn, &client);
        ASSERT_EQ(t.open(b), 0);
        EXPECT_EQ(t.seek(5 + 200, 0, le(5, 4)), 84) << "the other process holds the lock";
        EXPECT_EQ(t.seek(5, 0, le(5, 4)), 0) << "and its open transaction lets others read";
        t.close();
    }
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    for (const std::string& p : {a, b}) {
        Table t(fn, &client);
        ASSERT_EQ(t.open(p), 0);
        std::vector<std::uint32_t> ids;
        for (short st = t.call(12, 0); st == 0; st = t.call(6, 0))
            ids.push_back(t.u32());
        // Ids 1 to 100 were committed to both files and 101 to 110 to the first one outside a
        // transaction. Ids 1000 to 1299 belong to the transaction cut off by the kill and must not
        // appear.
        const std::size_t expected = p == a ? 110 : 100;
        ASSERT_EQ(ids.size(), expected) << p;
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], i + 1);
        // the file takes new work at once: the dead process holds nothing
        EXPECT_EQ(t.seek(5 + 200, 0, le(5, 4)), 0);
        std::vector<unsigned char> r = le(5000, 4);
        r.resize(16, 0);
        EXPECT_EQ(t.insert(r), 0);
        t.close();
    }
}

TEST(EngineDurability, ReadsOfOneProcessDoNotKeepAnotherFromCommitting)
{
    BTRCALLID_PTR fn = entry();
    ASSERT_NE(fn, nullptr);
    TempDir dir;
    const std::string a = dir.file("a.dat");
    ASSERT_EQ(createFile(fn, a, std::move(Spec(16).key({{1, 4, 0, 14}}))), 0);
    ClientId client(4);
    Table t(fn, &client);
    ASSERT_EQ(t.open(a), 0);
    std::vector<unsigned char> r = le(1, 4);
    r.resize(16, 0);
    ASSERT_EQ(t.insert(r), 0);
    ASSERT_EQ(t.call(12, 0), 0);  // a read: this process now reads the file
    int output;
    const pid_t pid = spawnChild("insert", a, output);
    ASSERT_GT(pid, 0);
    ::close(output);
    int status = 0;
    // Waiting here keeps this process idle with its table open while the child works. The child
    // exits with 0 only if its open, insert and close all succeeded, and with 20 otherwise.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process committed while this one was idle";
    ASSERT_EQ(t.call(13, 0), 0);
    EXPECT_EQ(t.u32(), 777u) << "and the next read sees it";
}

// The child sets the file size limit on itself, so this process can still open the file normally
// afterwards. With 2000 bytes a record, 525 records already exceed the limit of 1048576 bytes, far
// below the 50000 the child is ready to insert.
TEST(EngineDurability, AStorageFailureInsideATransactionLetsNoneOfItBeCommitted)
{
    BTRCALLID_PTR fn = entry();
    ASSERT_NE(fn, nullptr);
    TempDir dir;
    const std::string a = dir.file("a.dat");
    ASSERT_EQ(createFile(fn, a, std::move(Spec(2000).key({{1, 4, 0, 14}}))), 0);
    int output;
    const pid_t pid = spawnChild("full", a, output);
    ASSERT_GT(pid, 0);
    // Zero-filled and read one byte short of its size, so the text is terminated for sscanf.
    char line[64] = {};
    const ssize_t n = ::read(output, line, sizeof line - 1);
    ::close(output);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GT(n, 0);
    int failed = 0, after = 0, commit = 0;
    ASSERT_EQ(std::sscanf(line, "%d %d %d", &failed, &after, &commit), 3) << line;
    EXPECT_NE(failed, 0) << "the file limit was reached";
    EXPECT_NE(after, 0) << "a write after the failure is refused, not committed on its own";
    EXPECT_NE(commit, 0) << "the commit reports the failure";
    Table t(fn);
    ASSERT_EQ(t.open(a), 0);
    // Operation 33 asks for the first physical record, and status 9 means there is none: even the
    // inserts that succeeded before the failure are gone.
    EXPECT_EQ(t.call(33, 0), 9) << "no record of the transaction is in the file";
    t.close();
}
