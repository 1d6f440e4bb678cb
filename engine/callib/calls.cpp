#include "engine/callib/calls.h"

#include <cstring>
#include <mutex>
#include <string>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/callib/connections.h"
#include "engine/callib/forward.h"
#include "engine/wire/netStatus.h"
#include "engine/wire/qorpUri.h"

namespace hvn {
namespace engine {
namespace callib {

using namespace hvn::db::layout;
using wire::netStatus::ERROR_QV_NOT_CONNECTED;

namespace {

enum : unsigned short { OP_STOP = 25, OP_CONNECTION = 78 };
enum : char {
    CONNECT = 0, DISCONNECT = 1, CONNECT_NEW = 3, RECONNECT = 4, DROP_FOR_TEST = 5, ASSOCIATE = 6,
};
const short STATUS_NOT_SUPPORTED = 41;
const short STATUS_BAD_URI = 3103;  // a host that cannot be named cannot be found

std::string keyText(const void* keybuf, unsigned short keylen)
{
    if (!keybuf)
        return std::string();
    const char* p = static_cast<const char*>(keybuf);
    return std::string(p, strnlen(p, keylen));
}

/// Opens a new connection for a URI and binds the client identifier to it.
short connectNew(const std::string& uriText, unsigned char* clientId)
{
    wire::QorpUri uri;
    if (!wire::parseQorpUri(uriText, uri, QORP_DEFAULT_PORT))
        return STATUS_BAD_URI;
    ConnectionPtr c = std::make_shared<Connection>(endpointOf(uri));
    std::lock_guard<std::mutex> g(c->lock());
    if (short st = c->open(false))
        return st;
    bindClientId(clientId, addConnection(c), *c);
    return 0;
}

/// Lets go of the client identifier's connection (closing it with its last
/// user) and clears the binding.
void letGo(unsigned char* clientId)
{
    if (std::uint32_t number = connectionNumber(clientId)) {
        if (ConnectionPtr last = releaseUser(number)) {
            std::lock_guard<std::mutex> g(last->lock());
            last->drop();
        }
    }
    unbindClientId(clientId);
}

short reconnect(const std::string& uriText, unsigned char* clientId)
{
    const std::uint32_t number = connectionNumber(clientId);
    ConnectionPtr c = number ? findConnection(number) : ConnectionPtr();
    if (!c)
        return connectNew(uriText, clientId);
    // The same number keeps every handle bound to it (the reopen walk finds
    // them by it); the server sees a new connection with nothing open.
    std::lock_guard<std::mutex> g(c->lock());
    if (short st = c->open(true))
        return st;
    bindClientId(clientId, number, *c);
    return 0;
}

short associate(const void* keybuf, unsigned short keylen, unsigned char* clientId)
{
    if (!keybuf || keylen < CLIENT_ID_SIZE)
        return ERROR_QV_NOT_CONNECTED;
    const unsigned char* other = static_cast<const unsigned char*>(keybuf);
    const std::uint32_t number = connectionNumber(other);
    if (!number || !addUser(number))
        return ERROR_QV_NOT_CONNECTED;
    if (connectionNumber(clientId) != number)
        letGo(clientId);
    std::memcpy(clientId, other, CLIENT_ID_LIBRARY_BYTES);
    return 0;
}

short connectionOp(char keynum, const void* keybuf, unsigned short keylen, unsigned char* clientId)
{
    const std::string uriText = keyText(keybuf, keylen);
    const std::uint32_t number = connectionNumber(clientId);
    ConnectionPtr current = number ? findConnection(number) : ConnectionPtr();
    switch (keynum) {
    case CONNECT: {
        wire::QorpUri uri;
        if (current && wire::parseQorpUri(uriText, uri, QORP_DEFAULT_PORT) &&
            current->endpoint().sameAs(endpointOf(uri))) {
            std::lock_guard<std::mutex> g(current->lock());
            if (current->connected())
                return 0;
        }
        letGo(clientId);
        return connectNew(uriText, clientId);
    }
    case CONNECT_NEW:
        letGo(clientId);
        return connectNew(uriText, clientId);
    case DISCONNECT:
        letGo(clientId);
        return 0;
    case RECONNECT:
        return reconnect(uriText, clientId);
    case DROP_FOR_TEST: {
        if (!current)
            return ERROR_QV_NOT_CONNECTED;
        std::lock_guard<std::mutex> g(current->lock());
        current->drop();
        return 0;
    }
    case ASSOCIATE:
        return associate(keybuf, keylen, clientId);
    default:
        return STATUS_NOT_SUPPORTED;
    }
}

/// Stop: the server ends the client's work when the last identifier bound
/// to the connection stops; the link closes with it.
short stop(std::uint32_t number, void* posblk, void* data, unsigned int* datalen,
           void* keybuf, unsigned short keylen, char keynum, unsigned char* clientId)
{
    short status = 0;
    if (ConnectionPtr last = releaseUser(number)) {
        // The connection is out of the registry; nobody else can reach it.
        status = forwardCall(*last, OP_STOP, posblk, data, datalen, keybuf, keylen, keynum, clientId);
        std::lock_guard<std::mutex> g(last->lock());
        last->drop();
    }
    unbindClientId(clientId);
    return status;
}

}  // namespace

short callEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                unsigned short keylen, char keynum, unsigned char* clientId)
{
    if (op == OP_CONNECTION)
        return connectionOp(keynum, keybuf, keylen, clientId);

    std::uint32_t number = connectionNumber(clientId);
    ConnectionPtr c = number ? findConnection(number) : ConnectionPtr();
    if (!c) {
        // A request naming its server (open, create, reopen) connects a
        // client identifier that has no connection yet.
        const std::string uri = keyText(keybuf, keylen);
        if (number || uri.compare(0, 7, "qorp://") != 0)
            return ERROR_QV_NOT_CONNECTED;
        if (short st = connectNew(uri, clientId))
            return st;
        number = connectionNumber(clientId);
        c = findConnection(number);
        if (!c)
            return ERROR_QV_NOT_CONNECTED;
    }
    if (op == OP_STOP)
        return stop(number, posblk, data, datalen, keybuf, keylen, keynum, clientId);
    return forwardCall(*c, op, posblk, data, datalen, keybuf, keylen, keynum, clientId);
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn
