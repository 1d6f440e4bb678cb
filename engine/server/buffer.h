#pragma once
// A reusable byte buffer that grows and never shrinks.  Its bytes are not
// cleared: a session's large reply buffer is only touched where written.

#include <cstddef>
#include <memory>

namespace hvn {
namespace engine {
namespace server {

class Buffer {
public:
    unsigned char* ensure(std::size_t n)
    {
        if (n > m_size) {
            m_bytes.reset(new unsigned char[n]);
            m_size = n;
        }
        return m_bytes.get();
    }
    unsigned char* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_size = 0;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn
