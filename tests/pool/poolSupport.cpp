/*
 * Helpers with which the pool tests observe what lies outside the pool: calls that reach the
 * client library's entry, sockets the process holds, and a port where a connect must fail.
 * countingEntry swaps the library's entry for one that counts and forwards, and puts the former
 * one back when it ends. The state behind it is global to this file, so only one such object may
 * live at a time. expectFailedConnectHidesPassword builds on unusedLoopbackPort and checks both
 * the message and the pool's size.
 */
#include "poolSupport.h"

#include <gtest/gtest.h>

#include "rtl/exception.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qvtest {

std::atomic<int> connManager::live{0};

namespace {

// Never set back to 0, so callers compare two readings instead of expecting an absolute number.
std::atomic<long> g_calls{0};
BTRCALLID_PTR g_realEntry = nullptr;

short counted(unsigned short op, void* posb, void* data, unsigned int* datalen, void* keybuf,
              unsigned short keylen, char keyNum, unsigned char* cid)
{
    ++g_calls;
    return g_realEntry(op, posb, data, datalen, keybuf, keylen, keyNum, cid);
}

}  // namespace

countingEntry::countingEntry()
{
    // Saved before the swap, because counted forwards to it from the first call on. It keeps its
    // value after the destructor, so a handle still bound to counted goes on working.
    g_realEntry = callEntry();
    hvn::db::protocol::qorp::client::setQvrllaEntryPoint(counted);
}

countingEntry::~countingEntry()
{
    hvn::db::protocol::qorp::client::setQvrllaEntryPoint(g_realEntry);
}

long countingEntry::calls() const { return g_calls.load(); }

void expectFailedConnectHidesPassword(hvn::db::protocol::qorp::client::dbManagerPool& pool)
{
    using namespace hvn::db::protocol::qorp::client;
    const unsigned short port = unusedLoopbackPort();
    ASSERT_NE(0, port);
    const std::string base = "qorp://127.0.0.1:" + std::to_string(port) + "/shop?dbfile=none&";
    // The password comes last, so the expected message is everything up to and including the key,
    // in the letter case it was written in.
    for (const char* key : {"pwd=", "PWD="}) {
        connectParams p((base + key + "topsecret").c_str());
        try {
            pooledDbManager m(&p);
            ADD_FAILURE() << "connected to a stopped server";
        } catch (const hvn::rtl::exception& e) {
            const std::string* msg = hvn::rtl::getMsg(e);
            ASSERT_NE(nullptr, msg);
            EXPECT_EQ(0u, msg->find("Connect database : " + base + key + "\n")) << *msg;
            EXPECT_EQ(std::string::npos, msg->find("topsecret")) << *msg;
            ASSERT_NE(nullptr, hvn::rtl::getCode(e));
            EXPECT_NE(0, *hvn::rtl::getCode(e));
        }
        EXPECT_EQ(0, pool.size());
    }
}

unsigned short unusedLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a = {};
    // The port is left at 0, which lets the system pick a free one; getsockname then tells which
    // it was. A result of 0 means that a step failed.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    unsigned short port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Reads the process's descriptor links under /proc, so it works on Linux; -1 means the folder
// could not be opened.
int openSockets()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (dirent* e = readdir(d)) {
        char link[64] = {};
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        // A socket's link reads like "socket:[123]", while files and the folder being read show a
        // path. readlink adds no terminating zero, hence the zeroed buffer and the size less one.
        if (readlink(path.c_str(), link, sizeof(link) - 1) > 0 && !std::strncmp(link, "socket:", 7))
            ++n;
    }
    closedir(d);
    return n;
}

}  // namespace qvtest
