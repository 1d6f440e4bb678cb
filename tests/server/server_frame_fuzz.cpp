// libFuzzer target for the decoding of frames: any bytes give a status or
// views inside the input, and what decodes encodes back to the same body.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/wire/frame.h"

using namespace hvn::engine::wire;
using namespace hvn::db::layout;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= QORP_HEADER_SIZE) {
        FrameHeader h;
        getHeader(data, h);
    }
    Call c;
    if (decodeCall(data, size, c) == 0) {
        // The views lie inside the input, and the frame comes back the same.
        if (c.data + c.dataSent > data + size || c.key + c.keySent > data + size)
            __builtin_trap();
        Bytes again;
        encodeCall(again, c);
        if (again.size() != QORP_HEADER_SIZE + size || std::memcmp(again.data() + QORP_HEADER_SIZE, data, size))
            __builtin_trap();
    }
    Reply r;
    if (decodeReply(data, size, r) == 0 && r.key + r.keySent > data + size)
        __builtin_trap();
    Hello hello;
    decodeHello(data, size, hello);
    HelloReply hr;
    decodeHelloReply(data, size, hr);
    return 0;
}
