// The three C entries of the call library.
#include "db/protocol/qorp/sharedLayout.h"
#include "engine/callib/calls.h"
#include "engine/callib/resolver.h"
#include "engine/wire/netStatus.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const short STATUS_PROGRAM_ERROR = 1;
}

QV_EXPORT short BTRCALLID(unsigned short op, void* posblk, void* data, unsigned int* datalen,
                          void* keybuf, unsigned short keylen, char keynum, unsigned char* clientId)
{
    if (!clientId)
        return hvn::engine::wire::netStatus::ERROR_QV_NOT_CONNECTED;
    try {
        return hvn::engine::callib::callEntry(op, posblk, data, datalen, keybuf, keylen, keynum, clientId);
    } catch (...) {
        // Nothing may unwind into the caller's C frame.
        return STATUS_PROGRAM_ERROR;
    }
}

QV_EXPORT void RegisterHaNameResolver(HANAME_RESOLVER_PTR resolver)
{
    hvn::engine::callib::setResolver(resolver);
}

QV_EXPORT void BeginWinThreadPoolShutdown()
{
    // The library runs no worker threads: connections end when their users
    // stop them, so that a final reset still commits what it must.
}

// The type checks: the entries must be exactly what the class library binds.
static_assert(sizeof(static_cast<BTRCALLID_PTR>(&BTRCALLID)) == sizeof(void*), "entry");
static_assert(sizeof(static_cast<void (*)(HANAME_RESOLVER_PTR)>(&RegisterHaNameResolver)) == sizeof(void*), "resolver");
