/*
 * Runs the server under test as a child process and gives the tests their way into the call
 * library. start() forks the server and blocks until its first output line tells the port, which
 * uri() then uses, so uri() needs a successful start. stop() and kill9() wait for the child to end
 * and forget its pid, so a repeated call does nothing.
 */
#include "serverProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/platform/platform.h"

namespace qvtest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qvserver-test-XXXXXX").string();
    // mkdtemp() writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()))
        m_path = buf.data();
}

TempDir::~TempDir()
{
    // With an error code remove_all() doesn't throw, which a destructor must not do.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

bool ServerProcess::start(const std::string& root, unsigned short port, const std::vector<std::string>& extra)
{
    const char* bin = std::getenv("QV_TEST_BINARY_DIR");
    if (!bin)
        return false;
    const std::string program = std::string(bin) + "/bin/qvserver";
    const std::string dataDir = root + "/data";
    m_errFile = root + "/server.stderr";
    int out[2];
    if (::pipe(out) != 0)
        return false;
    std::vector<std::string> args = {program, "--data", dataDir, "--port", std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], 1);
        // Appending keeps the messages of earlier starts under the same root.
        int err = ::open(m_errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0)
            ::dup2(err, 2);
        ::close(out[0]);
        // Set in the child, so the test process keeps its own limit; 0 leaves the inherited one.
        if (m_fileLimit) {
            rlimit rl = {m_fileLimit, m_fileLimit};
            ::setrlimit(RLIMIT_NOFILE, &rl);
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line tells the port: "qvserver listening on ADDR:PORT".
    std::string line;
    // Reading ends at the newline or when the pipe closes. The parent has closed its own write
    // end, so a child that exits early can't leave it waiting.
    char ch;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n')
        line.push_back(ch);
    ::close(out[0]);
    std::size_t colon = line.rfind(':');
    if (line.find("listening") == std::string::npos || colon == std::string::npos) {
        stop();
        return false;
    }
    m_port = static_cast<unsigned short>(std::atoi(line.c_str() + colon + 1));
    return m_port != 0;
}

void ServerProcess::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void ServerProcess::kill9()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string ServerProcess::uri(const std::string& database, const std::string& query) const
{
    std::string u = "qorp://127.0.0.1:" + std::to_string(m_port) + "/" + database;
    if (!query.empty())
        u += "?" + query;
    return u;
}

std::string ServerProcess::errors() const
{
    std::ifstream in(m_errFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void* callLibrarySymbol(const char* name)
{
    // Loaded once, on the first call, and shared by later lookups.
    static void* lib = hvn::rtl::platform::loadLibrary("qvcall_32_3_8");
    return hvn::rtl::platform::findSymbol(lib, name);
}

BTRCALLID_PTR callEntry()
{
    auto entry = reinterpret_cast<BTRCALLID_PTR>(callLibrarySymbol("BTRCALLID"));
    EXPECT_NE(entry, nullptr) << "libqvcall_32_3_8.so not found";
    return entry;
}

unsigned connectionOf(const unsigned char* id)
{
    // The top byte is made unsigned first, since shifting it by 24 could reach the sign bit of an
    // int.
    return id[0] | (id[1] << 8) | (id[2] << 16) | (static_cast<unsigned>(id[3]) << 24);
}

}  // namespace qvtest
