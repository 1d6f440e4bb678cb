// Connections of the database handle: connect, disconnect, associate and the
// reconnection that reopens the open tables of every handle of the same
// connection.  The slot mutex is held only to scan the slots, never while an
// entry is called.
#include "db/protocol/qorp/client/nsdatabase.h"

#include "db/protocol/qorp/client/engineBinding.h"
#include "db/protocol/qorp/client/nsdatabaseImpl.h"
#include "db/protocol/qorp/client/nstable.h"
#include "db/protocol/qorp/statusCodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// The key of operation 78: the text with its zero, writable by the library.
std::vector<char> connectKey(const char* uri)
{
    if (!uri)
        uri = "";
    return std::vector<char>(uri, uri + std::strlen(uri) + 1);
}

}  // namespace

bool nsdatabase::connect(const char* uri, bool newConnection)
{
    if (!checkAssociate())
        return false;
    if (isOpened())
    {
        m_stat = STATUS_DB_YET_OPEN;
        return false;
    }
    if (isQuorvellaUri(uri))
    {
        if (!setUseQuorvella())
            return false;
    }
    else
    {
        m_stat = 0;
        if (!uri || !std::strstr(uri, "://"))
            return true;  // a local path needs no connection
    }
    std::vector<char> key = connectKey(uri);
    uint_qv datalen = 0;
    char_qv keynum = (isUseQuorvella() && newConnection) ? CONNECT_SUBOP_NEW_CONNECTION
                                                         : CONNECT_SUBOP_CONNECT;
    m_stat = qorp(OP_CONNECT, nullptr, nullptr, &datalen, key.data(),
                  static_cast<keylen_qv>(key.size()), keynum);
    return m_stat == 0;
}

bool nsdatabase::disconnect(const char* uri)
{
    if (!checkAssociate())
        return false;
    if ((!uri || !*uri || isQuorvellaUri(uri)) && !setUseQuorvella())
        return false;
    std::vector<char> key = connectKey(uri);
    uint_qv datalen = 0;
    m_stat = qorp(OP_CONNECT, nullptr, nullptr, &datalen, key.data(),
                  static_cast<keylen_qv>(key.size()), CONNECT_SUBOP_DISCONNECT);
    return m_stat == 0;
}

bool nsdatabase::disconnectForReconnectTest()
{
    if (!isUseQuorvella())
        return false;
    uint_qv datalen = 0;
    m_stat = qorp(OP_CONNECT, nullptr, nullptr, &datalen, nullptr, 0,
                  CONNECT_SUBOP_DISCONNECT_FOR_TEST);
    return m_stat == 0;
}

bool nsdatabase::reconnect()
{
    if (!isUseQuorvella() || m_nsimpl->trnCount || m_nsimpl->snapShotCount)
        return false;
    {
        std::lock_guard<std::mutex> lock(binding::slotMutex());
        nsdatabase** slots = binding::engineSlots();
        for (int i = 0; i <= binding::slotHighWater(); ++i)
        {
            nsdatabase* db = slots[i];
            if (db && db->m_nsimpl == m_nsimpl &&
                (db->m_nsimpl->trnCount || db->m_nsimpl->snapShotCount))
                return false;
        }
    }
    std::vector<char> key = connectKey(m_nsimpl->uri);
    uint_qv datalen = 0;
    m_stat = qorp(OP_CONNECT, nullptr, nullptr, &datalen, key.data(),
                  static_cast<keylen_qv>(key.size()), CONNECT_SUBOP_RECONNECT);
    if (m_stat)
        return false;
    return reopenWalk();
}

bool nsdatabase::reopenWalk()
{
    // Handles of one connection share the first bytes of their identifier.
    // Only handles on the call library have a connection to reopen on.
    std::vector<nsdatabase*> handles;
    {
        std::lock_guard<std::mutex> lock(binding::slotMutex());
        nsdatabase** slots = binding::engineSlots();
        for (int i = 0; i <= binding::slotHighWater(); ++i)
        {
            nsdatabase* db = slots[i];
            if (db && db->isUseQuorvella() &&
                std::memcmp(db->m_nsimpl->cid, m_nsimpl->cid, CID_CONNECTION_BYTES) == 0)
            {
                db->addref();
                handles.push_back(db);
            }
        }
    }
    bool ok = true;
    for (nsdatabase* db : handles)
    {
        db->m_nsimpl->isReconnected = true;
        if (!db->doReopenDatabaseSchema() || !doReopenTablesOf(db))
        {
            ok = false;
            break;
        }
    }
    for (nsdatabase* db : handles)
        db->release();
    return ok;
}

bool nsdatabase::doReopenTablesOf(nsdatabase* db)
{
    for (nstable* tb : db->m_nsimpl->tables)
    {
        if (!tb || !tb->isOpen())
            continue;
        db->doReconnect(tb);
        if (db->m_stat)
            return false;
    }
    return true;
}

bool nsdatabase::doReopenTables()
{
    m_nsimpl->isReconnected = true;
    if (!doReopenDatabaseSchema())
        return false;
    doReopenTablesOf(this);
    return m_stat == 0;
}

void nsdatabase::doReconnect(nstable* tb)
{
    unsigned char* posblk = tb->posblk();
    const std::size_t len = posblk[layout::POSBLK_REOPEN_LEN];
    if (len > layout::POSBLK_REOPEN_MAX)
    {
        // The saved position would run into the client's bytes.
        m_stat = STATUS_INVALID_BOOKMARK;
        return;
    }
    // Byte 0 the key number, then the length byte and the saved position.
    std::vector<unsigned char> request(std::max<std::size_t>(tb->buflen(), len + 2), 0);
    request[0] = static_cast<unsigned char>(tb->keyNum());
    std::memcpy(&request[1], posblk + layout::POSBLK_REOPEN_LEN, len + 1);
    uint_qv datalen = static_cast<uint_qv>(request.size());
    std::vector<char> key = connectKey(tb->uri());
    ushort_qv op = posblk[layout::POSBLK_REOPEN_KIND] ? OP_REOPEN_WITH_DATA : OP_REOPEN;
    m_stat = qorp(op, posblk, request.data(), &datalen, key.data(),
                  static_cast<keylen_qv>(key.size()), tb->mode());
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
