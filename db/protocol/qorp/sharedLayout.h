#pragma once
// Byte layouts that the class library and the engine layer both read: the call
// entry, the client-owned bytes of the 128-byte position block and the
// long-value header.  All multi-byte fields are little-endian.
//
// 64-bit layout of the position block.  The historical block kept two 32-bit
// pointers of the client in bytes 4 to 11; pointers are 8 bytes here, so the
// client's two pointers move to the end of the block:
//
//   bytes   0 ..  11  library (engine or call library) private
//   byte         12   reopen kind: not 0 makes a reopen use operation 297
//   byte         13   reopen length L (at most POSBLK_REOPEN_MAX)
//   bytes  14 .. 13+L reopen data, sent back by a reopen after a reconnection
//   bytes  14+L.. 111 library private
//   bytes 112 .. 119  client: address of the `table` object (call library only)
//   bytes 120 .. 127  client: address of the data-buffer callback `table::DDBA`
//
// A library never writes bytes 112 to 127; the client never writes 0 to 111
// after the block was zeroed at construction.

#include <cstddef>
#include <cstdint>

extern "C" {
/// The call entry of the call library and of the Btrieve engines.
///  op       operation code plus bias
///  posblk   128-byte position block of the table handle, or NULL
///  data     data buffer
///  datalen  in: buffer size or request length; out: reply length
///  keybuf   key buffer
///  keylen   key buffer length
///  keynum   key number (or the open / create mode)
///  clientId 16-byte client identifier; the library may write bytes 0 to 11
typedef short (*BTRCALLID_PTR)(unsigned short op, void* posblk, void* data,
                               unsigned int* datalen, void* keybuf,
                               unsigned short keylen, char keynum,
                               unsigned char* clientId);
}

namespace hvn {
namespace db {
namespace layout {

constexpr std::size_t POSBLK_SIZE = 128;
constexpr std::size_t POSBLK_REOPEN_KIND = 12;
constexpr std::size_t POSBLK_REOPEN_LEN = 13;
constexpr std::size_t POSBLK_REOPEN_DATA = 14;
constexpr std::size_t POSBLK_TABLE_PTR = 112;
constexpr std::size_t POSBLK_DDBA_PTR = 120;
constexpr std::size_t POSBLK_REOPEN_MAX = POSBLK_TABLE_PTR - POSBLK_REOPEN_DATA;  // 98

constexpr std::size_t CLIENT_ID_SIZE = 16;
constexpr std::size_t CLIENT_ID_LIBRARY_BYTES = 12;  // bytes 0..11 belong to the library

/// Signature of the data-buffer callback stored at POSBLK_DDBA_PTR: returns a
/// buffer of at least `size` bytes owned by `tb`, or NULL.
typedef void* (*DDBA_PTR)(void* tb, unsigned int size);

// Long values (operation 93).  The reply data is the 8-byte address of a
// header kept by the library until the next call of the same connection:
//   offset  0  uint32 total length of the values
//   offset  4  uint16 row count
//   offset  6  uint16 values per row
//   offset  8  uint16 current row (below the row count)
//   offset 10  uint64 address of the next value
// A value is a uint32 length, a uint16 row number, two reserved bytes and
// the bytes; the next value starts BLOB_VALUE_HEADER + length bytes after it.
constexpr std::size_t BLOB_HEADER_SIZE = 18;
constexpr std::size_t BLOB_VALUE_HEADER = 8;
constexpr std::size_t BLOB_REPLY_SIZE = 8;
constexpr std::size_t BLOB_HEADER_ROWS = 4;        // offsets of the header fields above
constexpr std::size_t BLOB_HEADER_FIELD_COUNT = 6;
constexpr std::size_t BLOB_HEADER_CUR_ROW = 8;
constexpr std::size_t BLOB_HEADER_NEXT_FIELD = 10;

// A long-value field (types 50, 51, 60, 61) of a record image occupies `len`
// bytes (9 to 12): the little-endian data length in its first len - 8 bytes,
// then the 8-byte address of the data (0 when there is none).  The address is
// only meaningful inside one process; it is written and read with memcpy.
constexpr std::size_t BLOB_FIELD_PTR_SIZE = 8;

}  // namespace layout
}  // namespace db
}  // namespace hvn
