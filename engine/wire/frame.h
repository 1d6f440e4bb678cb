#pragma once
// Encoding and decoding of the frames of a `qorp://` connection (layout in
// db/protocol/qorp/sharedLayout.h).  Decoders check every length against the
// body they are given and answer 0 or NET_BAD_SRB_FORMAT (3021); the views
// they fill point into that body and live as long as it.  Pure functions,
// thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"

namespace hvn {
namespace engine {
namespace wire {

typedef std::vector<unsigned char> Bytes;

struct FrameHeader {
    std::uint32_t bodyLength = 0;
    std::uint16_t kind = 0;
    std::uint16_t version = 0;
};

/// Writes the 8-byte header of a frame of `kind` with `bodyLength` bytes.
void putHeader(unsigned char* out, std::uint16_t kind, std::uint32_t bodyLength);
/// Reads a header; 3021 for a wrong version, 3802 for a body beyond
/// QORP_MAX_BODY (the caller cannot skip it and must drop the connection).
short getHeader(const unsigned char* in, FrameHeader& out);

struct Hello {
    std::string user;
    std::string password;
};
void encodeHello(Bytes& frame, const Hello& hello);
short decodeHello(const unsigned char* body, std::size_t n, Hello& out);

struct HelloReply {
    short status = 0;
    std::uint16_t isolation = 0;
    std::uint16_t lockWaitSeconds = 0;
    std::uint32_t connectionId = 0;
};
void encodeHelloReply(Bytes& frame, const HelloReply& reply);
short decodeHelloReply(const unsigned char* body, std::size_t n, HelloReply& out);

/// One call: the arguments of BTRCALLID as they travel.
struct Call {
    std::uint16_t op = 0;
    std::uint8_t flags = 0;
    signed char keynum = 0;
    std::uint32_t dataLength = 0;       // the caller's data length in
    std::uint16_t keyLength = 0;        // the caller's key buffer size
    const unsigned char* clientId = nullptr;  // CLIENT_ID_SIZE bytes
    const unsigned char* posblk = nullptr;    // QORP_POSBLK_WIRE bytes
    const unsigned char* data = nullptr;
    std::uint32_t dataSent = 0;
    const unsigned char* key = nullptr;
    std::uint16_t keySent = 0;
};
/// Builds the whole frame (header included) into `frame`, reusing its storage.
void encodeCall(Bytes& frame, const Call& call);
short decodeCall(const unsigned char* body, std::size_t n, Call& out);

struct Reply {
    short status = 0;
    std::uint8_t flags = 0;
    const unsigned char* clientId = nullptr;  // CLIENT_ID_LIBRARY_BYTES bytes
    const unsigned char* posblk = nullptr;    // QORP_POSBLK_WIRE bytes
    const unsigned char* data = nullptr;
    std::uint32_t dataLength = 0;
    const unsigned char* key = nullptr;
    std::uint16_t keySent = 0;
};
void encodeReply(Bytes& frame, const Reply& reply);
/// A reply whose body is the fixed part only: a status for a request that
/// could not be served (nothing of the caller's is to be changed).
void encodeStatusReply(Bytes& frame, short status);
short decodeReply(const unsigned char* body, std::size_t n, Reply& out);

}  // namespace wire
}  // namespace engine
}  // namespace hvn
