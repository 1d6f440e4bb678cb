#pragma once
// A reusable working buffer of a connection.  Its bytes beyond what was
// last filled or written are kept zero, so no byte of an earlier request
// (nor of memory the process used before) reaches a table or a reply;
// clearing costs only what the last request dirtied.  Storage comes from
// calloc, whose fresh pages are zero without being touched.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace hvn {
namespace engine {
namespace server {

class Buffer {
public:
    Buffer() = default;
    ~Buffer() { std::free(m_bytes); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    /// Room for at least n bytes; bytes from `dirty()` on are zero.
    unsigned char* ensure(std::size_t n)
    {
        if (n > m_size) {
            std::free(m_bytes);
            m_bytes = nullptr;
            m_size = m_dirty = 0;
            m_bytes = static_cast<unsigned char*>(std::calloc(n, 1));
            if (!m_bytes)
                throw std::bad_alloc();
            m_size = n;
        }
        return m_bytes;
    }

    /// The first `sent` bytes from p, then zeros up to n.
    unsigned char* fill(const unsigned char* p, std::size_t sent, std::size_t n)
    {
        unsigned char* b = ensure(n);
        if (sent)
            std::memcpy(b, p, sent);
        const std::size_t clearTo = m_dirty < n ? m_dirty : n;
        if (clearTo > sent)
            std::memset(b + sent, 0, clearTo - sent);
        if (m_dirty <= n)
            m_dirty = sent;
        return b;
    }

    /// Notes that bytes up to n may have been written.
    void written(std::size_t n)
    {
        if (n > m_dirty)
            m_dirty = n > m_size ? m_size : n;
    }

    /// Gives the storage back when it holds more than `limit` written
    /// bytes: a large reply does not stay resident after it left.
    void trim(std::size_t limit)
    {
        if (m_dirty > limit) {
            std::free(m_bytes);
            m_bytes = nullptr;
            m_size = m_dirty = 0;
        }
    }

    unsigned char* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    std::size_t dirty() const { return m_dirty; }

private:
    unsigned char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::size_t m_dirty = 0;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn
