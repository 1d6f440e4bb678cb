#pragma once
// The bulk-insert buffer of a table handle: the request of operation 40,
// bytes 0-1 the record count, then per record its 16-bit length and bytes.
// It grows in steps of 64535 bytes up to a limit and holds at most 65532
// records.  Owned by one table handle; no lock.

#include <cstddef>
#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class bulkInsert
{
    unsigned char* m_buf;
    std::size_t m_pos;  // write position
    int m_count;
    int m_capacity;
    int m_limit;

public:
    static constexpr int STEP = 64535;
    static constexpr int MAX_RECORDS = 65532;
    static constexpr std::size_t COUNT_BYTES = 2;
    static constexpr std::size_t LENGTH_BYTES = 2;

    /// m_buf is NULL when the first step cannot be had.
    explicit bulkInsert(int limit);
    ~bulkInsert();
    bulkInsert(const bulkInsert&) = delete;
    bulkInsert& operator=(const bulkInsert&) = delete;

    bool ok() const { return m_buf != nullptr; }
    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    int limit() const { return m_limit; }
    std::size_t used() const { return m_pos; }
    unsigned char* data() { return m_buf; }

    bool isFull() const { return m_count >= MAX_RECORDS; }
    /// Whether a record of len bytes fits without growing.
    bool fits(std::size_t len) const;
    /// Whether growing by one step stays within the limit.
    bool canGrow() const;
    /// Grows by one step, contents kept; false when memory cannot be had.
    bool grow();
    void put(const void* rec, std::uint16_t len);
    /// Writes the count into bytes 0-1 before the buffer is sent.
    void seal();
    /// Empties the buffer for the next records.
    void restart();
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
