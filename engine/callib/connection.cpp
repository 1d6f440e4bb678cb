/*
 * Holds one client-side link to a server: open connects and exchanges hellos, then roundTrip sends
 * a call and waits for its reply. Here a link ends through breakLink, which turns open
 * transactions into lost ones and marks opened tables as not live, while keeping what a reopen
 * needs. The methods take no lock themselves, and the reply buffer is reused by the next exchange.
 */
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
    // Clients are told apart by the identifier's leading bytes, not by its address.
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
    // Erasing while asking reports each loss only once.
    return m_lostTransaction.erase(keyOf(clientId)) != 0;
}

void Connection::breakLink()
{
    m_link.shutdownBoth();
    m_link.close();
    // Must come before the clear, or the clients would never learn that their transactions ended
    // with the link.
    m_lostTransaction.insert(m_inTransaction.begin(), m_inTransaction.end());
    m_inTransaction.clear();
    // The server's handles went with the link; what their opens sent stays
    // for the reopen, which names them anew.
    for (auto& o : m_opened)
        o.second.live = false;
    m_longValues.clear();
    m_longValuesReady = false;
}

// Any earlier link is broken first, so a failure leaves the connection closed. The new socket
// becomes m_link only once the server has accepted the hello.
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
    // A lock wait of 50 seconds gives 50 * 1000 + 10000 = 60000 ms.
    const int timeout = m_hello.lockWaitSeconds * 1000 + REPLY_MARGIN_MS;
    // The last reply's views are done with: a large one's storage goes back.
    m_in.trim(KEEP_FRAME);
    // Swapping with an empty buffer releases the storage, which clearing would keep.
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
        // The reply must not be used after a failure, as the frame behind it is discarded.
        m_in.reset();
    }
    return st;
}

void Connection::drop()
{
    breakLink();
}

Connection::TableKey Connection::tableKeyOf(const unsigned char* posblk)
{
    TableKey key;
    std::memcpy(key.data(), posblk, key.size());
    return key;
}

const LongLayout* Connection::longLayout(const unsigned char* posblk) const
{
    if (!posblk || m_opened.empty())
        return nullptr;
    auto it = m_opened.find(tableKeyOf(posblk));
    // After a broken link the entry still exists but gives no layout until setReopened marks it
    // live. The pointer returned leads into the entry, so do not keep it past a close or reopen of
    // the table.
    if (it == m_opened.end() || !it->second.live || !it->second.hasLayout)
        return nullptr;
    return &it->second.layout;
}

void Connection::setOpened(const unsigned char* posblk, const LongLayout* layout, const std::string& owner)
{
    Opened& o = m_opened[tableKeyOf(posblk)];
    // The same key may still have an entry; starting blank keeps its old layout from surviving.
    o = Opened();
    if (layout) {
        o.hasLayout = true;
        o.layout = *layout;
    }
    o.owner = owner;
}

void Connection::setClosed(const unsigned char* posblk)
{
    m_opened.erase(tableKeyOf(posblk));
}

const std::string* Connection::ownerOf(const unsigned char* posblk) const
{
    // Unlike longLayout, this also answers for tables that are no longer live.
    auto it = posblk ? m_opened.find(tableKeyOf(posblk)) : m_opened.end();
    return it == m_opened.end() ? nullptr : &it->second.owner;
}

void Connection::setReopened(const unsigned char* from, const unsigned char* to)
{
    auto it = m_opened.find(tableKeyOf(from));
    if (it == m_opened.end())
        return;
    // Copied before the erase destroys the entry; this order also works when both blocks give the
    // same key.
    Opened o = it->second;
    m_opened.erase(it);
    o.live = true;
    m_opened[tableKeyOf(to)] = o;
}

void Connection::keepLongValues(const unsigned char* posblk)
{
    m_longValuesOf = tableKeyOf(posblk);
    m_longValuesReady = true;
}

bool Connection::takeLongValues(const unsigned char* posblk)
{
    const bool mine = m_longValuesReady && posblk && m_longValuesOf == tableKeyOf(posblk);
    // Cleared even when the table differs, so a request for another table discards the kept
    // values.
    m_longValuesReady = false;
    return mine;
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn
