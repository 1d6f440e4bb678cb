#pragma once
// Long values on the call library's side of the wire: the layout of a
// table's long-value fields (learned from its open reply), the write request
// that carries the values the record's addresses point at, and the block in
// which the values of a read are placed for the caller (sharedLayout.h).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hvn {
namespace engine {
namespace callib {

struct LongLayout {
    struct Field {
        std::uint16_t offset = 0;
        std::uint8_t lengthBytes = 0;
    };
    std::uint16_t recordLength = 0;
    std::vector<Field> fields;
};

/// Reads a long-value layout of `n` bytes; false when it does not fit them
/// or names bytes outside the record.
bool parseLongLayout(const unsigned char* p, std::size_t n, LongLayout& out);

/// Splits an open reply of `n` bytes (sharedLayout.h): `callerBytes` is the
/// part up to the layout's length, `out` the layout (no fields when L is 0).
/// False when a length passes the reply's end or the layout is bad.
bool splitOpenReply(const unsigned char* p, std::size_t n, std::size_t& callerBytes, LongLayout& out);

/// The request of a write: the record's first recordLength bytes and the
/// values its fields address.  False for a record shorter than the layout or
/// a field with a length and no address.
bool gatherLongValues(const LongLayout& layout, const unsigned char* record, std::size_t n,
                      std::vector<unsigned char>& out);

/// The request of a bulk insert (count, then each record's 16-bit length
/// and bytes) with each record's values behind it.  False for a request
/// that breaks that form, a record `gatherLongValues` refuses, or one whose
/// image with its values passes 65,535 bytes.
bool gatherBulkLongValues(const LongLayout& layout, const unsigned char* request, std::size_t n,
                          std::vector<unsigned char>& out);

/// Places a long-value reply body in `block` as a header followed by the
/// values, the header's next-value address at the first value.  False when
/// the body's counts or lengths pass its end.
bool placeLongValues(const unsigned char* body, std::size_t n, std::vector<unsigned char>& block);

}  // namespace callib
}  // namespace engine
}  // namespace hvn
