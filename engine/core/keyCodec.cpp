#include "engine/core/keyCodec.h"

#include "db/protocol/qorp/btrNumeric.h"
#include "db/protocol/qorp/textFold.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace hvn {
namespace engine {

namespace {

namespace qorp = db::protocol::qorp;

// Little-endian integer of any width as big-endian bytes; signed values get
// their sign bit flipped so that negatives sort first.
void integer(const unsigned char* raw, std::size_t len, bool isSigned, std::string& out)
{
    const std::size_t start = out.size();
    for (std::size_t i = len; i-- > 0;)
        out.push_back(static_cast<char>(raw[i]));
    if (isSigned && len)
        out[start] = static_cast<char>(out[start] ^ 0x80);
}

void bigEndian64(std::uint64_t v, std::string& out)
{
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void ieee(const unsigned char* raw, std::size_t len, std::string& out)
{
    if (len == 4) {
        float f;
        std::memcpy(&f, raw, 4);
        std::uint32_t b;
        if (f == 0.0f)
            f = 0.0f;  // -0 equals +0
        if (std::isnan(f))
            b = 0xFFFFFFFFu;  // every NaN after +infinity
        else {
            std::memcpy(&b, &f, 4);
            b = (b & 0x80000000u) ? ~b : (b | 0x80000000u);
        }
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<char>((b >> (8 * i)) & 0xFF));
    } else {
        double d;
        std::memcpy(&d, raw, 8);
        std::uint64_t b;
        if (d == 0.0)
            d = 0.0;
        if (std::isnan(d))
            b = ~0ull;
        else {
            std::memcpy(&b, &d, 8);
            b = (b & 0x8000000000000000ull) ? ~b : (b | 0x8000000000000000ull);
        }
        bigEndian64(b, out);
    }
}

// Binary floats with the exponent in the last byte and the sign in the top bit
// of the byte before it; exponent 0 is zero whatever the other bits hold.
void bfloat(const unsigned char* raw, std::size_t len, std::string& out)
{
    const unsigned exponent = raw[len - 1];
    const bool negative = (raw[len - 2] & 0x80) != 0;
    std::uint64_t mantissa = raw[len - 2] & 0x7F;
    for (std::size_t i = len - 2; i-- > 0;)
        mantissa = (mantissa << 8) | raw[i];
    // Align the mantissa to 55 bits below the exponent.
    mantissa <<= (len == 4) ? 32 : 0;
    std::uint64_t magnitude = exponent ? ((std::uint64_t(exponent) << 55) | mantissa) : 0;
    std::uint64_t v = (negative && magnitude) ? (0x7FFFFFFFFFFFFFFFull - magnitude)
                                              : (0x8000000000000000ull | magnitude);
    bigEndian64(v, out);
}

// A sign byte and the digits, the digits inverted for negative values, so that
// a fixed count of digits compares numerically.
void signedDigits(bool negative, const unsigned char* digits, std::size_t n, std::string& out)
{
    bool zero = true;
    for (std::size_t i = 0; i < n; ++i)
        zero = zero && digits[i] == 0;
    negative = negative && !zero;
    out.push_back(negative ? 0 : 1);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<char>(negative ? 9 - digits[i] : digits[i]));
}

void packedDecimal(const unsigned char* raw, std::size_t len, std::string& out)
{
    // Sized by the segment, which may be as long as a whole key.
    std::vector<unsigned char> digits(2 * len);
    std::size_t n = 0;
    for (std::size_t i = 0; i < len; ++i) {
        digits[n++] = raw[i] >> 4;
        if (i + 1 < len)
            digits[n++] = raw[i] & 0x0F;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (digits[i] > 9)
            digits[i] = 9;
    const unsigned sign = raw[len - 1] & 0x0F;
    signedDigits(db::protocol::qorp::isNegativePackedSign(sign), digits.data(), n, out);
}

unsigned char digitValue(unsigned char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

// Digit text whose last character folds the sign into a letter.
void numericText(const unsigned char* raw, std::size_t len, const char* alphabet, std::string& out)
{
    std::vector<unsigned char> digits(len);
    for (std::size_t i = 0; i < len; ++i)
        digits[i] = digitValue(raw[i]);
    bool negative = false;
    const char* hit = static_cast<const char*>(std::memchr(alphabet, raw[len - 1], 20));
    if (hit) {
        const int pos = static_cast<int>(hit - alphabet);
        digits[len - 1] = static_cast<unsigned char>(pos % 10);
        negative = pos >= 10;
    } else if (raw[len - 1] == '-') {
        negative = true;
    }
    signedDigits(negative, digits.data(), len, out);
}

void numericTrailingSign(const unsigned char* raw, std::size_t len, std::string& out)
{
    std::vector<unsigned char> digits(len - 1);
    for (std::size_t i = 0; i + 1 < len; ++i)
        digits[i] = digitValue(raw[i]);
    signedDigits(raw[len - 1] == '-', digits.data(), len - 1, out);
}

// Text bytes; with `fold` ASCII letters compare without case (the only
// folding done: accents and letters beyond ASCII keep their byte order, and
// the byte after a double-byte lead byte is not folded).  The compare
// functions (db/protocol/qorp/fieldComp.h) fold the same way.
void bytes(const unsigned char* raw, std::size_t len, bool fold, std::string& out, std::uint8_t charset = 0)
{
    const qorp::leadBytes lead = qorp::leadBytesOf(charset);
    for (std::size_t i = 0; i < len; ++i) {
        if (fold && qorp::isLeadByte(lead, raw[i]) && i + 1 < len) {
            out.push_back(static_cast<char>(raw[i]));
            out.push_back(static_cast<char>(raw[++i]));
            continue;
        }
        out.push_back(static_cast<char>(fold ? qorp::foldByte(raw[i]) : raw[i]));
    }
}

// Text ending at its first zero: the zero and everything after it are zeros.
void zeroTerminated(const unsigned char* raw, std::size_t len, bool fold, std::uint8_t charset, std::string& out)
{
    const unsigned char* end = static_cast<const unsigned char*>(std::memchr(raw, 0, len));
    const std::size_t n = end ? std::size_t(end - raw) : len;
    bytes(raw, n, fold, out, charset);
    out.append(len - n, '\0');
}

// Wide text: UTF-16LE units as big-endian units; with `terminated` the first
// zero unit ends the text; with `fold` ASCII letters compare without case.
void wide(const unsigned char* raw, std::size_t len, bool terminated, bool fold, std::string& out)
{
    bool ended = false;
    std::size_t i = 0;
    for (; i + 1 < len; i += 2) {
        ended = ended || (terminated && raw[i] == 0 && raw[i + 1] == 0);
        std::uint16_t unit = static_cast<std::uint16_t>(raw[i] | (raw[i + 1] << 8));
        if (fold)
            unit = qorp::foldUnit(unit);
        out.push_back(ended ? 0 : static_cast<char>(unit >> 8));
        out.push_back(ended ? 0 : static_cast<char>(unit & 0xFF));
    }
    if (i < len)
        out.push_back(ended ? 0 : static_cast<char>(raw[i]));
}

// A length prefix and data: the data padded with zeros to its largest size,
// then the length, so a value sorts before every longer value it begins.
void prefixed(const unsigned char* raw, std::size_t len, std::size_t prefix, bool isWide, bool fold,
              std::uint8_t charset, std::string& out)
{
    if (len <= prefix) {
        out.append(len, '\0');
        return;
    }
    const std::size_t room = len - prefix;
    std::size_t n = prefix == 1 ? raw[0] : (raw[0] | (std::size_t(raw[1]) << 8));
    if (n > room)
        n = room;
    if (isWide) {
        n &= ~std::size_t(1);
        wide(raw + prefix, n, false, fold, out);
    } else {
        bytes(raw + prefix, n, fold, out, charset);
    }
    out.append(room - n, '\0');
    if (prefix == 2)
        out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xFF));
}

}  // namespace

void encodeSegment(const Segment& seg, const unsigned char* raw, std::string& out)
{
    const std::size_t start = out.size();
    const std::size_t len = seg.length;
    const bool fold = (seg.flags & keyFlag::CASE_INSENSITIVE) != 0;
    const std::uint8_t cs = seg.charset;
    std::string zeros;
    if (seg.nullable()) {
        // Null sorts before every value, and all nulls are equal whatever
        // bytes follow the indicator.
        const bool isNull = raw[0] != 0;
        out.push_back(isNull ? 0 : 1);
        ++raw;
        if (isNull) {
            zeros.assign(len, '\0');
            raw = reinterpret_cast<const unsigned char*>(zeros.data());
        }
    }
    switch (seg.type) {
    case 1: case 15: case 19:
        integer(raw, len, true, out);
        break;
    case 7: case 14: case 20: case 46: case 52: case 54: case 55: case 59:
        integer(raw, len, false, out);
        break;
    case 2:
        if (len == 4 || len == 8)
            ieee(raw, len, out);
        else
            bytes(raw, len, false, out);
        break;
    case 9:
        if (len == 4 || len == 8)
            bfloat(raw, len, out);
        else
            bytes(raw, len, false, out);
        break;
    case 3:  // day, month, signed year
        if (len == 4) {
            integer(raw + 2, 2, true, out);
            out.push_back(static_cast<char>(raw[1]));
            out.push_back(static_cast<char>(raw[0]));
        } else {
            bytes(raw, len, false, out);
        }
        break;
    case 4:  // hundredths, seconds, minutes, hours
        integer(raw, len, false, out);
        break;
    case 30:  // time in the low half, date in the high half
        integer(raw, len, true, out);
        break;
    case 5: case 6:
        packedDecimal(raw, len, out);
        break;
    case 8:
        numericText(raw, len, db::protocol::qorp::NUMERIC_SIGN_ALPHABET, out);
        break;
    case 18:
        numericText(raw, len, db::protocol::qorp::NUMERICSA_SIGN_ALPHABET, out);
        break;
    case 17:
        if (len >= 2)
            numericTrailingSign(raw, len, out);
        else
            bytes(raw, len, false, out);
        break;
    case 0: case 44:
        bytes(raw, len, fold, out, cs);
        break;
    case 11:
        zeroTerminated(raw, len, fold, cs, out);
        break;
    case 10: case 40: case 41:
        prefixed(raw, len, len < 256 ? 1 : 2, false, fold, cs, out);
        break;
    case 42: case 43:
        prefixed(raw, len, len < 256 ? 1 : 2, true, fold, 0, out);
        break;
    case 25: case 45:
        wide(raw, len, false, fold, out);
        break;
    case 26:
        wide(raw, len, true, fold, out);
        break;
    default:
        bytes(raw, len, false, out);
        break;
    }
    if (seg.flags & keyFlag::DESCENDING)
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
}

std::string encodeKey(const Key& key, const unsigned char* image)
{
    std::string out;
    out.reserve(key.imageLength() + 2 * key.segments.size() + DUPLICATE_SEQUENCE_LENGTH);
    for (const Segment& s : key.segments) {
        encodeSegment(s, image, out);
        image += s.imageLength();
    }
    return out;
}

void keyImage(const Key& key, const unsigned char* record, unsigned char* image)
{
    for (const Segment& s : key.segments) {
        if (s.nullable()) {
            const bool isNull = (record[s.nullBit / 8] >> (s.nullBit % 8)) & 1;
            *image++ = isNull ? 1 : 0;
            if (isNull) {
                std::memset(image, 0, s.length);
                image += s.length;
                continue;
            }
        }
        std::memcpy(image, record + s.position, s.length);
        image += s.length;
    }
}

bool isNullKey(const Key& key, const unsigned char* image)
{
    const std::uint16_t flags = key.flags();
    if (!(flags & (keyFlag::NULL_ALL | keyFlag::NULL_ANY)))
        return false;
    bool all = true;
    bool any = false;
    for (const Segment& s : key.segments) {
        if (s.nullable())
            ++image;  // the indicator: null keys are about the null value
        bool isNull = true;
        for (std::size_t i = 0; i < s.length && isNull; ++i)
            isNull = image[i] == s.nullValue;
        all = all && isNull;
        any = any || isNull;
        image += s.length;
    }
    return (flags & keyFlag::NULL_ANY) ? any : all;
}

void appendSequence(std::string& entry, std::uint64_t seq) { bigEndian64(seq, entry); }

std::uint64_t entrySequence(const std::string& entry)
{
    std::uint64_t v = 0;
    if (entry.size() < DUPLICATE_SEQUENCE_LENGTH)
        return 0;
    for (std::size_t i = entry.size() - DUPLICATE_SEQUENCE_LENGTH; i < entry.size(); ++i)
        v = (v << 8) | static_cast<unsigned char>(entry[i]);
    return v;
}

std::int64_t readAutoIncrement(const Segment& seg, const unsigned char* raw)
{
    std::uint64_t v = 0;
    for (std::size_t i = seg.length; i-- > 0;)
        v = (v << 8) | raw[i];
    if (seg.type == 15 && seg.length < 8 && (raw[seg.length - 1] & 0x80))
        v |= ~0ull << (8 * seg.length);  // sign extension
    return static_cast<std::int64_t>(v);
}

void writeAutoIncrement(const Segment& seg, std::int64_t value, unsigned char* raw)
{
    std::uint64_t v = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < seg.length; ++i, v >>= 8)
        raw[i] = static_cast<unsigned char>(v & 0xFF);
}

}  // namespace engine
}  // namespace hvn
