#pragma once
// One client connection of the call library: a TCP link to a server with
// the user it logged in as.  A broken link keeps its endpoint so that a
// reconnect can make a new link under the same connection number.
//
// Thread-safety: every member but `endpoint` is called with `lock()` held,
// so a connection carries one round trip at a time.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/callib/longValues.h"
#include "engine/wire/frame.h"
#include "engine/wire/netio.h"
#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace callib {

struct Endpoint {
    std::string host;
    std::string portText;
    unsigned short port = 0;
    std::string user;
    std::string password;

    bool sameAs(const Endpoint& o) const
    {
        return host == o.host && port == o.port && user == o.user && password == o.password;
    }
};

Endpoint endpointOf(const wire::QorpUri& uri);

class Connection {
public:
    explicit Connection(const Endpoint& endpoint) : m_endpoint(endpoint) {}

    const Endpoint& endpoint() const { return m_endpoint; }

    /// Makes a new link (dropping any old one) and logs in.  `fresh` asks a
    /// registered resolver for a new resolution.  0 or a network status,
    /// -22 when the server refused the user.
    short open(bool fresh);

    /// One request and its reply.  The reply views point into the
    /// connection's buffer and stay valid until the next call on it; the
    /// caller holds `lock()` across both.  A failure breaks the link.
    short roundTrip(const wire::Call& call, wire::Reply& reply);

    /// Breaks the link; later calls answer 3110 until `open`.
    void drop();

    bool connected() const { return m_link.isOpen(); }
    std::uint16_t isolation() const { return m_hello.isolation; }
    std::uint16_t lockWaitSeconds() const { return m_hello.lockWaitSeconds; }

    std::mutex& lock() { return m_mutex; }

    /// Transactions: a client identifier whose transaction was open on a
    /// link that broke has lost it; the server never knew the new link.
    void noteTransaction(const unsigned char* clientId, bool open);
    /// True once for an identifier whose transaction a broken link lost.
    bool takeLostTransaction(const unsigned char* clientId);

    /// The long-value layout of the table open on a position block (bytes
    /// 0 to 11 name it), or NULL.
    const LongLayout* longLayout(const unsigned char* posblk) const;
    /// What an open sent and learnt for its position block: the layout
    /// (NULL: none) and the owner name, kept for a reopen.
    void setOpened(const unsigned char* posblk, const LongLayout* layout, const std::string& owner);
    void setClosed(const unsigned char* posblk);
    /// The owner name an open sent on a position block (also one a broken
    /// link left), or NULL.
    const std::string* ownerOf(const unsigned char* posblk) const;
    /// A reopen moved the table from one position block's name to another.
    void setReopened(const unsigned char* from, const unsigned char* to);

    /// The block the last long-value reply was placed in; every call on the
    /// connection releases it first, but the one operation 93 that a read
    /// brought it for (`keepLongValues`, `takeLongValues`).
    std::vector<unsigned char>& longValues() { return m_longValues; }
    void keepLongValues(const unsigned char* posblk);
    /// True once when the block holds the values of the last read on posblk.
    bool takeLongValues(const unsigned char* posblk);

private:
    typedef std::array<unsigned char, 16> ClientKey;
    typedef std::array<unsigned char, 12> TableKey;
    static ClientKey keyOf(const unsigned char* clientId);
    void breakLink();

    Endpoint m_endpoint;
    std::mutex m_mutex;
    wire::Socket m_link;
    wire::HelloReply m_hello;
    wire::Bytes m_out;  // kept: a connection reuses its frame buffers
    wire::FrameReader m_in;
    std::set<ClientKey> m_inTransaction;
    std::set<ClientKey> m_lostTransaction;
    struct Opened {
        bool hasLayout = false;
        bool live = true;  // false once its link broke, until a reopen
        LongLayout layout;
        std::string owner;
    };
    static TableKey tableKeyOf(const unsigned char* posblk);

    std::map<TableKey, Opened> m_opened;
    std::vector<unsigned char> m_longValues;
    bool m_longValuesReady = false;
    TableKey m_longValuesOf{};
};

}  // namespace callib
}  // namespace engine
}  // namespace hvn
