#pragma once
// Test support: the real server program in a child process on a loopback
// port with a temporary data folder, and the real call library loaded by
// name.

#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"

namespace qvtest {

/// A temporary folder, removed with its contents at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }

    /// Starts `qvserver --data ROOT/data --port port` with the extra
    /// arguments and waits until it listens; port 0 lets it take a free one.
    /// Its standard error goes to ROOT/server.stderr.
    bool start(const std::string& root, unsigned short port = 0,
               const std::vector<std::string>& extra = {});
    /// SIGTERM and wait (a clean stop).
    void stop();
    /// SIGKILL and wait: nothing of the server runs to the end.
    void kill9();

    unsigned short port() const { return m_port; }
    int pid() const { return m_pid; }
    /// The descriptor limit of the next start (0: the test's own).
    void setFileLimit(unsigned n) { m_fileLimit = n; }
    /// "qorp://[user@]127.0.0.1:PORT/db?..." for this server.
    std::string uri(const std::string& database, const std::string& query = std::string()) const;
    /// What the server wrote to its standard error so far.
    std::string errors() const;

private:
    int m_pid = -1;
    unsigned m_fileLimit = 0;
    unsigned short m_port = 0;
    std::string m_errFile;
};

/// BTRCALLID of libqvcall_32_3_8.so, loaded by name (fails the test when
/// it cannot be loaded).
BTRCALLID_PTR callEntry();
void* callLibrarySymbol(const char* name);

/// The connection number the call library wrote into a client identifier.
unsigned connectionOf(const unsigned char* clientId);

}  // namespace qvtest
