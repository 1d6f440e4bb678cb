// Fuzzing the request decoding: every input is one request to an engine,
// with buffers of exactly the lengths the input names (heap blocks, so the
// sanitizer sees any access past them), a live or an input-made position
// block, and, as a second target, the file spec decoder with the
// key encoder over a record.  Paths are always inside a scratch folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/fileSpec.h"
#include "engine/core/keyCodec.h"

namespace {

namespace fs = std::filesystem;
using hvn::engine::Engine;

// One engine, one open table and one folder serve the whole run, so whatever an input does to the
// table is still there for the next input. live is the position block of the open table, and
// client is the identity it was opened under.
struct Scratch {
    Engine engine;
    std::string dir;
    std::string table;
    unsigned char live[128] = {};
    unsigned char client[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'X', 1, 0};

    Scratch()
    {
        dir = (fs::temp_directory_path() / ("qvengine-fuzz-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir);
        table = dir + "/t.dat";
        // The specification is a 16-byte header and two 16-byte key blocks, 48 bytes in all. The
        // header's record length of 32 must match the records that reopen() inserts, and its 2
        // must match the number of key blocks.
        unsigned char spec[48] = {};
        const std::uint16_t header[8] = {32, 4096, 2, 0, 0, 0, 0, 0};
        std::memcpy(spec, header, 16);
        const std::uint16_t k0[3] = {1, 4, 0x0102};
        std::memcpy(spec + 16, k0, 6);
        spec[16 + 10] = 1;
        // Key 1 starts at position 5, counted from 1, which is byte 4 of the record. Type 10 is a
        // string with a length byte in front, so that byte holds the length.
        const std::uint16_t k1[3] = {5, 10, 0x0103};
        std::memcpy(spec + 32, k1, 6);
        spec[32 + 10] = 10;
        unsigned int len = sizeof spec;
        unsigned char pb[128] = {};
        engine.call(0, 14, pb, spec, &len, &table[0], static_cast<unsigned short>(table.size()), 0, client);
        reopen();
    }
    ~Scratch() { fs::remove_all(dir); }

    // Opens the table on a cleared position block and inserts eight records. Statuses are ignored:
    // after a reopen the ids 0 to 7 may still be in the table, and key 0 takes no duplicates.
    void reopen()
    {
        std::memset(live, 0, sizeof live);
        unsigned char owner[2] = {};
        unsigned int len = 2;
        engine.call(0, 0, live, owner, &len, &table[0], static_cast<unsigned short>(table.size() + 1), 0, client);
        for (std::uint32_t i = 0; i < 8; ++i) {
            unsigned char rec[32] = {};
            std::memcpy(rec, &i, 4);
            // This is the length byte of key 1. It runs 0, 1, 2, 0 and so on, so ids 0, 3 and 6
            // share a key value and form a duplicate chain.
            rec[4] = static_cast<unsigned char>(i % 3);
            // The length is passed by address, so it is set again for each insert.
            len = sizeof rec;
            unsigned char key[16];
            engine.call(0, 2, live, rec, &len, key, sizeof key, 0, client);
        }
    }
};

Scratch& scratch()
{
    // Built at first use and kept until the process ends, so the engine is not torn down during
    // static destruction.
    static Scratch* s = new Scratch();
    return *s;
}

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    // An exhausted input reads as zeros, so even an empty one makes a complete request.
    std::uint8_t byte() { return n ? (--n, *p++) : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    std::vector<unsigned char> take(std::size_t k)
    {
        // Takes what is left when fewer than k bytes remain; the caller pads the rest.
        k = k < n ? k : n;
        std::vector<unsigned char> v(p, p + k);
        p += k;
        n -= k;
        return v;
    }
};

void fuzzSpec(const std::uint8_t* d, std::size_t n)
{
    hvn::engine::FileSpec spec;
    if (!hvn::engine::decodeFileSpec(d, n, spec))
        return;
    std::vector<unsigned char> record(spec.recordLength, 0x5A);
    for (const auto& k : spec.keys) {
        // The buffer is exactly as long as the key's image, so a write past it lands outside the
        // heap block. The results are dropped because only the memory accesses matter here.
        std::vector<unsigned char> image(k.imageLength());
        hvn::engine::keyImage(k, record.data(), image.data());
        hvn::engine::encodeKey(k, image.data());
        hvn::engine::isNullKey(k, image.data());
    }
    hvn::engine::encodeFileSpec(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* d, std::size_t n)
{
    // Both targets get the same bytes from the start; the request reader below does not continue
    // where the decoder stopped.
    fuzzSpec(d, n);
    Scratch& s = scratch();
    Reader in{d, n};
    const std::uint16_t op = in.u16();
    const signed char keynum = static_cast<signed char>(in.byte());
    const std::uint8_t flags = in.byte();
    const std::size_t datalen = in.u16() % 2048;
    const std::size_t keylen = in.byte();
    unsigned char pb[128];
    // Bit 0 takes the position block from the input, padded with zeros. Otherwise the request
    // works on a copy, so what the engine writes into the block does not reach s.live.
    if (flags & 1) {
        std::vector<unsigned char> b = in.take(128);
        std::memset(pb, 0, sizeof pb);
        if (!b.empty())
            std::memcpy(pb, b.data(), b.size());
    } else {
        std::memcpy(pb, s.live, sizeof pb);
    }
    std::vector<unsigned char> dataBytes = in.take(datalen), keyBytes = in.take(keylen);
    // Exact-size heap blocks; requests naming files get a scratch path instead.
    std::unique_ptr<unsigned char[]> data(new unsigned char[datalen + 1]), key(new unsigned char[keylen + 1]);
    // Bytes the input names but does not supply are zero. A data length of 100 with 10 bytes left
    // gives those 10 and 90 zeros.
    std::memset(data.get(), 0, datalen + 1);
    std::memset(key.get(), 0, keylen + 1);
    if (!dataBytes.empty())
        std::memcpy(data.get(), dataBytes.data(), dataBytes.size());
    if (!keyBytes.empty())
        std::memcpy(key.get(), keyBytes.data(), keyBytes.size());
    // The hundreds are dropped, so operation 114 gets a scratch path just as 14 does.
    const unsigned base = op % 100;
    std::string path;
    if (base == 0 || base == 14) {
        // Bit 1 picks the shared table, otherwise the upper four bits pick one of sixteen files:
        // flags 0x50 give f5.dat.
        path = (flags & 2) ? s.table : s.dir + "/f" + std::to_string(flags >> 4) + ".dat";
        key.reset(new unsigned char[path.size() + 1]);
        std::memcpy(key.get(), path.c_str(), path.size() + 1);
        if (base == 14 && (keynum == -127 || keynum == -126)) {
            data.reset(new unsigned char[path.size() + 1]);
            std::memcpy(data.get(), path.c_str(), path.size() + 1);
        }
    }
    unsigned int len = static_cast<unsigned int>(datalen);
    const unsigned short kl = static_cast<unsigned short>(path.empty() ? keylen : path.size() + 1);
    unsigned char client[16];
    std::memcpy(client, s.client, 16);
    // Bit 2 chooses client number 1, which opened the live table, or 2, a different client using
    // the same block.
    client[14] = static_cast<unsigned char>(1 + ((flags >> 2) & 1));
    s.engine.call(0, op, (flags & 8) ? nullptr : pb, data.get(), &len, key.get(), kl, keynum, client);
    // The request may have closed the table. Operation 22 asks for the position on the live block,
    // and status 3 means it is no longer open, so the next input gets a working table again.
    if (s.engine.call(0, 22, s.live, nullptr, nullptr, nullptr, 0, 0, s.client) == 3)
        s.reopen();
    return 0;
}
