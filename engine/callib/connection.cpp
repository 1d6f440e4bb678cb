#include "engine/callib/connection.h"

#include <cstring>

#include "engine/callib/resolver.h"
#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace callib {

using namespace hvn::db::layout;

namespace {

const int CONNECT_TIMEOUT_MS = 3000;
const int HELLO_TIMEOUT_MS = 3000;
// A request may wait on the server for a record lock for the whole
// lock-wait timeout; the reply is late only after that and this margin.
const int REPLY_MARGIN_MS = 10000;
// Frame buffers kept between calls; larger ones are given back.
const std::size_t KEEP_FRAME = 1u << 20;

}  // namespace

Endpoint endpointOf(const wire::QorpUri& uri)
{
    Endpoint e;
    e.host = uri.host;
    e.portText = uri.portText;
    e.port = uri.port;
    e.user = uri.user;
    e.password = uri.password;
    return e;
}

Connection::ClientKey Connection::keyOf(const unsigned char* clientId)
{
    ClientKey k;
    std::memcpy(k.data(), clientId, k.size());
    return k;
}

void Connection::noteTransaction(const unsigned char* clientId, bool open)
{
    if (open)
        m_inTransaction.insert(keyOf(clientId));
    else
        m_inTransaction.erase(keyOf(clientId));
}

bool Connection::takeLostTransaction(const unsigned char* clientId)
{
    return m_lostTransaction.erase(keyOf(clientId)) != 0;
}

void Connection::breakLink()
{
    m_link.shutdownBoth();
    m_link.close();
    m_lostTransaction.insert(m_inTransaction.begin(), m_inTransaction.end());
    m_inTransaction.clear();
    // The server's handles went with the link; reopened tables are new ones.
    m_longLayouts.clear();
}

short Connection::open(bool fresh)
{
    breakLink();
    std::string host = m_endpoint.host;
    unsigned short port = m_endpoint.port;
    resolve(host, m_endpoint.portText, port, fresh);

    wire::Socket link;
    if (short st = wire::connectTo(host, port, CONNECT_TIMEOUT_MS, link))
        return st;
    wire::Hello hello;
    hello.user = m_endpoint.user;
    hello.password = m_endpoint.password;
    wire::encodeHello(m_out, hello);
    if (short st = wire::sendAll(link, m_out.data(), m_out.size(), HELLO_TIMEOUT_MS))
        return st;
    wire::FrameHeader header;
    m_in.reset();
    if (short st = m_in.read(link, header, QORP_HELLO_REPLY_SIZE, HELLO_TIMEOUT_MS, HELLO_TIMEOUT_MS,
                             HELLO_TIMEOUT_MS))
        return st;
    wire::HelloReply reply;
    if (header.kind != QORP_FRAME_HELLO_REPLY || wire::decodeHelloReply(m_in.body(), m_in.bodySize(), reply))
        return wire::netStatus::NET_BAD_SRB_FORMAT;
    if (reply.status)
        return reply.status;
    m_hello = reply;
    m_link = std::move(link);
    return 0;
}

short Connection::roundTrip(const wire::Call& call, wire::Reply& reply)
{
    if (!m_link.isOpen())
        return wire::netStatus::ERROR_QV_NOT_CONNECTED;
    const int timeout = m_hello.lockWaitSeconds * 1000 + REPLY_MARGIN_MS;
    // The last reply's views are done with: a large one's storage goes back.
    m_in.trim(KEEP_FRAME);
    if (m_out.capacity() > KEEP_FRAME)
        wire::Bytes().swap(m_out);
    wire::encodeCall(m_out, call);
    short st = wire::sendAll(m_link, m_out.data(), m_out.size(), timeout);
    wire::FrameHeader header;
    if (!st)
        st = m_in.read(m_link, header, QORP_MAX_BODY, timeout, timeout);
    if (!st && (header.kind != QORP_FRAME_CALL_REPLY || wire::decodeReply(m_in.body(), m_in.bodySize(), reply)))
        st = wire::netStatus::NET_BAD_SRB_FORMAT;
    if (st) {
        // A request is never sent twice: after any failure the stream's
        // state is unknown, so the link ends here.
        breakLink();
        m_in.reset();
    }
    return st;
}

void Connection::drop()
{
    breakLink();
}

const LongLayout* Connection::longLayout(const unsigned char* posblk) const
{
    if (!posblk || m_longLayouts.empty())
        return nullptr;
    TableKey key;
    std::memcpy(key.data(), posblk, key.size());
    auto it = m_longLayouts.find(key);
    return it == m_longLayouts.end() ? nullptr : &it->second;
}

void Connection::setLongLayout(const unsigned char* posblk, const LongLayout* layout)
{
    TableKey key;
    std::memcpy(key.data(), posblk, key.size());
    if (layout)
        m_longLayouts[key] = *layout;
    else
        m_longLayouts.erase(key);
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn
