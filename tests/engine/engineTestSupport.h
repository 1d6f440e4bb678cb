#pragma once
// Test support: the engine library loaded by name, position blocks, client
// identifiers, file specifications and a small table handle over BTRCALLID.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"
#include "rtl/platform/platform.h"

namespace enginetest {

namespace fs = std::filesystem;

/// BTRCALLID of the engine library loaded through the dynamic loader.
inline BTRCALLID_PTR entry(const char* library = "W3Btrv7")
{
    void* lib = hvn::rtl::platform::loadLibrary(library);
    return lib ? reinterpret_cast<BTRCALLID_PTR>(hvn::rtl::platform::findSymbol(lib, "BTRCALLID")) : nullptr;
}

/// A client identifier as a database handle makes it ("G", "X", slot).
struct ClientId {
    unsigned char bytes[16] = {};
    explicit ClientId(unsigned slot = 1)
    {
        bytes[12] = 'G';
        bytes[13] = 'X';
        bytes[14] = static_cast<unsigned char>(slot);
    }
};

struct Seg {
    std::uint16_t position;  // 1-based
    std::uint16_t length;
    std::uint16_t flags;
    std::uint8_t type;
    std::uint8_t nullValue = 0;
};

/// A file spec in the wire form of operation 14.
class Spec {
public:
    Spec(std::uint16_t recordLength, std::uint16_t fileFlags = 0, std::uint16_t pageSize = 4096)
    {
        put16(recordLength);
        put16(pageSize);
        put16(0);
        put32(0);
        put16(fileFlags);
        put16(0);
        put16(0);
    }
    /// Adds one key; the segmented flag is set on all but its last segment.
    Spec& key(std::vector<Seg> segs)
    {
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const Seg& s = segs[i];
            put16(s.position);
            put16(s.length);
            put16(static_cast<std::uint16_t>(s.flags | 0x0100 | (i + 1 < segs.size() ? 0x0010 : 0)));
            put32(0);
            m_b.push_back(s.type);
            m_b.push_back(s.nullValue);
            put16(0);
            m_b.push_back(0);
            m_b.push_back(0);
        }
        std::uint16_t n;
        std::memcpy(&n, &m_b[4], 2);
        ++n;
        std::memcpy(&m_b[4], &n, 2);
        return *this;
    }
    std::vector<unsigned char> bytes(std::size_t padTo = 0) const
    {
        std::vector<unsigned char> b = m_b;
        if (b.size() < padTo)
            b.resize(padTo, 0);
        return b;
    }

private:
    void put16(std::uint16_t v) { m_b.push_back(v & 0xFF), m_b.push_back(v >> 8); }
    void put32(std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); }
    std::vector<unsigned char> m_b;
};

/// A temporary folder removed with the fixture.
class TempDir {
public:
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "qvengine-test-XXXXXX").string();
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back(0);
        m_path = ::mkdtemp(buf.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    std::string file(const std::string& name) const { return (fs::path(m_path) / name).string(); }

private:
    std::string m_path;
};

/// One table handle: a position block, buffers, and the call.
class Table {
public:
    explicit Table(BTRCALLID_PTR fn, ClientId* client = nullptr) : m_fn(fn), m_client(client) {}
    Table(const Table&) = default;
    Table& operator=(const Table&) = default;
    /// Closes a handle still open, as an application ends.
    ~Table()
    {
        if (m_fn && posblk[0])
            close();
    }

    unsigned char posblk[128] = {};
    std::vector<unsigned char> data = std::vector<unsigned char>(4096);
    std::vector<unsigned char> key = std::vector<unsigned char>(255);
    unsigned int datalen = 0;

    short call(unsigned short op, char keynum, const void* in = nullptr, unsigned int inlen = 0)
    {
        if (in)
            std::memcpy(data.data(), in, inlen);
        datalen = in ? inlen : static_cast<unsigned int>(data.size());
        return m_fn(op, posblk, data.data(), &datalen, key.data(), static_cast<unsigned short>(key.size()), keynum,
                    m_client ? m_client->bytes : nullptr);
    }
    /// `in` at the start of the data buffer, the whole buffer offered for the reply.
    short callIn(unsigned short op, char keynum, const std::vector<unsigned char>& in)
    {
        std::memcpy(data.data(), in.data(), in.size());
        datalen = static_cast<unsigned int>(data.size());
        return m_fn(op, posblk, data.data(), &datalen, key.data(), static_cast<unsigned short>(key.size()), keynum,
                    m_client ? m_client->bytes : nullptr);
    }
    short open(const std::string& path, char mode = 0, const char* owner = nullptr)
    {
        setKeyText(path);
        unsigned int n = owner ? static_cast<unsigned int>(std::strlen(owner) + 1) : 2;
        std::memset(data.data(), 0, 16);
        if (owner)
            std::memcpy(data.data(), owner, n);
        datalen = n;
        unsigned short kl = static_cast<unsigned short>(path.size() + 1);
        return m_fn(0, posblk, data.data(), &datalen, key.data(), kl, mode, m_client ? m_client->bytes : nullptr);
    }
    short close() { return call(1, 0); }
    short insert(const std::vector<unsigned char>& rec, char keynum = 0)
    {
        return call(2, keynum, rec.data(), static_cast<unsigned int>(rec.size()));
    }
    short update(const std::vector<unsigned char>& rec, char keynum = 0)
    {
        return call(3, keynum, rec.data(), static_cast<unsigned int>(rec.size()));
    }
    /// A key operation with `k` as the key image.
    short seek(unsigned short op, char keynum, const std::vector<unsigned char>& k)
    {
        std::fill(key.begin(), key.end(), 0);
        std::memcpy(key.data(), k.data(), k.size());
        return call(op, keynum);
    }
    std::vector<unsigned char> record() const { return std::vector<unsigned char>(data.begin(), data.begin() + datalen); }
    std::uint32_t u32(std::size_t at = 0) const
    {
        std::uint32_t v;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    }
    void setKeyText(const std::string& s)
    {
        std::fill(key.begin(), key.end(), 0);
        std::memcpy(key.data(), s.data(), std::min(s.size(), key.size() - 1));
    }

private:
    BTRCALLID_PTR m_fn;
    ClientId* m_client;
};

/// Creates a file: operation 14 with the file spec and mode.
inline short createFile(BTRCALLID_PTR fn, const std::string& path, const Spec& spec, char mode = 0,
                        const unsigned char* client = nullptr)
{
    std::vector<unsigned char> b = spec.bytes(1024);  // the class library sends a 1024-byte block
    unsigned int len = static_cast<unsigned int>(b.size());
    unsigned char pb[128] = {};
    std::vector<char> k(path.begin(), path.end());
    k.push_back(0);
    return fn(14, pb, b.data(), &len, k.data(), static_cast<unsigned short>(path.size()), mode,
              const_cast<unsigned char*>(client));
}

/// A little-endian integer of `n` bytes.
inline std::vector<unsigned char> le(std::uint64_t v, std::size_t n)
{
    std::vector<unsigned char> b(n);
    for (std::size_t i = 0; i < n; ++i, v >>= 8)
        b[i] = static_cast<unsigned char>(v & 0xFF);
    return b;
}

}  // namespace enginetest
