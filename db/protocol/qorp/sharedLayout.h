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

// On the wire the reply of operation 93 is the header's first
// BLOB_WIRE_HEADER bytes (up to the current row) and then the values; the
// call library places both in memory of its own (one block per connection,
// released by the connection's next call), sets the address of the next
// value to the first one and answers the header's address.
constexpr std::size_t BLOB_WIRE_HEADER = 10;

// A long-value field (types 50, 51, 60, 61) of a record image occupies `len`
// bytes (9 to 12): the little-endian data length in its first len - 8 bytes,
// then the 8-byte address of the data (0 when there is none).  The address is
// only meaningful inside one process; it is written and read with memcpy.
constexpr std::size_t BLOB_FIELD_PTR_SIZE = 8;

/// The reply of a snapshot begin that asks for the replication position
/// (binlogPos): the 64-bit position, the position kind, the log file name
/// and a short GTID text.
constexpr std::size_t BINLOG_POS_SIZE = 192;
constexpr std::size_t BINLOG_POS_TYPE = 8;
constexpr std::size_t BINLOG_POS_FILENAME = 9;
constexpr std::size_t BINLOG_POS_FILENAME_SIZE = 119;
constexpr std::size_t BINLOG_POS_GTID = 128;
static_assert(BINLOG_POS_FILENAME + BINLOG_POS_FILENAME_SIZE == BINLOG_POS_GTID &&
                  BINLOG_POS_GTID + 64 == BINLOG_POS_SIZE,
              "binlogPos wire layout");

// File spec of a create request (operation 14; the statistics
// reply of operation 15 has the same form): a 16-byte header, then one
// 16-byte block per key segment, keys in order and the segments of a key in
// order.  The schema store writes it for a table definition; the engine
// reads it.
#pragma pack(push, 1)
struct fileSpecHeader
{
    std::uint16_t recLen;      //  0 record length (the fixed part when variable)
    std::uint16_t pageSize;    //  2
    std::uint16_t indexCount;  //  4 number of keys
    std::uint32_t recCount;    //  6 0 in a request; the record count in statistics
    std::uint16_t fileFlags;   // 10 engine file flags
    std::uint16_t reserved;    // 12
    std::uint16_t preAlloc;    // 14 pages to preallocate
};
struct keySpec
{
    std::uint16_t keyPos;       //  0 1-based position of the segment in the record
    std::uint16_t keyLen;       //  2
    std::uint16_t keyFlags;     //  4 Btrieve key flags
    std::uint32_t keyCount;     //  6 0 in a request; unique values in statistics
    std::uint8_t extendedType;  // 10 field type code of the segment
    std::uint8_t nullValue;     // 11
    std::uint16_t reserved;     // 12
    std::uint8_t keyNo;         // 14 key number, with file flag 0x0400
    std::uint8_t acsNo;         // 15 alternate collating sequence
};
#pragma pack(pop)
static_assert(sizeof(fileSpecHeader) == 16, "file spec header is 16 bytes");
static_assert(sizeof(keySpec) == 16, "key segment spec is 16 bytes");

}  // namespace layout

namespace protocol {
namespace qorp {

/// A file spec in a caller's buffer: the header, then the key
/// segment blocks in the same buffer.
struct fileSpec : layout::fileSpecHeader
{
    layout::keySpec* keySpecs() { return reinterpret_cast<layout::keySpec*>(this + 1); }
};
static_assert(sizeof(fileSpec) == sizeof(layout::fileSpecHeader), "fileSpec adds no data");

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn

// ---------------------------------------------------------------------------
// The call library's wire protocol (`qorp://` servers).
//
// The call library holds one TCP connection per client connection (the
// connection number in bytes 0 to 3 of the client identifier).  Every frame
// is an 8-byte header and a body; all fields are little-endian and fixed
// width, and every length is checked by both sides before it is used.
//
// Frame header:
//   offset 0  uint32 body length (at most QORP_MAX_BODY)
//   offset 4  uint16 frame kind (QORP_FRAME_*)
//   offset 6  uint16 protocol version (QORP_VERSION)
//
// Hello (library -> server, first frame of a connection):
//   offset 0  uint32 QORP_MAGIC
//   offset 4  uint16 user name length U (at most QORP_MAX_NAME)
//   offset 6  uint16 password length P (at most QORP_MAX_NAME)
//   offset 8  U bytes user name, then P bytes password (no zeros)
// Hello reply:
//   offset 0  int16  status (0, or -22 when the user and password are refused)
//   offset 2  uint16 server isolation level (client identifier bytes 4-5)
//   offset 4  uint16 lock-wait timeout in seconds (client identifier bytes 6-7)
//   offset 6  uint16 reserved (0)
//   offset 8  uint32 server-side connection id
//
// Call (one BTRCALLID):
//   offset   0  uint16 operation
//   offset   2  uint8  flags (QORP_CALL_*)
//   offset   3  int8   key number
//   offset   4  uint32 data length in (buffer size or request length)
//   offset   8  uint32 data bytes sent D (at most the data length in)
//   offset  12  uint16 key length (key buffer size)
//   offset  14  uint16 key bytes sent K (at most the key length)
//   offset  16  16 bytes client identifier
//   offset  32  112 bytes position block bytes 0..111 (zero when absent)
//   offset 144  D data bytes, then K key bytes; the body ends there.
// Call reply:
//   offset   0  int16  status
//   offset   2  uint8  flags (QORP_REPLY_*)
//   offset   3  uint8  reserved (0)
//   offset   4  uint32 data length out R (data bytes that follow)
//   offset   8  uint16 key bytes K' (at most the request's key length)
//   offset  10  uint16 reserved (0)
//   offset  12  12 bytes client identifier bytes 0..11
//   offset  24  112 bytes position block bytes 0..111
//   offset 136  R data bytes, then K' key bytes; the body ends there.
// R may exceed the request's data length only when the request had
// QORP_CALL_DATA_GROWS; the library then asks the table's data-buffer
// callback (position block bytes 112..127) for a buffer of R bytes.
//
// Position block bytes 112..127 never travel.  A server writes its reopen
// data (bytes 12..13+L) as QORP_REOPEN_*.
// ---------------------------------------------------------------------------

/// The resolver callback registered through RegisterHaNameResolver: host and
/// port texts of the URI, a QORP_RESOLVER_BUF-byte output area and the flag
/// word (QORP_RESOLVE_*); returns the host text to connect to, optionally
/// followed by ":" and a port.
extern "C" {
typedef const char* (*HANAME_RESOLVER_PTR)(const char* host, const char* port,
                                           char* buf, unsigned int& flags);
}

namespace hvn {
namespace db {
namespace layout {

constexpr unsigned short QORP_DEFAULT_PORT = 8610;
constexpr std::uint32_t QORP_MAGIC = 0x50524F51u;  // "QORP"
constexpr std::uint16_t QORP_VERSION = 1;

constexpr std::size_t QORP_HEADER_SIZE = 8;
constexpr std::size_t QORP_HELLO_SIZE = 8;
constexpr std::size_t QORP_HELLO_REPLY_SIZE = 12;
constexpr std::size_t QORP_CALL_SIZE = 144;
constexpr std::size_t QORP_REPLY_SIZE = 136;
constexpr std::size_t QORP_POSBLK_WIRE = POSBLK_TABLE_PTR;  // bytes 0..111 travel
constexpr std::size_t QORP_MAX_NAME = 255;
/// Largest data part of a request or a reply; a longer request is refused
/// with 3802 before anything is sent.
constexpr std::size_t QORP_MAX_DATA = 16u * 1024u * 1024u;
constexpr std::size_t QORP_MAX_BODY = QORP_CALL_SIZE + QORP_MAX_DATA + 65535u;

enum : std::uint16_t {
    QORP_FRAME_HELLO = 1,
    QORP_FRAME_HELLO_REPLY = 2,
    QORP_FRAME_CALL = 3,
    QORP_FRAME_CALL_REPLY = 4,
};

enum : std::uint8_t {
    QORP_CALL_POSBLK = 0x01,      // a position block was given
    QORP_CALL_DATALEN = 0x02,     // a data length was given
    QORP_CALL_DATA_GROWS = 0x04,  // the caller's data buffer can grow (DDBA)
    QORP_CALL_LONG_VALUES = 0x08, // a read of a table with long values: send them too
};

enum : std::uint8_t {
    QORP_REPLY_POSBLK = 0x01,     // the position block bytes are to be stored
    QORP_REPLY_DATALEN = 0x02,    // the data length is to be stored
    QORP_REPLY_LONG_VALUES = 0x04,  // the data carries the record's long values
};

/// The data of a reply with QORP_REPLY_LONG_VALUES (a successful read asked
/// with QORP_CALL_LONG_VALUES): uint32 record length N, the N record bytes,
/// then the reply body of operation 93 for that record.  The call library
/// gives the caller the record and answers the next operation 93 on the
/// same position block from the values, without a round trip; operation 92
/// never travels (the values of a write travel with it).
constexpr std::size_t QORP_LONG_RECORD_LEN = 4;

/// Reopen data a server keeps in the position block (byte 13 = L): byte 14
/// the key number of the last positioning read (-1 for a physical step),
/// bytes 15..13+L its bookmark.  Byte 12 is QORP_REOPEN_POSITION when a
/// position is saved (the reopen is then operation 297), else 0.
/// The request of a reopen (97, 297): the table's key number, L, the L
/// bytes, then the owner name the open sent (zero-terminated; none when the
/// request ends there).
constexpr std::uint8_t QORP_REOPEN_POSITION = 1;

/// The reply of an open (operation 0), when the caller's data length is at
/// least QORP_OPEN_REPLY:
///   offset 0      uint16 bookmark length
///   offset 2      uint16 n, then n bytes: the default record image
///   offset 4+n    uint16 m, then m bytes: the table definition image
///   offset 6+n+m  uint16 L, then L bytes: the long-value layout
/// The image and the definition are sent when the open mode asks for them
/// (its bits 64 and 32) and each fits the caller's data length with what
/// comes before it, else its length is 0; the caller gets the reply cut to
/// its data length.  The long-value layout (L is 0 for a table without long values) is
///   uint16 record length R, uint16 field count N, N times
///   (uint16 offset of the field in the record, uint8 length bytes L)
/// A write (operations 2, 3, 70 and their biases) then carries the record
/// (R bytes, the L length bytes of each field and its 8-byte address) and
/// behind it the values the addresses point at, in field order; a read
/// returns R bytes, addresses 0.  The library keeps the layout for the
/// position block and gives the caller the reply up to the layout's length.
constexpr std::size_t QORP_OPEN_REPLY = 2;
constexpr std::size_t QORP_OPEN_IMAGE_LEN = 2;
constexpr std::size_t QORP_OPEN_PARTS_MIN = 6;  // the three lengths with n = m = 0
constexpr std::size_t QORP_OPEN_LONG_HEAD = 4;
constexpr std::size_t QORP_OPEN_LONG_FIELD = 3;

/// Resolver flags: the library sets FRESH to ask for a new resolution.
enum : unsigned int {
    QORP_RESOLVE_DONE = 1,
    QORP_RESOLVE_MASTER = 2,
    QORP_RESOLVE_SLAVE = 4,
    QORP_RESOLVE_FRESH = 8,
};
constexpr std::size_t QORP_RESOLVER_BUF = 260;

/// Extended reads on the call library (36 to 39 get / step next and
/// previous extended, 72 / 73 find forward / backward, 74 prepare a filter,
/// 95 multi-key seek): the request's first 32-bit word holds its length in
/// bits 0 to 27 and the flags above; requests and replies stay within
/// EXTENDED_MAX_SIZE.
constexpr std::uint32_t EXTENDED_LENGTH_MASK = 0x0FFFFFFFu;
constexpr std::uint32_t EXTENDED_WITH_CURRENT = 1u << 28;
constexpr std::uint32_t EXTENDED_NO_BOOKMARKS = 1u << 29;
constexpr std::uint32_t EXTENDED_PREPARED = 1u << 30;
constexpr std::uint32_t EXTENDED_MULTI_KEY = 1u << 31;
constexpr std::size_t EXTENDED_MAX_SIZE = 0x600000;

inline bool isExtendedRead(unsigned base)
{
    return (base >= 36 && base <= 39) || base == 72 || base == 73 || base == 74 || base == 95;
}

/// Monitor records (operation 94, the command in the key number): 88 bytes
/// each, at most CONN_RECORD_MAX in a reply; the reply's key bytes 0-3 hold
/// the record size.  A server started with the older form answers the list
/// commands below 8 in 100-byte records.  Key numbers above 22 are refused
/// with 41; the server has no private commands of its own.
constexpr std::size_t CONN_RECORD_SIZE = 88;
constexpr std::size_t CONN_RECORD_OLD_SIZE = 100;
constexpr std::size_t CONN_RECORD_MAX = 727;
constexpr std::size_t CONN_RECORD_NAME = 20;
constexpr std::size_t CONN_RECORD_NAME_SIZE = 67;
constexpr std::size_t CONN_RECORD_STATUS = 87;
constexpr std::size_t CONN_OLD_NAME = 16;
constexpr std::size_t CONN_KEY_AREA = 16;
constexpr std::size_t CONN_KEY_DATABASE = 128;
constexpr std::size_t CONN_KEY_CHANNEL = 65;
constexpr int CONN_LAST_COMMAND = 22;
static_assert(CONN_RECORD_NAME + CONN_RECORD_NAME_SIZE == CONN_RECORD_STATUS, "connection record layout");
static_assert(CONN_RECORD_SIZE * CONN_RECORD_MAX == 63976, "connection record list size");

}  // namespace layout
}  // namespace db
}  // namespace hvn
