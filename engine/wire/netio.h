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
    Socket(Socket&& o) noexcept : m_fd(o.m_fd), m_recvTimeoutMs(o.m_recvTimeoutMs) { o.m_fd = -1; }
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close();
    /// Ends both directions without closing the descriptor: a blocked reader
    /// of another thread returns at once.
    void shutdownBoth();
    /// Makes a blocking receive give up after `ms` (0: never); a system
    /// call only when the value changes.
    void setReceiveTimeout(int ms);

private:
    int m_fd = -1;
    int m_recvTimeoutMs = 0;
};

/// The one mapping of errno values to network statuses.
short statusOfSocketError(int err);

/// Connects to host:port (a name or a numeric address) within `timeoutMs`.
/// 0, or 3103 (no such host), 3106 (refused or unreachable), 3800 (timeout).
short connectTo(const std::string& host, unsigned short port, int timeoutMs, Socket& out);

/// Listens on addr:port (port 0: any free port); `bound` gets the port.
/// Returns 0 or errno of the failing step.
int listenOn(const std::string& addr, unsigned short port, Socket& out, unsigned short& bound);

/// Waits up to `timeoutMs` for a connection: 0 when one came (`peer`, when
/// given, gets its address and port), -1 when none came, else the errno of
/// accept (EMFILE: out of descriptors).
int acceptFrom(Socket& listener, Socket& out, int timeoutMs, std::string* peer = nullptr);

/// Whether every address `host` names (a name or a numeric address) is a
/// loopback one.
bool isLoopback(const std::string& host);

/// Sends every byte; 0 or a network status.  `timeoutMs` < 0 waits forever.
short sendAll(Socket& s, const unsigned char* p, std::size_t n, int timeoutMs);
/// Receives exactly n bytes; 3801 when the peer closed, 3800 on timeout.
short recvAll(Socket& s, unsigned char* p, std::size_t n, int timeoutMs);

/// Reads the frames of one link through one buffer: in the common case a
/// frame costs one receive, header and body together.  The buffer grows
/// only as bytes arrive, never from a declared length, so a peer that
/// announces a large body and sends nothing holds nothing.  Bytes of a
/// following frame stay for the next read.
class FrameReader {
public:
    FrameReader() = default;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    /// Reads one frame whose body is at most `maxBody` bytes.  The first
    /// byte may take `idleMs`, every later receive `partMs` (< 0 or 0:
    /// forever); `totalMs` > 0 bounds the whole frame.  0, a network status,
    /// or 3802 / 3021 for a header out of bounds (the body is left unread:
    /// the link must end).  The body stays valid until the next read.
    short read(Socket& s, FrameHeader& header, std::size_t maxBody, int idleMs, int partMs, int totalMs = 0);
    const unsigned char* body() const { return m_buf.data() + m_body; }
    std::size_t bodySize() const { return m_bodySize; }
    /// Gives the storage back when it is larger than `keep` and no bytes of
    /// a next frame wait in it.
    void trim(std::size_t keep);
    /// Forgets what is buffered (a new link).
    void reset();
    std::size_t capacity() const { return m_buf.size(); }

private:
    Bytes m_buf;
    std::size_t m_start = 0;  // first byte not yet consumed
    std::size_t m_end = 0;    // end of the bytes received
    std::size_t m_body = 0;
    std::size_t m_bodySize = 0;
};

/// Reads one frame: its header, then its body into `body` (resized).  A
/// header that breaks the layout gives its status and leaves the body unread.
short readFrame(Socket& s, FrameHeader& header, Bytes& body, int timeoutMs);

}  // namespace wire
}  // namespace engine
}  // namespace hvn
