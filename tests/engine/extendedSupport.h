/*
 * Builds request bytes and takes reply bytes apart for tests, with 16-bit numbers stored low byte
 * first. A test fills a RequestSpec, its terms made by term or fieldTerm, and bytes() lays out an
 * 8-byte header, the keys, the terms and, unless a handle is used, a tail with the row limit and
 * the fields. parseRows goes the other way and cuts a reply into Row values; it must be told the
 * slot size, which it does not find in the reply.
 */
#pragma once
// Test support for extended reads: request images built by hand in both
// header forms, reply rows taken apart, and an engine core in the test
// process.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "tests/engine/engineTestSupport.h"

namespace exttest {

struct TermSpec {
    std::uint8_t type;
    std::uint16_t len;
    std::uint16_t pos;
    std::uint8_t logType;
    std::uint8_t link;              // 0 end, 1 and, 2 or (+0x20 placeholder)
    std::vector<unsigned char> value;  // the other field's position for 0x40
};

struct FieldSpec {
    std::uint16_t len;
    std::uint16_t pos;
};

/// An extended-read request image.
struct RequestSpec {
    bool localForm = true;
    bool withCurrent = false;
    bool noBookmarks = false;       // call library form only
    bool preparedHandle = false;    // bytes 4-5 hold a handle, no tail
    bool prepareForward = false;    // bit 30 of a preparing request
    std::uint16_t rejects = 1;      // or the handle
    std::vector<TermSpec> terms;
    std::uint16_t maxRows = 0;
    std::vector<FieldSpec> fields;
    bool multiKey = false;          // call library form: seek keys instead of terms
    std::vector<std::vector<unsigned char>> keys;  // withCurrent: they are bookmarks

    std::vector<unsigned char> bytes() const
    {
        // The header is reserved here and its first four bytes are filled in last, because they
        // hold the size of the whole image. One term with a 4-byte value and one field give 8 + 7
        // + 4 + 4 + 4 = 27 bytes.
        std::vector<unsigned char> b(8, 0);
        put16(b, 4, rejects);
        // Both lists are written below whatever multiKey says, so a spec should fill only the one
        // counted here.
        put16(b, 6, static_cast<std::uint16_t>(multiKey ? keys.size() : terms.size()));
        for (const std::vector<unsigned char>& k : keys) {
            const std::size_t at = b.size();
            b.resize(at + 2);
            put16(b, at, static_cast<std::uint16_t>(k.size()));
            b.insert(b.end(), k.begin(), k.end());
        }
        for (const TermSpec& t : terms) {
            const std::size_t at = b.size();
            b.resize(at + 7);
            b[at] = t.type;
            put16(b, at + 1, t.len);
            put16(b, at + 3, t.pos);
            b[at + 5] = t.logType;
            b[at + 6] = t.link;
            b.insert(b.end(), t.value.begin(), t.value.end());
        }
        if (!preparedHandle) {
            const std::size_t at = b.size();
            b.resize(at + 4);
            put16(b, at, maxRows);
            put16(b, at + 2, static_cast<std::uint16_t>(fields.size()));
            for (const FieldSpec& f : fields) {
                const std::size_t p = b.size();
                b.resize(p + 4);
                put16(b, p, f.len);
                put16(b, p + 2, f.pos);
            }
        }
        if (localForm) {
            put16(b, 0, static_cast<std::uint16_t>(b.size()));
            b[2] = withCurrent ? 'U' : 'E';
            b[3] = withCurrent ? 'C' : 'G';
        } else {
            // The size shares its word with the flags in bits 28 to 31, so it must stay below 1 <<
            // 28.
            std::uint32_t w = static_cast<std::uint32_t>(b.size());
            if (withCurrent)
                w |= 1u << 28;
            if (noBookmarks)
                w |= 1u << 29;
            if (preparedHandle || prepareForward)
                w |= 1u << 30;
            if (multiKey)
                w |= 1u << 31;
            std::memcpy(b.data(), &w, 4);
        }
        return b;
    }

    static void put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v)
    {
        b[at] = static_cast<unsigned char>(v & 0xFF);
        b[at + 1] = static_cast<unsigned char>(v >> 8);
    }
};

struct Row {
    std::uint32_t bookmark = 0;
    std::vector<unsigned char> data;
};

/// The rows of a reply of `n` bytes; false when they do not add up.
inline bool parseRows(const unsigned char* p, std::size_t n, std::size_t slot, std::vector<Row>& rows)
{
    rows.clear();
    if (n < 2)
        return false;
    const std::size_t count = p[0] | (p[1] << 8);
    std::size_t at = 2;
    for (std::size_t i = 0; i < count; ++i) {
        // at never passes n, as each step forward is checked first, so the subtraction cannot
        // wrap.
        if (n - at < 2 + slot)
            return false;
        const std::size_t len = p[at] | (p[at + 1] << 8);
        Row r;
        // Four bytes are copied, so a slot is either 0, which leaves bookmark 0, or at least 4
        // wide.
        if (slot)
            std::memcpy(&r.bookmark, p + at + 2, 4);
        at += 2 + slot;
        if (n - at < len)
            return false;
        r.data.assign(p + at, p + at + len);
        at += len;
        rows.push_back(r);
    }
    // Bytes left over after the last row fail the reply too.
    return at == n;
}

// The length is read before the value is moved out, as a braced list is evaluated from left to
// right.
inline TermSpec term(std::uint8_t type, std::uint16_t pos, std::uint8_t logType, std::vector<unsigned char> value,
                     std::uint8_t link = 0)
{
    return TermSpec{type, static_cast<std::uint16_t>(value.size()), pos, logType, link, std::move(value)};
}

// len is the length of the compared fields, not that of value, which holds the other field's
// position.
inline TermSpec fieldTerm(std::uint8_t type, std::uint16_t len, std::uint16_t pos, std::uint8_t logType,
                          std::uint16_t other, std::uint8_t link = 0)
{
    return TermSpec{type, len, pos, static_cast<std::uint8_t>(logType | 0x40), link, enginetest::le(other, 2)};
}

// Pads with zero bytes or cuts to n: "ab" with 4 gives 61 62 00 00.
inline std::vector<unsigned char> text(const std::string& s, std::size_t n)
{
    std::vector<unsigned char> v(n, 0);
    std::memcpy(v.data(), s.data(), std::min(n, s.size()));
    return v;
}

}  // namespace exttest
