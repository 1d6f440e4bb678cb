#pragma once
// Test support for the pool: a server for the whole test program, and a
// manager of the tests' own that holds one real connection of a database
// handle, with a marker of how many borrowers hold it at once.

#include "db/protocol/qorp/client/dbManagerPool.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "tests/server/serverProcess.h"

#include <atomic>
#include <string>

namespace qvtest {

class connManager : public hvn::db::protocol::qorp::client::idatabaseManager
{
    hvn::db::protocol::qorp::client::nsdatabase* m_db;
    std::string m_uri;
    char m_mode;

public:
    std::atomic<int> holders{0};
    static std::atomic<int> live;

    explicit connManager(const hvn::db::protocol::qorp::client::connectParams* p)
        : m_db(new hvn::db::protocol::qorp::client::nsdatabase()), m_uri(p->uri()), m_mode(p->mode())
    {
        using namespace hvn::db::protocol::qorp::client;
        if (!m_db->connect(p->uri(), true)) {
            const short st = m_db->stat();
            m_db->release();
            nstable::throwError(("Connect database : " + uriCutAtPassword(p->uri())).c_str(), st);
        }
        ++live;
    }
    ~connManager() override
    {
        m_db->disconnect();
        m_db->release();
        --live;
    }
    static hvn::db::protocol::qorp::client::dbmanager_ptr make(
        const hvn::db::protocol::qorp::client::connectParams* p)
    {
        return std::make_shared<connManager>(p);
    }
    hvn::db::protocol::qorp::client::nsdatabase* handle() const { return m_db; }

    void reset(int) override {}
    hvn::db::protocol::qorp::client::table_ptr table(const char*) override { return {}; }
    hvn::db::protocol::qorp::client::database* db() const override { return nullptr; }
    void use(const hvn::db::protocol::qorp::client::connectParams*) override {}
    void unUse() override {}
    void setOption(std::int64_t) override {}
    /// The manager itself, so that a test finds it behind a pooled manager.
    std::int64_t option() override { return reinterpret_cast<std::intptr_t>(this); }
    void beginTrn(short bias) override { m_db->beginTrn(bias); }
    void endTrn() override { m_db->endTrn(); }
    void abortTrn() override { m_db->abortTrn(); }
    int enableTrn() override { return m_db->enableTrn(); }
    void beginSnapshot(short bias, hvn::db::protocol::qorp::client::binlogPos* bpos) override
    {
        m_db->beginSnapshot(bias, bpos);
    }
    void endSnapshot() override { m_db->endSnapshot(); }
    const char* uri() const override { return m_uri.c_str(); }
    char mode() const override { return m_mode; }
    bool isOpened() const override { return true; }
    short stat() const override { return m_db->stat(); }
    unsigned char* clientID() const override { return m_db->clientID(); }
};

/// While it lives, the call library's entry is wrapped by one that counts
/// the calls reaching it.
class countingEntry
{
public:
    countingEntry();
    ~countingEntry();
    long calls() const;
};

/// A pooled manager asked for a server that is gone throws "Connect
/// database : " with the URI up to its "pwd=" (in two letter cases) and
/// leaves the pool empty.
void expectFailedConnectHidesPassword(hvn::db::protocol::qorp::client::dbManagerPool& pool);

/// A loopback port nothing listens on (taken and let go again).
unsigned short unusedLoopbackPort();

/// The sockets this process holds open now.
int openSockets();

}  // namespace qvtest
