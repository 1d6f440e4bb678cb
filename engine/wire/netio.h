#pragma once
// TCP sockets of `qorp://` connections.  The only socket code of the project
// besides the server's accept loop; every socket error becomes a status in
// one function (statusOfSocketError).  A Socket is used by one thread at a
// time, except shutdownBoth, which any thread may call to wake a reader.

#include <cstddef>
#include <string>

#include "engine/wire/frame.h"

namespace hvn {
namespace engine {
namespace wire {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { close(); }
    Socket(Socket&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close();
    /// Ends both directions without closing the descriptor: a blocked reader
    /// of another thread returns at once.
    void shutdownBoth();

private:
    int m_fd = -1;
};

/// The one mapping of errno values to network statuses.
short statusOfSocketError(int err);

/// Connects to host:port (a name or a numeric address) within `timeoutMs`.
/// 0, or 3103 (no such host), 3106 (refused or unreachable), 3800 (timeout).
short connectTo(const std::string& host, unsigned short port, int timeoutMs, Socket& out);

/// Listens on addr:port (port 0: any free port); `bound` gets the port.
/// Returns 0 or errno of the failing step.
int listenOn(const std::string& addr, unsigned short port, Socket& out, unsigned short& bound);

/// Waits up to `timeoutMs` for a connection; false when none came.
bool acceptFrom(Socket& listener, Socket& out, int timeoutMs);

/// Sends every byte; 0 or a network status.  `timeoutMs` < 0 waits forever.
short sendAll(Socket& s, const unsigned char* p, std::size_t n, int timeoutMs);
/// Receives exactly n bytes; 3801 when the peer closed, 3800 on timeout.
short recvAll(Socket& s, unsigned char* p, std::size_t n, int timeoutMs);

/// Reads one frame: its header, then its body into `body` (resized).  A
/// header that breaks the layout gives its status and leaves the body unread.
short readFrame(Socket& s, FrameHeader& header, Bytes& body, int timeoutMs);

}  // namespace wire
}  // namespace engine
}  // namespace hvn
