#pragma once
// A schema table held in memory behind a scripted call entry, installed as
// both the engine's and the call library's entry.  It serves the record
// operations a schema store sends (open with owner names, close, insert,
// update, delete, get equal, get last, create, set owner) on records keyed by
// their first two bytes, records every call as it arrives, and answers the
// two server operations 90 and 98 from a script.  Single-threaded use.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

struct storeCall
{
    unsigned short op;
    char keynum;
    std::string key;                 // keylen bytes as sent
    std::vector<unsigned char> data; // datalen bytes as sent (none without data)
    unsigned int datalen;            // as sent

    std::string keyText() const { return std::string(key.c_str()); }
    std::string dataText() const { return std::string(reinterpret_cast<const char*>(data.data()), strnlen_(data)); }

private:
    static std::size_t strnlen_(const std::vector<unsigned char>& d)
    {
        std::size_t n = 0;
        while (n < d.size() && d[n])
            ++n;
        return n;
    }
};

struct memoryStore
{
    std::map<std::uint16_t, std::vector<unsigned char>> records;
    bool exists = true;
    std::string owner;  // the file's owner name; empty for none
    int current = -1;   // id of the current record, -1 for none
    std::vector<storeCall> calls;
    /// Runs before a call is served; a non-zero result is its status.
    std::function<short(const storeCall&)> fail;
    /// The reply of operation 98.
    std::vector<unsigned char> serverDefinition;
    short serverStatus = 0;

    /// Clears everything and installs the entry.
    static memoryStore& reset();
    static memoryStore& get();

    std::vector<storeCall> callsOf(unsigned short op) const;
    std::vector<unsigned short> ops() const;
};

/// The engine's entry and the call library's entry (distinct functions, so
/// that a database handle can tell which one it holds) on the same store.
short memoryStoreEngineEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                             unsigned short keylen, char keynum, unsigned char* cid);
short memoryStoreEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                       unsigned short keylen, char keynum, unsigned char* cid);

}  // namespace qvtest
