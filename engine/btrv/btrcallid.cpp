// The call entry of the local engine library: one engine for the process,
// every caller in the default session.
#include "db/protocol/qorp/sharedLayout.h"
#include "engine/core/engine.h"

namespace {

hvn::engine::Engine& processEngine()
{
    // Never destroyed: callers may still call from static destructors.
    static hvn::engine::Engine* engine = new hvn::engine::Engine();
    return *engine;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) short BTRCALLID(
    unsigned short op, void* posblk, void* data, unsigned int* datalen,
    void* keybuf, unsigned short keylen, char keynum, unsigned char* clientId)
{
    // Long values are answered by address, which only the call library's
    // own copy of them can give; the core's reply is their wire form.
    if (op % 100 == 93)
        return 41;
    return processEngine().call(hvn::engine::DEFAULT_SESSION, op, posblk, data,
                                datalen, keybuf, keylen, keynum, clientId);
}

// The type check: the entry must be exactly what the class library binds.
static_assert(sizeof(static_cast<BTRCALLID_PTR>(&BTRCALLID)) == sizeof(void*), "entry");
