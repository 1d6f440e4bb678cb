#include "engine/server/session.h"

#include <cstdio>
#include <exception>
#include <string>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/server/callHandler.h"
#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::layout;

namespace {

const int HELLO_TIMEOUT_MS = 10000;
// Isolation the engine core gives a transaction (SRV_ISO_SERIALIZABLE).
const std::uint16_t ISOLATION = 3;

/// A name from a client as it may appear in the log: control bytes become
/// '?', so that no client writes a log line of its own.
std::string loggable(const std::string& name)
{
    std::string out = name;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            ch = '?';
    }
    return out;
}

bool login(const ServerContext& ctx, wire::Socket& link, std::uint32_t connectionId, wire::Bytes& in,
           wire::Bytes& out)
{
    wire::FrameHeader header;
    if (wire::readFrame(link, header, in, HELLO_TIMEOUT_MS))
        return false;
    wire::Hello hello;
    wire::HelloReply reply;
    reply.connectionId = connectionId;
    reply.isolation = ISOLATION;
    reply.lockWaitSeconds = static_cast<std::uint16_t>(ctx.lockWaitSeconds);
    if (header.kind != QORP_FRAME_HELLO || wire::decodeHello(in.data(), in.size(), hello)) {
        reply.status = wire::netStatus::NET_BAD_SRB_FORMAT;
    } else if (!ctx.credentials.accepts(hello.user, hello.password)) {
        reply.status = wire::netStatus::STATUS_AUTH_DENIED;
        // The user name only: a password is never written anywhere.
        std::fprintf(stderr, "qvserver: connection %u: login of user \"%s\" refused\n",
                     static_cast<unsigned>(connectionId), loggable(hello.user).c_str());
    }
    wire::encodeHelloReply(out, reply);
    return wire::sendAll(link, out.data(), out.size(), HELLO_TIMEOUT_MS) == 0 && reply.status == 0;
}

void serveCalls(const ServerContext& ctx, wire::Socket& link, SessionId session, wire::Bytes& in,
                wire::Bytes& out)
{
    CallHandler handler(ctx.engine, session, ctx.folder, ctx.lockWaitSeconds, ctx.serverType);
    for (;;) {
        wire::FrameHeader header;
        short st = wire::readFrame(link, header, in, -1);
        if (st == wire::netStatus::ERROR_QV_NET_TOO_BIGDATA || st == wire::netStatus::NET_BAD_SRB_FORMAT) {
            // The body cannot be skipped: answer, then end the connection.
            wire::encodeStatusReply(out, st);
            wire::sendAll(link, out.data(), out.size(), HELLO_TIMEOUT_MS);
            return;
        }
        if (st)
            return;
        wire::Call call;
        if (header.kind != QORP_FRAME_CALL)
            wire::encodeStatusReply(out, wire::netStatus::NET_BAD_SRB_FORMAT);
        else if (short bad = wire::decodeCall(in.data(), in.size(), call))
            wire::encodeStatusReply(out, bad);
        else
            handler.serve(call, out);
        if (wire::sendAll(link, out.data(), out.size(), -1))
            return;
    }
}

}  // namespace

void runSession(const ServerContext& ctx, wire::Socket& link, std::uint32_t connectionId)
{
    SessionId session = 0;
    try {
        wire::Bytes in, out;
        if (!login(ctx, link, connectionId, in, out))
            return;
        session = ctx.engine.openSession();
        serveCalls(ctx, link, session, in, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvserver: connection %u ended: %s\n", static_cast<unsigned>(connectionId), e.what());
    }
    if (session)
        ctx.engine.closeSession(session);
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
