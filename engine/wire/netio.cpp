/*
 * Opens TCP connections and moves whole frames over them under time limits. connectTo, listenOn
 * and acceptFrom hand out a Socket, which owns its descriptor; sendAll and recvAll then loop until
 * the full count has moved or a status ends them. readFrame takes exactly one frame, whereas
 * FrameReader keeps a buffer between calls and may already hold the start of the next frame.
 * Socket errors become network statuses through statusOfSocketError, but listenOn and acceptFrom
 * answer errno values.
 */
#include "engine/wire/netio.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace wire {

namespace {

// A steady clock, so that setting the system time neither stretches nor cuts a deadline.
typedef std::chrono::steady_clock Clock;

/// Milliseconds left until `end`, or -1 (forever) when there is no end.
int remaining(bool bounded, Clock::time_point end)
{
    if (!bounded)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Clamped at 0 because poll takes a negative timeout as forever; a deadline already passed
    // must not turn into an endless wait.
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Waits for `events` on fd: 0 ready, else a status.
short waitFor(int fd, short events, int timeoutMs)
{
    pollfd p = {fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        // Ready includes POLLERR and POLLHUP, which poll reports unasked. The caller learns the
        // actual error from its next call on the socket.
        if (r > 0)
            return 0;
        if (r == 0)
            return netStatus::ERROR_QV_NET_TIMEOUT;
        if (errno != EINTR)
            return statusOfSocketError(errno);
    }
}

void tuneConnection(int fd)
{
    int one = 1;
    // Requests are single small frames: never wait to coalesce them.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

short statusOfResolveError(int err)
{
    // EAI_SYSTEM means the real cause is in errno, so this must run before another call can change
    // it.
    if (err == EAI_SYSTEM)
        return statusOfSocketError(errno);
    return netStatus::ERROR_QV_HOSTNAME_NOT_FOUND;
}

}  // namespace

// Closes the descriptor held so far, then takes over the other one. The source is left at -1 so
// that two objects never close the same descriptor. The timeout moves along because it mirrors an
// option set on that descriptor.
Socket& Socket::operator=(Socket&& o) noexcept
{
    if (this != &o) {
        close();
        m_fd = o.m_fd;
        m_recvTimeoutMs = o.m_recvTimeoutMs;
        o.m_fd = -1;
    }
    return *this;
}

void Socket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The remembered timeout belongs to the closed descriptor; a new one starts without a receive
    // timeout, which is 0.
    m_recvTimeoutMs = 0;
}

// 0 means recv blocks without limit, and negative values count as 0. The value in force is
// remembered to save a system call when nothing changes, and updated only on success, so a failed
// attempt is tried again next time. 2500 ms becomes 2 s and 500000 us.
void Socket::setReceiveTimeout(int ms)
{
    if (ms < 0)
        ms = 0;
    if (m_fd < 0 || ms == m_recvTimeoutMs)
        return;
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0)
        m_recvTimeoutMs = ms;
}

// Ends traffic both ways but keeps the descriptor, so a thread blocked in recv on it wakes up and
// the number cannot be reused before close().
void Socket::shutdownBoth()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

short statusOfSocketError(int err)
{
    switch (err) {
    case ECONNREFUSED:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EADDRNOTAVAIL:
        return netStatus::ERROR_QV_CONNECTION_FAILURE;
    case ETIMEDOUT:
    // A recv that runs into SO_RCVTIMEO fails with EAGAIN, which is how the timeouts of
    // FrameReader::read arrive here.
    case EAGAIN:
        return netStatus::ERROR_QV_NET_TIMEOUT;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
    case ESHUTDOWN:
        return netStatus::ERROR_QV_NET_REMOTE_DISCONNECT;
    default:
        return netStatus::ERROR_QV_NET_OTHER;
    }
}

// Tries the resolved addresses in order until one connects. If none does, the status of the last
// attempt is returned and `out` is not touched.
short connectTo(const std::string& host, unsigned short port, int timeoutMs, Socket& out)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0)
        return statusOfResolveError(rc);

    // One deadline for all addresses together, started after the name lookup: with 5000 ms, a
    // first address that uses up 3000 leaves 2000 for the next.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    short status = netStatus::ERROR_QV_CONNECTION_FAILURE;
    for (addrinfo* a = list; a; a = a->ai_next) {
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (!s.isOpen()) {
            status = statusOfSocketError(errno);
            continue;
        }
        if (::connect(s.fd(), a->ai_addr, a->ai_addrlen) != 0) {
            // On a non-blocking socket EINPROGRESS means the connect goes on in the background,
            // and the socket turns writable when it ends.
            if (errno != EINPROGRESS) {
                status = statusOfSocketError(errno);
                continue;
            }
            status = waitFor(s.fd(), POLLOUT, remaining(true, end));
            if (status)
                continue;
            // Writable only says that the attempt is over; SO_ERROR tells whether it succeeded.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len);
            if (err) {
                status = statusOfSocketError(err);
                continue;
            }
        }
        // Blocking from here on: reads and writes wait with poll.
        ::fcntl(s.fd(), F_SETFL, ::fcntl(s.fd(), F_GETFL) & ~O_NONBLOCK);
        tuneConnection(s.fd());
        out = std::move(s);
        status = 0;
        break;
    }
    ::freeaddrinfo(list);
    return status;
}

// Listens on the first resolved address that can be bound. Returns 0 or an errno value: EINVAL
// when the address does not resolve, else the error of the last attempt.
int listenOn(const std::string& addr, unsigned short port, Socket& out, unsigned short& bound)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(addr.c_str(), service.c_str(), &hints, &list) != 0)
        return EINVAL;
    int err = EADDRNOTAVAIL;
    for (addrinfo* a = list; a; a = a->ai_next) {
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!s.isOpen()) {
            err = errno;
            continue;
        }
        int one = 1;
        // A restarted server takes its port back while old connections linger.
        ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(s.fd(), a->ai_addr, a->ai_addrlen) != 0 || ::listen(s.fd(), 512) != 0) {
            err = errno;
            continue;
        }
        // The port is read back from the socket because a request for port 0 lets the system
        // choose one. It is stored in network order, hence ntohs.
        sockaddr_storage ss;
        socklen_t len = sizeof ss;
        ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&ss), &len);
        bound = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
        out = std::move(s);
        err = 0;
        break;
    }
    ::freeaddrinfo(list);
    return err;
}

// Returns 0 with a connection in `out`, -1 when this round brought none, or the errno value of a
// failed accept.
int acceptFrom(Socket& listener, Socket& out, int timeoutMs, std::string* peer)
{
    if (waitFor(listener.fd(), POLLIN, timeoutMs))
        return -1;
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    int fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
    // A client can give up between the poll and the accept, so these errors count as no
    // connection, not as a broken listener.
    if (fd < 0)
        return (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) ? -1 : errno;
    tuneConnection(fd);
    out = Socket(fd);
    if (peer) {
        // The numeric flags avoid a name lookup per connection. Brackets separate the colons of an
        // IPv6 address from the one before the port.
        char host[NI_MAXHOST], port[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, port, sizeof port,
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0)
            *peer = std::string(ss.ss_family == AF_INET6 ? "[" : "") + host + (ss.ss_family == AF_INET6 ? "]:" : ":") + port;
        else
            peer->clear();
    }
    return 0;
}

// A negative timeout waits without limit; 0 sends only what the system takes at once. After a
// failure part of the bytes may already be out, so the peer can be left in the middle of a frame.
short sendAll(Socket& s, const unsigned char* p, std::size_t n, int timeoutMs)
{
    if (!s.isOpen())
        return netStatus::ERROR_QV_NOT_CONNECTED;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (n) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
        // process. MSG_DONTWAIT keeps a blocking socket from waiting past the deadline; waiting is
        // left to poll.
        ssize_t w = ::send(s.fd(), p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (short st = waitFor(s.fd(), POLLOUT, remaining(timeoutMs >= 0, end)))
                return st;
            continue;
        }
        return statusOfSocketError(w < 0 ? errno : EPIPE);
    }
    return 0;
}

short recvAll(Socket& s, unsigned char* p, std::size_t n, int timeoutMs)
{
    if (!s.isOpen())
        return netStatus::ERROR_QV_NOT_CONNECTED;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (n) {
        // Bytes already there are taken without a wait (a body follows its
        // header at once); only an empty socket is polled.
        ssize_t r = ::recv(s.fd(), p, n, MSG_DONTWAIT);
        if (r > 0) {
            p += r;
            n -= static_cast<std::size_t>(r);
        } else if (r == 0) {
            // The peer closed before all n bytes came. Those already read stay in p, but their
            // number is not reported.
            return netStatus::ERROR_QV_NET_REMOTE_DISCONNECT;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (short st = waitFor(s.fd(), POLLIN, remaining(timeoutMs >= 0, end)))
                return st;
        } else if (errno != EINTR) {
            return statusOfSocketError(errno);
        }
    }
    return 0;
}

// Header and body each get the full timeout, so with 1000 ms the call can take about 2000.
// getHeader has to pass before the resize, as it bounds the length taken from the peer.
short readFrame(Socket& s, FrameHeader& header, Bytes& body, int timeoutMs)
{
    unsigned char h[hvn::db::layout::QORP_HEADER_SIZE];
    if (short st = recvAll(s, h, sizeof h, timeoutMs))
        return st;
    if (short st = getHeader(h, header))
        return st;
    body.resize(header.bodyLength);
    return header.bodyLength ? recvAll(s, body.data(), body.size(), timeoutMs) : 0;
}

// True only when every address the name resolves to is loopback, so one outside address among
// several is enough for false. A name that fails to resolve also gives false.
bool isLoopback(const std::string& bind)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    if (::getaddrinfo(bind.c_str(), nullptr, &hints, &list) != 0)
        return false;
    bool all = list != nullptr;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const unsigned char* ip =
                reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
            // sin_addr is in network order, so the first byte is the leading octet; the whole 127
            // block counts.
            all = all && ip[0] == 127;
        } else if (a->ai_family == AF_INET6) {
            all = all && IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
        } else {
            all = false;
        }
    }
    ::freeaddrinfo(list);
    return all;
}


namespace {
// A reader starts this small (a login fits) and at least doubles.
const std::size_t READER_START = 4096;
}

// Unread bytes lie between m_start and m_end. Each round parses the header once 8 bytes are there,
// returns if the frame is complete, and otherwise receives more. The body stays in the buffer and
// is overwritten or moved by the next read. A timeout keeps what has arrived, and a later call
// goes on from there.
short FrameReader::read(Socket& s, FrameHeader& header, std::size_t maxBody, int idleMs, int partMs, int totalMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(totalMs > 0 ? totalMs : 0);
    using hvn::db::layout::QORP_HEADER_SIZE;
    if (!s.isOpen())
        return netStatus::ERROR_QV_NOT_CONNECTED;
    if (m_start) {
        // The frame read last is done with: what follows moves to the front.
        std::memmove(m_buf.data(), m_buf.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    for (;;) {
        std::size_t need = QORP_HEADER_SIZE;
        if (m_end >= QORP_HEADER_SIZE) {
            if (short st = getHeader(m_buf.data(), header))
                return st;
            if (header.bodyLength > maxBody)
                return netStatus::ERROR_QV_NET_TOO_BIGDATA;
            need += header.bodyLength;
            if (m_end >= need) {
                m_body = QORP_HEADER_SIZE;
                m_bodySize = header.bodyLength;
                // With a 100-byte body need is 108; if 150 bytes have arrived, the 42 behind it
                // stay for the next call.
                m_start = need;
                return 0;
            }
        }
        if (m_buf.size() < need) {
            // Grown only when full: at most twice what arrived.
            std::size_t grow = m_buf.size() < READER_START ? READER_START : m_buf.size() * 2;
            // Memory follows the bytes received, not the length announced: for a 10000-byte body
            // an empty buffer goes from 8 to 4096, 8192 and then 10008 bytes, each step taken only
            // when the one before is full.
            if (m_end == m_buf.size() || m_buf.empty())
                m_buf.resize(grow < need ? grow : need);
        }
        // idleMs applies while nothing is buffered, partMs once a frame has begun. Each limits a
        // single recv, whereas totalMs covers the whole call.
        int wait = m_end ? partMs : idleMs;
        if (totalMs > 0) {
            const int left = remaining(true, end);
            // Must return here, since a receive timeout of 0 would block forever.
            if (left <= 0)
                return netStatus::ERROR_QV_NET_TIMEOUT;
            // A wait of 0 or less means no limit, so the time left replaces it, as it does a
            // longer wait: 5000 with 1200 left becomes 1200.
            if (wait <= 0 || left < wait)
                wait = left;
        }
        s.setReceiveTimeout(wait);
        // There is room for at least one byte here, because a full buffer has just grown. A
        // zero-length recv would return 0 and look like a disconnect.
        ssize_t r = ::recv(s.fd(), m_buf.data() + m_end, m_buf.size() - m_end, 0);
        if (r > 0) {
            m_end += static_cast<std::size_t>(r);
        } else if (r == 0) {
            return netStatus::ERROR_QV_NET_REMOTE_DISCONNECT;
        } else if (errno != EINTR) {
            return statusOfSocketError(errno);
        }
    }
}

// Gives the memory back after a large frame, but only when no bytes of a next frame wait in the
// buffer. The swap is needed because clear() would keep the capacity. The body read last is gone
// afterwards.
void FrameReader::trim(std::size_t keep)
{
    if (m_buf.size() > keep && m_start == m_end) {
        Bytes().swap(m_buf);
        m_start = m_end = m_body = m_bodySize = 0;
    }
}

// Drops buffered bytes but keeps the storage. Needed before reading from another connection, or
// leftovers would be parsed as its first header.
void FrameReader::reset()
{
    m_start = m_end = m_body = m_bodySize = 0;
}

}  // namespace wire
}  // namespace engine
}  // namespace hvn
