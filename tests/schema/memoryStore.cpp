/*
 * Stands in for the database engine with one table file held in memory. reset() empties the store
 * and installs both entry points; each call then goes through memoryStoreEntry, which records it,
 * lets the fail hook answer, and otherwise passes it to serve(). Records are kept in order of the
 * id in their first two bytes. The store is a single shared object and position blocks are
 * ignored, so all handles share one current record.
 */
#include "tests/schema/memoryStore.h"

#include "db/protocol/qorp/client/nsdatabase.h"

#include <algorithm>
#include <cstring>

using namespace hvn::db::protocol::qorp::client;

namespace qvtest {

namespace {

// Copies the bytes because p may not be aligned for a 16-bit read. The value is in the machine's
// own byte order, and p must have two readable bytes.
std::uint16_t le16(const void* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Copies a record into the caller's buffer; 22 when it does not fit.
short giveRecord(const std::vector<unsigned char>& rec, void* data, unsigned int* datalen)
{
    // A null length counts as no room. A 10-byte record with room for 6 copies 6 bytes, sets the
    // length to 6 and returns 22.
    const unsigned int room = datalen ? *datalen : 0;
    const unsigned int n = std::min<unsigned int>(room, static_cast<unsigned int>(rec.size()));
    if (data && n)
        std::memcpy(data, rec.data(), n);
    if (datalen)
        *datalen = n;
    return n == rec.size() ? 0 : 22;
}

short serve(memoryStore& s, const storeCall& c, void* data, unsigned int* datalen, void* keybuf)
{
    // Hundreds added to an operation are ignored, so 105 is served like 5.
    switch (c.op % 100)
    {
    case 0:
        if (!s.exists)
            return 12;
        if (!s.owner.empty() && c.dataText() != s.owner)
            return 51;
        // Opening leaves no current record, so an update or delete straight after it returns 8.
        s.current = -1;
        return 0;
    case 1:
    case 19:
    case 20:
    case 21:
        return 0;
    case 2:
    {
        // The id needs two bytes. A duplicate id returns 5 and leaves the store and the current
        // record unchanged.
        if (c.data.size() < 2)
            return 22;
        std::uint16_t id = le16(c.data.data());
        if (s.records.count(id))
            return 5;
        s.records[id] = c.data;
        s.current = id;
        return 0;
    }
    case 3:
    {
        if (s.current < 0 || !s.records.count(static_cast<std::uint16_t>(s.current)))
            return 8;
        std::uint16_t id = le16(c.data.data());
        // An update may change the id: with 3 current, data with id 4 replaces record 3 by record
        // 4, unless 4 already exists.
        if (id != s.current && s.records.count(id))
            return 5;
        s.records.erase(static_cast<std::uint16_t>(s.current));
        s.records[id] = c.data;
        s.current = id;
        return 0;
    }
    case 4:
        if (s.current < 0 || !s.records.erase(static_cast<std::uint16_t>(s.current)))
            return 8;
        s.current = -1;
        return 0;
    case 5:
    {
        auto it = s.records.find(le16(c.key.data()));
        if (it == s.records.end())
            return 4;
        s.current = it->first;
        return giveRecord(it->second, data, datalen);
    }
    case 13:
    {
        if (s.records.empty())
            return 9;
        auto it = std::prev(s.records.end());
        // The last entry has the highest id, which is also written to the key buffer if that holds
        // two bytes.
        s.current = it->first;
        if (keybuf && c.key.size() >= 2)
            std::memcpy(keybuf, &it->first, 2);
        return giveRecord(it->second, data, datalen);
    }
    case 14:
        s.records.clear();
        s.owner.clear();
        s.exists = true;
        return 0;
    case 29:
        s.owner = c.dataText();
        return 0;
    case 90:
        return 0;
    case 98:
        if (s.serverStatus)
            return s.serverStatus;
        return giveRecord(s.serverDefinition, data, datalen);
    }
    return 1;
}

}  // namespace

memoryStore& memoryStore::get()
{
    static memoryStore store;
    return store;
}

memoryStore& memoryStore::reset()
{
    memoryStore& s = get();
    // Assigning a fresh object also drops recorded calls and the fail hook, while references from
    // get() stay valid.
    s = memoryStore();
    setBtrvEntryPoint(&memoryStoreEngineEntry);
    setQvrllaEntryPoint(&memoryStoreEntry);
    return s;
}

std::vector<storeCall> memoryStore::callsOf(unsigned short op) const
{
    std::vector<storeCall> out;
    // Compares the full operation number, so 105 is not found when asking for 5.
    for (const storeCall& c : calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

std::vector<unsigned short> memoryStore::ops() const
{
    std::vector<unsigned short> out;
    for (const storeCall& c : calls)
        out.push_back(c.op);
    return out;
}

short memoryStoreEntry(unsigned short op, void* /*posblk*/, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* /*cid*/)
{
    memoryStore& s = memoryStore::get();
    storeCall c;
    c.op = op;
    c.keynum = keynum;
    if (keybuf)
        c.key.assign(static_cast<const char*>(keybuf), keylen);
    c.datalen = datalen ? *datalen : 0;
    if (data && datalen)
        c.data.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + *datalen);
    // Recorded before the hook runs, so refused calls are listed too. The copy holds the input as
    // it was before serve() writes its reply into the same buffers.
    s.calls.push_back(c);
    if (s.fail)
        if (short st = s.fail(c))
            return st;
    return serve(s, c, data, datalen, keybuf);
}

}  // namespace qvtest

namespace qvtest {

// Drops nothing and adds nothing, so calls through either entry share one store and one call list.
short memoryStoreEngineEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                             unsigned short keylen, char keynum, unsigned char* cid)
{
    return memoryStoreEntry(op, posblk, data, datalen, keybuf, keylen, keynum, cid);
}

}  // namespace qvtest
