#pragma once
// One call's arguments with bounded access to the caller's buffers.  Every
// read and write of a caller buffer goes through here, so nothing is touched
// beyond the lengths the caller gave.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/engine.h"

namespace hvn {
namespace engine {

struct Request {
    SessionId session = DEFAULT_SESSION;
    unsigned short op = 0;
    unsigned char* posblk = nullptr;
    unsigned char* data = nullptr;
    unsigned int* datalen = nullptr;
    unsigned char* key = nullptr;
    unsigned short keylen = 0;
    signed char keynum = 0;
    const unsigned char* clientId = nullptr;
    /// Whether a reply length was written (a server sends only those bytes).
    mutable bool lengthSet = false;

    /// Bytes the caller offers in the data buffer.
    std::size_t dataSize() const { return (data && datalen) ? *datalen : 0; }
    std::size_t keySize() const { return key ? keylen : 0; }

    void setDataLength(std::size_t n) const
    {
        lengthSet = true;
        if (datalen)
            *datalen = static_cast<unsigned int>(n);
    }

    /// Writes a reply into the data buffer; when it does not fit, the part
    /// that fits is written and false returned (status 22 for the caller).
    bool reply(const void* p, std::size_t n) const
    {
        const std::size_t room = dataSize();
        const std::size_t m = n < room ? n : room;
        if (m)
            std::memcpy(data, p, m);
        setDataLength(m);
        return m == n;
    }

    /// Writes a key image; false (status 21) when the key buffer is smaller.
    bool replyKey(const void* p, std::size_t n) const
    {
        if (n > keySize())
            return false;
        if (n)
            std::memcpy(key, p, n);
        return true;
    }

    /// The text in the key buffer up to its first zero (or keylen bytes).
    std::string keyText() const { return boundedText(key, keySize()); }
    std::string dataText() const { return boundedText(data, dataSize()); }

    static std::string boundedText(const unsigned char* p, std::size_t n)
    {
        if (!p)
            return std::string();
        const void* z = std::memchr(p, 0, n);
        return std::string(reinterpret_cast<const char*>(p), z ? static_cast<const unsigned char*>(z) - p : n);
    }

    /// A little-endian 32-bit value at the start of the data buffer.
    bool dataU32(std::uint32_t& v) const
    {
        if (dataSize() < 4)
            return false;
        std::memcpy(&v, data, 4);
        return true;
    }
};

}  // namespace engine
}  // namespace hvn
