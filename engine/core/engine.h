#pragma once
// The engine core: a record-oriented table engine on SQLite that serves the
// operation codes of the call entry (BTRCALLID).  One `Engine` holds every
// open file, client, lock and transaction of its users; there is no state
// outside it.  The local engine library keeps one Engine for the process; a
// server keeps one Engine and maps each connection to a session.
//
// A request is exactly the arguments of the call entry.  The engine reads and
// writes the caller's buffers only within the lengths given, keeps its handle
// reference in bytes 0 to 11 of the position block and never writes bytes 12
// to 127 of it, and never writes the client identifier.
//
// Thread-safety: every member may be called from any thread at the same time;
// requests are serialised inside the engine.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hvn {
namespace engine {

/// A session groups the clients of one user of the engine (a server
/// connection).  Client identifiers are distinct per session: the same 16
/// bytes sent on two sessions are two clients.
typedef std::uint64_t SessionId;

/// The session of callers that never open one (the local engine library).
constexpr SessionId DEFAULT_SESSION = 0;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// One request, with the arguments of the call entry:
    ///  session  the caller's session (DEFAULT_SESSION without one)
    ///  op       operation code plus bias
    ///  posblk   128-byte position block, or NULL for database-level requests
    ///  data     data buffer (may be NULL when *datalen is 0 or datalen NULL)
    ///  datalen  in: buffer size or request length; out: reply length
    ///  keybuf   key buffer (may be NULL when keylen is 0)
    ///  keylen   key buffer length
    ///  keynum   key number, or the open / create mode
    ///  clientId 16-byte client identifier, or NULL for the session's default
    ///  replied  when given: whether the engine wrote a reply length (false:
    ///           *datalen is as the caller gave it)
    /// Returns the status; never throws.
    short call(SessionId session, unsigned short op, void* posblk, void* data,
               unsigned int* datalen, void* keybuf, unsigned short keylen,
               char keynum, const unsigned char* clientId, bool* replied = nullptr);

    /// After a request of `session` was refused with 84 or 85: sleeps until
    /// the lock it met is released (a record lock of its file, or a
    /// transaction that used the file), or `deadline`, without holding up
    /// other requests.  0 to try again, 1 when the lock is not known (retry
    /// after a short pause), -1 once interruptWaits was called.
    /// Waiters for a file's transaction lock are served in arrival order.
    int awaitRelease(SessionId session, std::chrono::steady_clock::time_point deadline);
    /// Ends the session's wait (its request went through or gave up): the
    /// next waiter of the file is served.
    void endWait(SessionId session);
    /// Ends every lock wait for good (the server is stopping).
    void interruptWaits();

    /// Makes a new session (never DEFAULT_SESSION).
    SessionId openSession();

    /// Ends a session: aborts the open transactions of its clients, releases
    /// their locks and closes their files.  Position blocks of the session are
    /// stale afterwards.  Unknown ids are ignored.
    void closeSession(SessionId session);

    /// Begins a snapshot of a client (operation 88 on a server): a copy of
    /// `files`, taken while no commit can be half done on any of them, from
    /// which the client reads until endSnapshot.  Other clients go on
    /// committing meanwhile.  The client may not write those files nor begin
    /// a transaction while it lasts (46, 204).  `position` is the count of
    /// committed changes the copy holds.  0, 204 in a snapshot, 205 in a
    /// transaction, 85 when a file stayed locked, 2 when a copy failed.
    short beginSnapshot(SessionId session, const unsigned char* clientId, const std::vector<std::string>& files,
                        std::uint64_t& position);
    /// Ends the client's snapshot (0 also without one); the client reads the
    /// files themselves again.  A closed session ends its snapshots.
    short endSnapshot(SessionId session, const unsigned char* clientId);

    /// Keeps the count of committed changes in `file` so that it goes on
    /// growing after a restart; false (with `error`) when the file cannot be
    /// read or written.
    bool keepChangeCount(const std::string& file, std::string& error);
    /// The count of committed changes so far (the replication position).
    std::uint64_t changeCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
}  // namespace hvn
