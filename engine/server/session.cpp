/*
 * Serves one client connection from login to close. runSession checks the login, opens an engine
 * session, enters the connection in the registry when there is one, and hands over to serveCalls.
 * That loop reads a frame, lets CallHandler serve it and sends the reply, until a read or send
 * fails or the monitor ends the connection. The registry entry is removed first and the engine
 * session closed after it, also when a call throws a standard exception. refuseConnection is a
 * separate path that answers with a status and opens no session.
 */
#include "engine/server/session.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/server/callHandler.h"
#include "engine/server/log.h"
#include "engine/wire/netStatus.h"
#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;

namespace {

const int REPLY_SEND_TIMEOUT_MS = 10000;
// Isolation the engine core gives a transaction (SRV_ISO_SERIALIZABLE).
const std::uint16_t ISOLATION = 3;
// A login is a hello and nothing larger.
const std::size_t MAX_HELLO = QORP_HELLO_SIZE + 2 * QORP_MAX_NAME;
// How long a refused connection's login may take to arrive.
const int REFUSE_DRAIN_MS = 50;
// Frame buffers a connection keeps between calls; larger ones go back.
const std::size_t KEEP_FRAME = 1u << 20;

const unsigned short CREATE = 14;
enum : short { CANNOT_CREATE = 25, ACCESS_DENIED = 46 };

/// A create the data folder refused (its permissions or its disk) is the
/// operator's to know; the URI is named without its password.
void logRefusedCreate(std::uint32_t connectionId, const std::string& peer, const wire::Call& call, short status)
{
    // The operation is compared modulo 100, so 14 and 114 both count as a create.
    if (call.op % 100 != CREATE || (status != CANNOT_CREATE && status != ACCESS_DENIED))
        return;
    // The key need not end in a zero, so strnlen stops after keySent bytes. If the text does not
    // parse as a URI, the log says "a table" and the raw key stays out of it.
    const char* key = reinterpret_cast<const char*>(call.key);
    wire::QorpUri uri;
    std::string what = "a table";
    if (wire::parseQorpUri(std::string(key, strnlen(key, call.keySent)), uri, QORP_DEFAULT_PORT))
        what = "database \"" + loggable(uri.database) + "\"" +
               (uri.table.empty() ? std::string() : ", table \"" + loggable(uri.table) + "\"");
    logLine(LogLevel::Error, connectionId, peer,
            "create of " + what + " refused with status " + std::to_string(status) +
                " (permissions or space of the data folder)");
}

/// The address of "host:port" (or "[v6]:port"), for counting failed logins.
std::string addressOf(const std::string& peer)
{
    // The last colon is the one before the port; earlier ones may belong to a v6 address. Without
    // the port, reconnects from one host count together.
    const std::size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

// True when the credentials were accepted and the reply was sent. A refusal or a malformed hello
// is still answered with its status, but gives false, so runSession opens no session. A failed
// read gives false with no reply.
bool login(const ServerContext& ctx, wire::Socket& link, std::uint32_t connectionId, const std::string& peer,
           wire::FrameReader& in, wire::Bytes& out, std::string& user, bool& admin)
{
    wire::FrameHeader header;
    const int timeout = static_cast<int>(ctx.loginTimeoutMs);
    // The whole login within the timeout.
    short st = in.read(link, header, MAX_HELLO, timeout, timeout, timeout);
    if (st) {
        if (st == wire::netStatus::ERROR_QV_NET_TOO_BIGDATA || st == wire::netStatus::NET_BAD_SRB_FORMAT)
            logLine(LogLevel::Warning, connectionId, peer, "bad login frame: connection closed");
        else if (st == wire::netStatus::ERROR_QV_NET_TIMEOUT)
            logLine(LogLevel::Warning, connectionId, peer, "no login within the login timeout: connection closed");
        return false;
    }
    wire::Hello hello;
    wire::HelloReply reply;
    reply.connectionId = connectionId;
    reply.isolation = ISOLATION;
    reply.lockWaitSeconds = static_cast<std::uint16_t>(ctx.lockWaitSeconds);
    // The kind is tested first, so a frame of another kind is not decoded as a hello. A malformed
    // hello does not reach the credentials and is not counted by the login guard.
    if (header.kind != QORP_FRAME_HELLO || wire::decodeHello(in.body(), in.bodySize(), hello)) {
        reply.status = wire::netStatus::NET_BAD_SRB_FORMAT;
    } else if (!ctx.credentials.accepts(hello.user, hello.password, &admin)) {
        reply.status = wire::netStatus::STATUS_AUTH_DENIED;
        // Without a login guard there is no delay and the refusal is logged; with one, refused()
        // sets the delay and may turn the log line off.
        bool logIt = true;
        std::chrono::milliseconds delay(0);
        if (ctx.loginGuard)
            delay = ctx.loginGuard->refused(addressOf(peer), logIt);
        // The user name only: a password is never written anywhere.
        if (logIt)
            logLine(LogLevel::Warning, connectionId, peer,
                    "login of user \"" + loggable(hello.user) + "\" refused (later failures from this address "
                                                                "are slowed and not logged for a minute)");
        // In slices, so that a stopping server does not wait for it.
        const auto until = std::chrono::steady_clock::now() + delay;
        // The reply goes out after this wait, so the client learns of the refusal late. When
        // stopping is null the delay runs its full time.
        while (std::chrono::steady_clock::now() < until && !(ctx.stopping && ctx.stopping->load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (ctx.loginGuard) {
        ctx.loginGuard->accepted(addressOf(peer));
    }
    // Overwritten at its full length; this has to stay below accepts(), which reads it.
    hello.password.assign(hello.password.size(), '\0');
    user = hello.user;
    wire::encodeHelloReply(out, reply);
    return wire::sendAll(link, out.data(), out.size(), REPLY_SEND_TIMEOUT_MS) == 0 && reply.status == 0;
}

void serveCalls(const ServerContext& ctx, wire::Socket& link, SessionId session, std::uint32_t connectionId,
                const std::string& peer, wire::FrameReader& in, wire::Bytes& out, const std::string& user,
                const std::shared_ptr<ConnectionEntry>& self)
{
    CallHandler handler(ctx.engine, session, ctx.folder, ctx.lockWaitSeconds, ctx.serverType, ctx.stopping, user);
    handler.setCredentials(&ctx.credentials);
    handler.setMonitor(&ctx, self);
    const int idle = static_cast<int>(ctx.idleTimeoutMs);
    int part = static_cast<int>(ctx.frameTimeoutMs);
    // The limit for a begun frame is not longer than the idle limit: idle 5000 and frame 10000
    // make part 5000. Idle 0 means no limit and must not lower part to 0.
    if (idle > 0 && idle < part)
        part = idle;
    for (;;) {
        wire::FrameHeader header;
        short st = in.read(link, header, QORP_MAX_BODY, idle, part);
        if (st == wire::netStatus::ERROR_QV_NET_TOO_BIGDATA || st == wire::netStatus::NET_BAD_SRB_FORMAT) {
            // The body cannot be skipped: answer, then end the connection.
            wire::encodeStatusReply(out, st);
            wire::sendAll(link, out.data(), out.size(), REPLY_SEND_TIMEOUT_MS);
            logLine(LogLevel::Warning, connectionId, peer, "bad frame header: connection closed");
            return;
        }
        if (st == wire::netStatus::ERROR_QV_NET_TIMEOUT)
            logLine(LogLevel::Info, connectionId, peer, "idle or half-sent request timed out: connection closed");
        if (st)
            return;
        wire::Call call;
        // The flag is looked at after a frame was read, so the request that just arrived gets the
        // disconnect status and is not executed.
        if (self && self->endRequested()) {
            // Disconnected by the monitor: this call is the last.
            wire::encodeStatusReply(out, wire::netStatus::ERROR_QV_NET_REMOTE_DISCONNECT);
            wire::sendAll(link, out.data(), out.size(), REPLY_SEND_TIMEOUT_MS);
            logLine(LogLevel::Info, connectionId, peer, "disconnected by the monitor");
            return;
        }
        // This frame was read whole, so the next one can still be found: a wrong kind or a call
        // that does not decode gets a status reply and the loop goes on, unlike a bad header
        // above. serve() fills out and returns the status logRefusedCreate looks at.
        if (header.kind != QORP_FRAME_CALL)
            wire::encodeStatusReply(out, wire::netStatus::NET_BAD_SRB_FORMAT);
        else if (short bad = wire::decodeCall(in.body(), in.bodySize(), call))
            wire::encodeStatusReply(out, bad);
        else
            logRefusedCreate(connectionId, peer, call, handler.serve(call, out));
        if (wire::sendAll(link, out.data(), out.size(), -1))
            return;
        in.trim(KEEP_FRAME);
        // Swapping with an empty buffer gives the memory back, which clear() need not do. Up to 1
        // MiB (1 << 20 bytes) is kept.
        if (out.capacity() > KEEP_FRAME)
            wire::Bytes().swap(out);
    }
}

}  // namespace

void refuseConnection(wire::Socket& link, short status)
{
    wire::HelloReply reply;
    reply.status = status;
    wire::Bytes out;
    wire::encodeHelloReply(out, reply);
    wire::sendAll(link, out.data(), out.size(), 0);
    // The login the client sent is taken off the link before it closes: a
    // close with unread bytes would reset the link and lose the reply.
    wire::FrameReader in;
    wire::FrameHeader header;
    // The result is dropped: the refusal is complete whether or not a login arrives.
    in.read(link, header, MAX_HELLO, REFUSE_DRAIN_MS, REFUSE_DRAIN_MS, REFUSE_DRAIN_MS);
}

void runSession(const ServerContext& ctx, wire::Socket& link, std::uint32_t connectionId, const std::string& peer)
{
    // 0 stands for no session. It stays 0 when the login fails or openSession throws, and
    // closeSession is then skipped. It is declared outside the try so that the close is reached
    // after an exception too.
    SessionId session = 0;
    logLine(LogLevel::Info, connectionId, peer, "connected");
    try {
        wire::FrameReader in;
        wire::Bytes out;
        std::string user;
        bool admin = false;
        if (login(ctx, link, connectionId, peer, in, out, user, admin)) {
            session = ctx.engine.openSession();
            std::shared_ptr<ConnectionEntry> self;
            if (ctx.registry)
                self = ctx.registry->add(connectionId, user, peer, admin);
            try {
                serveCalls(ctx, link, session, connectionId, peer, in, out, user, self);
            } catch (...) {
                // Removed here because the outer handler cannot tell whether an entry was added;
                // the rethrow lets it log the cause.
                if (ctx.registry)
                    ctx.registry->remove(connectionId);
                throw;
            }
            if (ctx.registry)
                ctx.registry->remove(connectionId);
        }
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, connectionId, peer, std::string("connection ended: ") + e.what());
    }
    if (session)
        ctx.engine.closeSession(session);
    logLine(LogLevel::Info, connectionId, peer, "disconnected");
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
