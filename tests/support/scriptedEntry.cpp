/*
 * Two entries of one signature feed the same function, which copies what came in, picks a scripted
 * reply, writes its data, runs its action and stores the record last. Recorded calls, queued
 * replies and answers by operation are globals shared by both entries. A test installs the
 * entries, scripts replies, drives a handle and then reads the calls back. Clearing between
 * scenarios keeps the leftovers of one out of the next.
 */
#include "tests/support/scriptedEntry.h"

#include "db/protocol/qorp/client/nsdatabase.h"
#include "rtl/platform/platform.h"

#include <cstring>
#include <map>

using namespace hvn::db::protocol::qorp::client;

namespace qvtest {

namespace {

std::vector<recordedCall> g_calls;
std::deque<reply> g_replies;
std::map<unsigned short, reply> g_answers;

short respond(entryKind kind, unsigned short op, void* posblk, void* data, unsigned int* datalen,
              void* keybuf, unsigned short keylen, char keynum, unsigned char* cid)
{
    recordedCall c;
    c.entry = kind;
    c.op = op;
    c.posblkPtr = posblk;
    if (posblk)
        c.posblk.assign(static_cast<unsigned char*>(posblk),
                        static_cast<unsigned char*>(posblk) + hvn::db::layout::POSBLK_SIZE);
    c.dataPtr = data;
    c.hasDatalen = datalen != nullptr;
    c.datalen = datalen ? *datalen : 0;
    // The copy stops at 65536 bytes while c.datalen keeps the full length, so a request of 180014
    // bytes is recorded with its true length and a shortened image.
    if (data && datalen)
        c.data.assign(static_cast<unsigned char*>(data),
                      static_cast<unsigned char*>(data) + std::min(*datalen, 1u << 16));
    c.keyPtr = keybuf;
    c.keylen = keylen;
    if (keybuf)
        c.key.assign(static_cast<char*>(keybuf), keylen);
    c.keynum = keynum;
    std::memcpy(c.cid.data(), cid, c.cid.size());
    c.tick = hvn::rtl::platform::tickCount();

    reply r;
    auto it = g_answers.find(op);
    if (it != g_answers.end())
        r = it->second;
    else if (!g_replies.empty())
    {
        r = g_replies.front();
        g_replies.pop_front();
    }
    if (r.writeData && data && datalen)
    {
        // A short buffer gets what fits, yet the length reported is the reply's own: 10 bytes for
        // a buffer of 4 write 4 and set the length to 10.
        std::size_t n = std::min<std::size_t>(r.data.size(), *datalen);
        std::memcpy(data, r.data.data(), n);
        *datalen = static_cast<unsigned int>(r.data.size());
    }
    if (r.action)
        r.action(c, posblk, data, datalen, keybuf, cid);
    // Stored after the action has run, so changes the action makes to the record are kept; a call
    // made from inside an action is listed before the one that caused it.
    g_calls.push_back(std::move(c));
    return r.stat;
}

}  // namespace

short engineEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen,
                  void* keybuf, unsigned short keylen, char keynum, unsigned char* cid)
{
    return respond(ENGINE_ENTRY, op, posblk, data, datalen, keybuf, keylen, keynum, cid);
}

short callLibraryEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen,
                       void* keybuf, unsigned short keylen, char keynum, unsigned char* cid)
{
    return respond(CALL_LIBRARY_ENTRY, op, posblk, data, datalen, keybuf, keylen, keynum, cid);
}

void script::install()
{
    setBtrvEntryPoint(&engineEntry);
    setQvrllaEntryPoint(&callLibraryEntry);
    clear();
}

void script::clear()
{
    g_calls.clear();
    g_replies.clear();
    g_answers.clear();
}

void script::push(reply r)
{
    g_replies.push_back(std::move(r));
}

void script::push(short stat, int times)
{
    for (int i = 0; i < times; ++i)
        g_replies.push_back(reply::status(stat));
}

void script::answer(unsigned short op, reply r)
{
    g_answers[op] = std::move(r);
}

// Returns the live list: a reference to an element can dangle after the next recorded call, so
// copy the element first.
std::vector<recordedCall>& script::calls()
{
    return g_calls;
}

std::vector<recordedCall> script::callsOf(unsigned short op)
{
    std::vector<recordedCall> out;
    for (const recordedCall& c : g_calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

std::vector<unsigned short> script::ops()
{
    std::vector<unsigned short> out;
    for (const recordedCall& c : g_calls)
        out.push_back(c.op);
    return out;
}

}  // namespace qvtest
