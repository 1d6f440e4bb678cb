#pragma once
// Test support for requests through the call library: the table handle and
// file specifications of the engine tests, bound to the call library's
// entry, and a small table of people records on a server database.

#include "serverProcess.h"
#include "tests/engine/engineTestSupport.h"

namespace qvtest {

using enginetest::ClientId;
using enginetest::Spec;
using enginetest::Table;

enum : unsigned short {
    OP_OPEN = 0, OP_CLOSE = 1, OP_INSERT = 2, OP_UPDATE = 3, OP_DELETE = 4, OP_GET_EQUAL = 5,
    OP_GET_NEXT = 6, OP_GET_PREV = 7, OP_GET_GT = 8, OP_GET_GE = 9, OP_GET_LT = 10, OP_GET_LE = 11,
    OP_GET_FIRST = 12, OP_GET_LAST = 13, OP_CREATE = 14, OP_STAT = 15, OP_DIRECTORY = 18,
    OP_BEGIN = 19, OP_END = 20, OP_ABORT = 21, OP_GET_POSITION = 22, OP_GET_DIRECT = 23,
    OP_STEP_NEXT = 24, OP_STOP = 25, OP_VERSION = 26, OP_STEP_FIRST = 33, OP_STEP_LAST = 34,
    OP_STEP_PREV = 35, OP_UPDATE_BY_KEY = 70, OP_DELETE_BY_KEY = 71, OP_CONNECTION = 78,
    OP_REOPEN = 97, OP_REOPEN_POSITION = 297,
};
enum : char { CONNECT = 0, DISCONNECT = 1, CONNECT_NEW = 3, RECONNECT = 4, DROP = 5, ASSOCIATE = 6 };
const unsigned short SINGLE_WAIT_LOCK = 100;

constexpr std::uint16_t RECLEN = 32;

/// A people record: int32 id at 0 (key 0, unique), a 20-byte name at 4.
inline std::vector<unsigned char> person(std::int32_t id, const std::string& name = "n")
{
    std::vector<unsigned char> r(RECLEN, 0);
    std::memcpy(r.data(), &id, 4);
    std::memcpy(r.data() + 4, name.data(), std::min<std::size_t>(name.size(), 20));
    return r;
}

inline std::int32_t idOf(const Table& t)
{
    return static_cast<std::int32_t>(t.u32(0));
}

inline std::vector<unsigned char> idKey(std::int32_t id)
{
    return enginetest::le(static_cast<std::uint32_t>(id), 4);
}

/// Operation 78 with a URI (or an empty text) as key.
inline short connection(ClientId& id, const std::string& uri, char keynum)
{
    std::string key = uri;
    return callEntry()(OP_CONNECTION, nullptr, nullptr, nullptr, &key[0],
                       static_cast<unsigned short>(key.size() + 1), keynum, id.bytes);
}

/// A database-level request without buffers (transactions, stop).
inline short plain(ClientId& id, unsigned short op)
{
    return callEntry()(op, nullptr, nullptr, nullptr, nullptr, 0, 0, id.bytes);
}

/// Creates a database on the server (operation 14, key number -125).
inline short createDatabase(ClientId& id, const std::string& uri)
{
    unsigned char pb[128] = {};
    std::string key = uri;
    unsigned int len = 0;
    return callEntry()(OP_CREATE, pb, nullptr, &len, &key[0], static_cast<unsigned short>(key.size()), -125,
                       id.bytes);
}

/// Creates the people table at `uri`.
inline short createPeople(ClientId& id, const std::string& uri)
{
    Spec spec(RECLEN);
    spec.key({{1, 4, 0x0002, 1}});
    return enginetest::createFile(callEntry(), uri, spec, 0, id.bytes);
}

/// The reopen a reconnection sends for a table (what the class library's
/// reopen walk does): key number and the reopen data of the block.
inline short reopen(Table& t, ClientId& id, const std::string& uri, char keynum, char mode = 0)
{
    std::vector<unsigned char> req(t.data.size(), 0);
    const unsigned char l = t.posblk[hvn::db::layout::POSBLK_REOPEN_LEN];
    req[0] = static_cast<unsigned char>(keynum);
    std::memcpy(req.data() + 1, t.posblk + hvn::db::layout::POSBLK_REOPEN_LEN, 1u + l);
    const unsigned short op = t.posblk[hvn::db::layout::POSBLK_REOPEN_KIND] ? OP_REOPEN_POSITION : OP_REOPEN;
    std::string key = uri;
    unsigned int len = static_cast<unsigned int>(req.size());
    return callEntry()(op, t.posblk, req.data(), &len, &key[0], static_cast<unsigned short>(key.size() + 1),
                       mode, id.bytes);
}

/// The ids of the table in key order, read through a fresh connection.
inline std::vector<int> idsSeenBy(ClientId& id, const std::string& uri)
{
    Table t(callEntry(), &id);
    std::vector<int> ids;
    if (t.open(uri) != 0)
        return {-1};
    for (short st = t.call(OP_GET_FIRST, 0); st == 0; st = t.call(OP_GET_NEXT, 0))
        ids.push_back(idOf(t));
    t.close();
    return ids;
}

}  // namespace qvtest
