/*
 * Converts the frames of a connection between structs and bytes: an 8-byte header, then a fixed
 * part and the variable bytes whose sizes the fixed part gives. Encoders size the caller's buffer
 * through startFrame and fill the body in place. Decoders take a body whose header was already
 * read with getHeader, and accept it only when its length equals what its own size fields add up
 * to. Encoder and decoder of a kind share byte offsets, so a change to one must be made in both.
 */
#include "engine/wire/frame.h"

#include <cstring>

#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace wire {

using namespace hvn::db::layout;

namespace {

// Low byte first, one byte at a time, so the result depends on neither the host's byte order nor
// the alignment of p: 0x1234 is stored as 34 12.
void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint16_t get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would not fit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A reused frame still holds bytes of the one before, so an absent block has to be zeroed, not
// skipped.
void copyOrZero(unsigned char* dst, const unsigned char* src, std::size_t n)
{
    if (src)
        std::memcpy(dst, src, n);
    else
        std::memset(dst, 0, n);
}

/// Sizes the frame for a body of `body` bytes and writes its header.
unsigned char* startFrame(Bytes& frame, std::uint16_t kind, std::size_t body)
{
    // resize keeps old contents, so encoders must write every byte of the fixed part, unused ones
    // included. The returned pointer holds until the frame is resized again.
    frame.resize(QORP_HEADER_SIZE + body);
    putHeader(frame.data(), kind, static_cast<std::uint32_t>(body));
    return frame.data() + QORP_HEADER_SIZE;
}

}  // namespace

void putHeader(unsigned char* out, std::uint16_t kind, std::uint32_t bodyLength)
{
    put32(out, bodyLength);
    put16(out + 4, kind);
    put16(out + 6, QORP_VERSION);
}

// `in` must hold 8 bytes. The fields are filled even on failure, and a wrong version is reported
// before a length that is too large.
short getHeader(const unsigned char* in, FrameHeader& out)
{
    out.bodyLength = get32(in);
    out.kind = get16(in + 4);
    out.version = get16(in + 6);
    if (out.version != QORP_VERSION)
        return netStatus::NET_BAD_SRB_FORMAT;
    if (out.bodyLength > QORP_MAX_BODY)
        return netStatus::ERROR_QV_NET_TOO_BIGDATA;
    return 0;
}

void encodeHello(Bytes& frame, const Hello& hello)
{
    // Names are cut to QORP_MAX_NAME here because decodeHello refuses longer ones.
    const std::size_t u = hello.user.size() > QORP_MAX_NAME ? QORP_MAX_NAME : hello.user.size();
    const std::size_t p = hello.password.size() > QORP_MAX_NAME ? QORP_MAX_NAME : hello.password.size();
    unsigned char* b = startFrame(frame, QORP_FRAME_HELLO, QORP_HELLO_SIZE + u + p);
    put32(b, QORP_MAGIC);
    put16(b + 4, static_cast<std::uint16_t>(u));
    put16(b + 6, static_cast<std::uint16_t>(p));
    std::memcpy(b + QORP_HELLO_SIZE, hello.user.data(), u);
    std::memcpy(b + QORP_HELLO_SIZE + u, hello.password.data(), p);
}

short decodeHello(const unsigned char* body, std::size_t n, Hello& out)
{
    if (n < QORP_HELLO_SIZE || get32(body) != QORP_MAGIC)
        return netStatus::NET_BAD_SRB_FORMAT;
    const std::size_t u = get16(body + 4);
    const std::size_t p = get16(body + 6);
    // The size must match exactly, so missing and trailing bytes both fail: names of 5 and 3 bytes
    // need QORP_HELLO_SIZE + 8. `out` is untouched on failure, and on success it holds copies, not
    // views.
    if (u > QORP_MAX_NAME || p > QORP_MAX_NAME || n != QORP_HELLO_SIZE + u + p)
        return netStatus::NET_BAD_SRB_FORMAT;
    const char* text = reinterpret_cast<const char*>(body + QORP_HELLO_SIZE);
    out.user.assign(text, u);
    out.password.assign(text + u, p);
    return 0;
}

void encodeHelloReply(Bytes& frame, const HelloReply& reply)
{
    unsigned char* b = startFrame(frame, QORP_FRAME_HELLO_REPLY, QORP_HELLO_REPLY_SIZE);
    // The status travels as its 16-bit pattern: -22 is sent as 65514, and the decoder's cast to
    // short makes it -22 again.
    put16(b, static_cast<std::uint16_t>(reply.status));
    put16(b + 2, reply.isolation);
    put16(b + 4, reply.lockWaitSeconds);
    put16(b + 6, 0);
    put32(b + 8, reply.connectionId);
}

short decodeHelloReply(const unsigned char* body, std::size_t n, HelloReply& out)
{
    if (n != QORP_HELLO_REPLY_SIZE)
        return netStatus::NET_BAD_SRB_FORMAT;
    out.status = static_cast<short>(get16(body));
    out.isolation = get16(body + 2);
    out.lockWaitSeconds = get16(body + 4);
    out.connectionId = get32(body + 8);
    return 0;
}

// dataLength and keyLength are the caller's buffer sizes; dataSent and keySent are what travels,
// data first and key right behind it. A nonzero sent count needs a valid pointer, while clientId
// and posblk may be null.
void encodeCall(Bytes& frame, const Call& c)
{
    unsigned char* b = startFrame(frame, QORP_FRAME_CALL, QORP_CALL_SIZE + c.dataSent + c.keySent);
    put16(b, c.op);
    b[2] = c.flags;
    b[3] = static_cast<unsigned char>(c.keynum);
    put32(b + 4, c.dataLength);
    put32(b + 8, c.dataSent);
    put16(b + 12, c.keyLength);
    put16(b + 14, c.keySent);
    copyOrZero(b + 16, c.clientId, CLIENT_ID_SIZE);
    copyOrZero(b + 32, c.posblk, QORP_POSBLK_WIRE);
    if (c.dataSent)
        std::memcpy(b + QORP_CALL_SIZE, c.data, c.dataSent);
    if (c.keySent)
        std::memcpy(b + QORP_CALL_SIZE + c.dataSent, c.key, c.keySent);
}

short decodeCall(const unsigned char* b, std::size_t n, Call& c)
{
    if (n < QORP_CALL_SIZE)
        return netStatus::NET_BAD_SRB_FORMAT;
    c.op = get16(b);
    c.flags = b[2];
    // The signed cast restores negative key numbers: byte 255 is -1.
    c.keynum = static_cast<signed char>(b[3]);
    c.dataLength = get32(b + 4);
    c.dataSent = get32(b + 8);
    c.keyLength = get16(b + 12);
    c.keySent = get16(b + 14);
    c.clientId = b + 16;
    c.posblk = b + 32;
    // Sizes compared in 64 bits: a forged length must not wrap.
    const std::uint64_t body = std::uint64_t(QORP_CALL_SIZE) + c.dataSent + c.keySent;
    // These tests come before data and key are set, so both views lie inside the body. On failure
    // the fixed fields of c are already overwritten, and data and key keep their old values. Flag
    // bits outside the four known ones are refused.
    if (c.dataSent > c.dataLength || c.dataLength > QORP_MAX_DATA || c.keySent > c.keyLength ||
        body != n ||
        (c.flags & ~(QORP_CALL_POSBLK | QORP_CALL_DATALEN | QORP_CALL_DATA_GROWS | QORP_CALL_LONG_VALUES)))
        return netStatus::NET_BAD_SRB_FORMAT;
    // Without the data length flag there can be neither a length nor data bytes.
    if (!(c.flags & QORP_CALL_DATALEN) && (c.dataLength || c.dataSent))
        return netStatus::NET_BAD_SRB_FORMAT;
    c.data = b + QORP_CALL_SIZE;
    c.key = c.data + c.dataSent;
    return 0;
}

void encodeReply(Bytes& frame, const Reply& r)
{
    unsigned char* b = startFrame(frame, QORP_FRAME_CALL_REPLY, QORP_REPLY_SIZE + r.dataLength + r.keySent);
    put16(b, static_cast<std::uint16_t>(r.status));
    b[2] = r.flags;
    b[3] = 0;
    put32(b + 4, r.dataLength);
    put16(b + 8, r.keySent);
    put16(b + 10, 0);
    copyOrZero(b + 12, r.clientId, CLIENT_ID_LIBRARY_BYTES);
    copyOrZero(b + 24, r.posblk, QORP_POSBLK_WIRE);
    if (r.dataLength)
        std::memcpy(b + QORP_REPLY_SIZE, r.data, r.dataLength);
    if (r.keySent)
        std::memcpy(b + QORP_REPLY_SIZE + r.dataLength, r.key, r.keySent);
}

// The default Reply has null blocks and zero counts, so the ids and position block go out as zeros
// with no flag set.
void encodeStatusReply(Bytes& frame, short status)
{
    Reply r;
    r.status = status;
    encodeReply(frame, r);
}

short decodeReply(const unsigned char* b, std::size_t n, Reply& r)
{
    if (n < QORP_REPLY_SIZE)
        return netStatus::NET_BAD_SRB_FORMAT;
    r.status = static_cast<short>(get16(b));
    r.flags = b[2];
    r.dataLength = get32(b + 4);
    r.keySent = get16(b + 8);
    r.clientId = b + 12;
    r.posblk = b + 24;
    const std::uint64_t body = std::uint64_t(QORP_REPLY_SIZE) + r.dataLength + r.keySent;
    if (r.dataLength > QORP_MAX_DATA || body != n ||
        (r.flags & ~(QORP_REPLY_POSBLK | QORP_REPLY_DATALEN | QORP_REPLY_LONG_VALUES)))
        return netStatus::NET_BAD_SRB_FORMAT;
    r.data = b + QORP_REPLY_SIZE;
    r.key = r.data + r.dataLength;
    return 0;
}

// The position block must end exactly where the data begins. If a size changed without the offsets
// above, the variable bytes would overlap it or leave a gap.
static_assert(QORP_CALL_SIZE == 32 + QORP_POSBLK_WIRE, "call fixed part");
static_assert(QORP_REPLY_SIZE == 24 + QORP_POSBLK_WIRE, "reply fixed part");

}  // namespace wire
}  // namespace engine
}  // namespace hvn
