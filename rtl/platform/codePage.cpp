/*
 * Converts text between code pages and UTF-16 with iconv, replacing what cannot be converted. The
 * int-based calls check their arguments and go through toUtf16 or fromUtf16, which pick a
 * descriptor from the calling thread's cache and a replacement, then run convertText. That loop
 * feeds iconv, steps over each bad source unit and writes through an output object, which either
 * fills the caller's buffer or only counts bytes.
 */
#include "rtl/platform/codePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hvn {
namespace rtl {
namespace platform {

namespace {

// Naming the byte order keeps iconv from writing a byte order mark in front of the text.
const char UTF16[] = "UTF-16LE";

struct codePageEntry
{
    unsigned codePage;
    const char* name;
};

// Windows code pages that have a converter in the C library.
const codePageEntry CODE_PAGES[] = {
    {37, "IBM037"},       {437, "CP437"},         {500, "IBM500"},
    {737, "CP737"},       {775, "CP775"},         {850, "CP850"},
    {852, "CP852"},       {855, "CP855"},         {857, "CP857"},
    {858, "CP858"},       {860, "CP860"},         {861, "CP861"},
    {862, "CP862"},       {863, "CP863"},         {864, "CP864"},
    {865, "CP865"},       {866, "CP866"},         {869, "CP869"},
    {874, "CP874"},       {932, "CP932"},         {936, "CP936"},
    {949, "CP949"},       {950, "CP950"},         {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},   {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},     {1253, "CP1253"},       {1254, "CP1254"},
    {1255, "CP1255"},     {1256, "CP1256"},       {1257, "CP1257"},
    {1258, "CP1258"},     {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
    {20107, "ISO646-SE"}, {20127, "ASCII"},       {20866, "KOI8-R"},
    {20932, "EUC-JP"},    {21866, "KOI8-U"},      {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"}, {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"}, {51932, "EUC-JP-MS"}, {51936, "EUC-CN"},
    {51949, "EUC-KR"},    {54936, "GB18030"},     {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// The value iconv_open returns on failure; it also marks a code page that has no name in the
// table.
const iconv_t NO_DESCRIPTOR = reinterpret_cast<iconv_t>(-1);

// Descriptors are not thread-safe and costly to open: each thread keeps the
// ones it used.
class descriptorCache
{
public:
    // Runs when the thread ends. Entries of failed opens hold nothing to close.
    ~descriptorCache()
    {
        for (const entry& e : m_entries)
            if (e.cd != NO_DESCRIPTOR)
                iconv_close(e.cd);
    }

    iconv_t get(unsigned codePage, bool toWide)
    {
        for (const entry& e : m_entries)
            if (e.codePage == codePage && e.toWide == toWide)
                return reset(e.cd);
        const char* name = codePageName(codePage);
        iconv_t cd = NO_DESCRIPTOR;
        if (name)
            cd = toWide ? iconv_open(UTF16, name) : iconv_open(name, UTF16);
        // Failures are stored too, so an unsupported code page is looked up and opened only once
        // per thread.
        m_entries.push_back(entry{codePage, toWide, cd});
        return reset(cd);
    }

private:
    struct entry
    {
        unsigned codePage;
        bool toWide;
        iconv_t cd;
    };

    // Returns the descriptor to its initial shift state. Without this, a conversion that stopped
    // early could affect the next text converted with the same cached descriptor.
    static iconv_t reset(iconv_t cd)
    {
        if (cd != NO_DESCRIPTOR)
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

    std::vector<entry> m_entries;
};

iconv_t descriptor(unsigned codePage, bool toWide)
{
    thread_local descriptorCache cache;
    // Code page 0 is replaced before the lookup, so it shares the cache entry of the page it
    // stands for.
    return cache.get(codePage ? codePage : ansiCodePage(), toWide);
}

// The output of one conversion: the caller's buffer, or (dst NULL) a scratch
// area whose bytes are only counted.
class output
{
public:
    output(char* dst, std::size_t room) : m_dst(dst), m_room(dst ? room : 0) {}

    std::size_t written() const { return m_written; }
    bool measuring() const { return !m_dst; }

    // One iconv call; returns false with errno set when it stopped early.
    bool step(iconv_t cd, char** in, std::size_t* inLeft)
    {
        char scratch[512];
        // When measuring, each step starts again at the front of scratch, since the bytes there
        // are not kept.
        char* out = m_dst ? m_dst + m_written : scratch;
        std::size_t outLeft = m_dst ? m_room - m_written : sizeof(scratch);
        std::size_t before = outLeft;
        std::size_t r = iconv(cd, in, inLeft, &out, &outLeft);
        // iconv moves its pointers even when it stops early, so the part already converted is
        // counted before the result is examined.
        m_written += before - outLeft;
        return r != static_cast<std::size_t>(-1);
    }

    // Repeats step while only the scratch area ran full.
    bool steps(iconv_t cd, char** in, std::size_t* inLeft)
    {
        for (;;)
        {
            if (step(cd, in, inLeft))
                return true;
            // A full scratch area is no real limit: in has advanced, so the next step goes on from
            // there. Measuring 1000 ASCII bytes as UTF-16 needs 2000 bytes, which takes four steps
            // of at most 512. A full caller's buffer ends the conversion.
            if (errno != E2BIG || !measuring())
                return false;
        }
    }

    bool putRaw(const char* p, std::size_t n)
    {
        if (m_dst)
        {
            // m_written never exceeds m_room, so the subtraction cannot wrap. The replacement goes
            // in whole or not at all.
            if (m_room - m_written < n)
                return false;
            std::memcpy(m_dst + m_written, p, n);
        }
        m_written += n;
        return true;
    }

private:
    char* m_dst;
    std::size_t m_room;
    std::size_t m_written = 0;
};

// How a bad source unit is replaced: raw bytes of the output form, or a
// text in the source form that is converted like the rest.
struct replacement
{
    const char* bytes;
    std::size_t len;
    bool isSource;
};

std::size_t convertText(iconv_t cd, const char* src, std::size_t srcLen, std::size_t unit,
                        const replacement& rep, char* dst, std::size_t room, bool* complete)
{
    output out(dst, room);
    // Without a descriptor both the loop and the final reset are skipped: nothing is written and
    // the result is incomplete.
    bool done = cd != NO_DESCRIPTOR;
    while (done && srcLen > 0)
    {
        // iconv takes a non-const pointer but only advances it; the source text is not changed.
        char* in = const_cast<char*>(src);
        bool ok = out.steps(cd, &in, &srcLen);
        src = in;
        if (ok)
            break;
        int err = errno;
        if (err != EILSEQ && err != EINVAL)
        {
            done = false;  // output full
            break;
        }
        // EINVAL: the source ends inside a character; the tail is replaced once.
        std::size_t skip = err == EINVAL || unit > srcLen ? srcLen : unit;
        // iconv left src at the bad sequence. For the bytes 41 FF 42 in UTF-8, one byte is
        // skipped, giving U+0041, U+FFFD, U+0042.
        src += skip;
        srcLen -= skip;
        if (rep.isSource)
        {
            char* r = const_cast<char*>(rep.bytes);
            std::size_t rl = rep.len;
            // Going through the same descriptor gives the replacement the target's own form, for
            // example four bytes for '?' in UTF-32LE.
            done = out.steps(cd, &r, &rl);
        }
        else
            done = out.putRaw(rep.bytes, rep.len);
    }
    if (done)
        done = out.steps(cd, nullptr, nullptr);  // shift-state reset of stateful targets
    if (complete)
        *complete = done;
    // The count is in bytes and includes what was written before an incomplete end.
    return out.written();
}

}  // namespace

unsigned ansiCodePage()
{
    return 65001;
}

const char* codePageName(unsigned codePage)
{
    for (const codePageEntry& e : CODE_PAGES)
        if (e.codePage == codePage)
            return e.name;
    return nullptr;
}

std::size_t toUtf16(unsigned codePage, const char* src, std::size_t srcLen, char16_t* dst,
                    std::size_t dstUnits, bool* complete)
{
    static const char16_t REPLACEMENT = 0xFFFD;
    // U+FFFD is already in the output form, so it is copied raw. A bad byte is skipped singly,
    // hence the unit of 1.
    const replacement rep{reinterpret_cast<const char*>(&REPLACEMENT), sizeof(REPLACEMENT), false};
    std::size_t n = convertText(descriptor(codePage, true), src, src ? srcLen : 0, 1, rep,
                                reinterpret_cast<char*>(dst), dstUnits * sizeof(char16_t),
                                complete);
    return n / sizeof(char16_t);
}

std::size_t fromUtf16(unsigned codePage, const char16_t* src, std::size_t srcUnits, char* dst,
                      std::size_t dstBytes, bool* complete)
{
    static const char16_t QUESTION = u'?';
    // '?' is given as UTF-16 source text, because its bytes depend on the target code page.
    const replacement rep{reinterpret_cast<const char*>(&QUESTION), sizeof(QUESTION), true};
    return convertText(descriptor(codePage, false), reinterpret_cast<const char*>(src),
                       src ? srcUnits * sizeof(char16_t) : 0, sizeof(char16_t), rep, dst,
                       dstBytes, complete);
}

int multiByteToWide(unsigned codePage, const char* src, int srcLen, char16_t* dst, int dstUnits)
{
    // Negative sizes must be refused here; cast to size_t they would become huge.
    if (!src || dstUnits < 0 || (dstUnits > 0 && !dst))
        return 0;
    std::size_t len = srcLen < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLen);
    bool complete = false;
    // A size of 0 passes NULL on, which switches the output to measuring even when dst is set.
    std::size_t n = toUtf16(codePage, src, len, dstUnits ? dst : nullptr,
                            static_cast<std::size_t>(dstUnits), &complete);
    // "abc" with srcLen -1 returns 4, the terminator included. An empty source of length 0 also
    // returns 0, just like a failure.
    return complete ? static_cast<int>(n) : 0;
}

int wideToMultiByte(unsigned codePage, const char16_t* src, int srcLen, char* dst, int dstBytes)
{
    if (!src || dstBytes < 0 || (dstBytes > 0 && !dst))
        return 0;
    std::size_t len = 0;
    if (srcLen < 0)
    {
        // Counts units, not bytes: strlen would stop at the zero high byte of an ASCII character.
        while (src[len])
            ++len;
        ++len;
    }
    else
        len = static_cast<std::size_t>(srcLen);
    bool complete = false;
    std::size_t n = fromUtf16(codePage, src, len, dstBytes ? dst : nullptr,
                              static_cast<std::size_t>(dstBytes), &complete);
    return complete ? static_cast<int>(n) : 0;
}

}  // namespace platform
}  // namespace rtl
}  // namespace hvn
