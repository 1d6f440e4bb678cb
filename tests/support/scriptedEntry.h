#pragma once
// Scripted call entries for tests: installed as the engine's and the call
// library's entry, they record every call exactly as it arrives and answer
// from a queue of replies (status 0 with no data when the queue is empty).
// Single-threaded use.

#include "db/protocol/qorp/sharedLayout.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

enum entryKind
{
    ENGINE_ENTRY,
    CALL_LIBRARY_ENTRY,
};

struct recordedCall
{
    entryKind entry;
    unsigned short op;
    void* posblkPtr;
    std::vector<unsigned char> posblk;  // 128 bytes as sent, empty for NULL
    void* dataPtr;
    bool hasDatalen;
    unsigned int datalen;               // as sent
    std::vector<unsigned char> data;    // datalen bytes as sent, empty for NULL data
    void* keyPtr;
    unsigned short keylen;
    std::string key;                    // keylen bytes as sent
    char keynum;
    std::array<unsigned char, 16> cid;
    std::uint64_t tick;                 // when the call arrived

    /// The key up to its first zero.
    std::string keyText() const { return std::string(key.c_str()); }
    std::string dataText() const
    {
        return std::string(reinterpret_cast<const char*>(data.data()), data.size());
    }
};

/// What a call gets back.
struct reply
{
    short stat = 0;
    bool writeData = false;
    std::vector<unsigned char> data;  // copied to the data buffer; its size is the reply length
    /// Runs after the data is written: may change buffers, position block or
    /// identifier.
    std::function<void(recordedCall& call, void* posblk, void* data, unsigned int* datalen,
                       void* keybuf, unsigned char* cid)>
        action;

    static reply status(short s)
    {
        reply r;
        r.stat = s;
        return r;
    }
    static reply withData(std::vector<unsigned char> bytes, short s = 0)
    {
        reply r;
        r.stat = s;
        r.writeData = true;
        r.data = std::move(bytes);
        return r;
    }
    static reply withText(const std::string& text, short s = 0)
    {
        return withData(std::vector<unsigned char>(text.begin(), text.end()), s);
    }
};

class script
{
public:
    /// Sets both entries to the scripted ones and clears the script.
    static void install();
    static void clear();
    static void push(reply r);
    static void push(short stat, int times = 1);
    /// Answers every call with operation op by r, ahead of the queue.
    static void answer(unsigned short op, reply r);
    static std::vector<recordedCall>& calls();
    static std::vector<recordedCall> callsOf(unsigned short op);
    static std::vector<unsigned short> ops();
};

short engineEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen,
                  void* keybuf, unsigned short keylen, char keynum, unsigned char* cid);
short callLibraryEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen,
                       void* keybuf, unsigned short keylen, char keynum, unsigned char* cid);

}  // namespace qvtest
