#pragma once
// stringBuffer: space for the texts that field reads return.  Texts handed
// out stay in place until the owner calls reset() (a table does so when it
// moves to another record): the buffer never wraps over them nor moves them,
// it takes a further block instead.  reset() frees the further blocks and
// keeps one block large enough for what the last round used, so a steady
// run of reads settles on one block.  Not thread-safe: one per definition
// list, used by one thread at a time.

#include <cstddef>
#include <vector>

namespace hvn {
namespace rtl {

class stringBuffer
{
public:
    explicit stringBuffer(std::size_t size);
    ~stringBuffer();
    stringBuffer(const stringBuffer&) = delete;
    stringBuffer& operator=(const stringBuffer&) = delete;

    /// n bytes, or NULL when the memory cannot be had (nothing is reserved).
    char* getPtrA(std::size_t n);
    /// n wide characters, 2-aligned; NULL as getPtrA.
    char16_t* getPtrW(std::size_t n);
    /// Makes the current block hold `total` bytes (rounded up to 8192) when
    /// nothing has been handed out from it; returns its size.
    std::size_t grow(std::size_t total);
    /// Every text handed out may be overwritten from now on.
    void reset();

    std::size_t size() const { return m_size; }
    std::size_t position() const { return m_pos; }
    /// The length of the last reservation, in its units.
    std::size_t lastLength() const { return m_lastLen; }
    /// Blocks held besides the current one (texts of this round).
    std::size_t retiredBlocks() const { return m_retired.size(); }

private:
    char* reserve(std::size_t bytes, std::size_t align);

    char* m_buf;
    std::size_t m_size;
    std::size_t m_pos;
    std::size_t m_lastLen;
    std::size_t m_used;  // bytes reserved this round over all blocks
    std::vector<char*> m_retired;
};

}  // namespace rtl
}  // namespace hvn
