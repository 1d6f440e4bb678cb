// Process end with managers pooled and borrowed: the child program exits
// with 0 and no sanitizer report, and the call library's shutdown entry
// (of a stand-in that records it) is called once.

#include <gtest/gtest.h>

#include "managerBackends.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

using namespace qvtest;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProcessEnd : public backendTest
{
};

TEST_P(ProcessEnd, ExitsCleanlyAndShutsTheCallLibraryDownOnce)
{
    const std::string log = dir.path() + "/shutdown.log";
    const std::string out = dir.path() + "/child.out";
    const std::string child = std::string(std::getenv("QV_TEST_BINARY_DIR")) + "/bin/pool_exit_child";
    setenv("QV_TEST_SHUTDOWN_LOG", log.c_str(), 1);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so stderr joins stdout after stdout has become the
    // file. A sanitizer report then lands in the compared text.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    char* args[] = {const_cast<char*>(child.c_str()), const_cast<char*>(uri.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(0, posix_spawn(&pid, child.c_str(), &fa, nullptr, args, environ));
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string text = readFile(out);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(0, WEXITSTATUS(status)) << text;
    EXPECT_EQ("ending\n", text) << "no sanitizer report";
    // The recorder appends a line per call: two calls would read as two lines, and none as an
    // empty string.
    EXPECT_EQ("shutdown\n", readFile(log));
}

INSTANTIATE_TEST_SUITE_P(LocalEngine, ProcessEnd, ::testing::Values(onEngine), backendName);

}  // namespace
