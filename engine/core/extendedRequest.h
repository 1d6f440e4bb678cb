#pragma once
// The request of an extended read (get or step next / previous extended, the
// server's find forward / backward and prepared filters): a header, filter
// terms, the maximum rows and the returned fields.  Two header forms arrive:
// the local engine's (16-bit total length, then "UC" to start with the
// current record or "EG" to start after it) and the call library's (a 32-bit
// word: bits 0-27 the length, 28 start with the current record, 29 rows
// without bookmarks, 30 a prepared handle, 31 a multi-key seek).
//
// A request is decoded whole into its own copy before any reply is written,
// since the reply overwrites the buffer the request came in.  The terms are
// decided with the compare and judge functions the client uses (fieldComp.h),
// bound once per term, on the record bytes in place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/protocol/qorp/fieldComp.h"
#include "engine/core/fileSpec.h"

namespace hvn {
namespace engine {


/// A key a server connection sent (a seek key, the key buffer of a find)
/// as a key image: a typed table sends each segment of a table from a
/// definition as [null indicator] [2-byte length when variable] data;
/// other tables send the image itself.  Returns the number of whole
/// segments `p` holds (0: none).
std::size_t clientKeyImage(const FileSpec& spec, const Key& k, const unsigned char* p, std::size_t n,
                           std::string& image);
/// The entry prefix of the first `segments` segments of a key image.
std::string encodePrefix(const Key& k, const std::string& image, std::size_t segments);

namespace extended {

constexpr std::uint32_t LENGTH_MASK = layout::EXTENDED_LENGTH_MASK;
constexpr std::uint32_t WITH_CURRENT = layout::EXTENDED_WITH_CURRENT;
constexpr std::uint32_t NO_BOOKMARKS = layout::EXTENDED_NO_BOOKMARKS;
constexpr std::uint32_t PREPARED = layout::EXTENDED_PREPARED;
constexpr std::uint32_t MULTI_KEY = layout::EXTENDED_MULTI_KEY;
constexpr std::size_t MAX_REQUEST = layout::EXTENDED_MAX_SIZE;
/// Bytes of the bookmark slot of a row (the engine's bookmarks are 4 bytes).
constexpr std::size_t BOOKMARK_SLOT = 4;
/// Records examined without a match before a request with reject count 0
/// stops with 60.
constexpr std::uint32_t OWN_REJECT_BUDGET = 10000;

enum : unsigned char {
    OP_MASK = 0x0F, WHOLE_VALUE = 0x10, WITH_FIELD = 0x40, CASE_INSENSITIVE = 0x80,
};
enum : unsigned char { EQUAL = 1, GREATER, LESS, NOT_EQUAL, GREATER_EQ, LESS_EQ, BIT_AND = 8, NOT_BIT_AND,
                       IS_NULL, IS_NOT_NULL };
enum : unsigned char { LINK_END = 0, LINK_AND = 1, LINK_OR = 2, LINK_PLACEHOLDER = 0x20 };

constexpr short REJECT_LIMIT = 60;
constexpr short WORKSPACE_TOO_SMALL = 61;
constexpr short INVALID_DESCRIPTOR = 62;
constexpr short REACHED_LIMIT = 64;
constexpr short INVALID_FIELD_OFFSET = 65;
constexpr short UNKNOWN_PREPARED = 3021;

struct Term {
    std::uint8_t type = 0;
    std::uint16_t len = 0;
    std::uint16_t pos = 0;
    std::uint8_t logType = 0;
    std::uint8_t link = 0;
    bool placeholder = false;
    std::uint16_t otherPos = 0;   // with WITH_FIELD
    std::uint32_t value = 0;      // offset of the value in ReadRequest::bytes
    // bound by bindTerms
    db::protocol::qorp::compareFunc compare = nullptr;
    db::protocol::qorp::judgeFunc judge = nullptr;
    std::int16_t nullBit = -1;          // the term's own field, when nullable
    std::vector<std::int16_t> alsoNull; // other nullable fields the term covers
    // Variable-length values: the prefix size and the largest length the
    // record's field (and the compared field) has room for.
    std::uint8_t prefix = 0;
    std::uint32_t room = 0;
    std::uint32_t otherRoom = 0;
};

struct Field {
    std::uint16_t len = 0;
    std::uint16_t pos = 0;
};

/// A key of a multi-key seek: its bytes in ReadRequest::bytes.
struct SeekKey {
    std::uint32_t at = 0;
    std::uint16_t len = 0;
    bool nullPart = false;
};

struct ReadRequest {
    bool localForm = false;
    bool withCurrent = false;
    bool noBookmarks = false;
    bool prepared = false;         // bytes 4-5 hold a prepared handle
    bool multiKey = false;
    std::uint16_t rejects = 0;     // or the prepared handle
    std::vector<Term> terms;
    std::vector<SeekKey> keys;     // a multi-key seek
    bool hasTail = true;           // maximum rows and fields were sent
    std::uint16_t maxRows = 0;
    std::vector<Field> fields;
    std::string bytes;             // the request as it came

    bool countOnly() const { return hasTail && fields.empty(); }
    const char* valueOf(const Term& t) const { return bytes.data() + t.value; }
};

/// Where a scan starts: the statements of extended reads and seeks.
enum ScanBound : int { FROM, AFTER, UPTO, BEFORE, FIRST, LAST };

/// The reply of an extended read: a row count, then rows (16-bit length,
/// the bookmark slot, the data), never longer than the room offered.
class ReplyRows {
public:
    ReplyRows(std::size_t room, std::size_t slot) : m_room(room), m_slot(slot), m_out(2, '\0') {}
    /// Whether `rows` more rows of `bytes` data bytes in all still fit.
    bool fits(std::size_t rows, std::size_t bytes) const
    {
        return m_out.size() + rows * (2 + m_slot) + bytes <= m_room;
    }
    /// Appends a row (the caller checked that it fits).
    void add(std::uint32_t slotValue, const std::string& data);
    /// Drops the rows from `count` on.
    void truncate(std::size_t count, std::size_t size);
    std::size_t rows() const { return m_rows; }
    std::size_t size() const { return m_out.size(); }
    /// The reply with its row count.
    const std::string& finish();

private:
    std::size_t m_room, m_slot;
    std::string m_out;
    std::size_t m_rows = 0;
};

/// Decodes the first `n` bytes of a data buffer: 0, or 22 when the lengths
/// and counts do not add up (nothing past the request's own length is read).
/// `localForm` selects the local engine's header.  In a request that
/// `preparing` a filter, bit 30 gives the direction and no handle is sent.
short decode(const unsigned char* p, std::size_t n, bool localForm, ReadRequest& out, bool preparing = false);

/// Checks the request against the table and binds the terms: 65 for a term
/// or field beyond the record, 62 for an operator or type without a rule.
short bindTerms(ReadRequest& req, const FileSpec& spec);

/// Whether a record image (at least the record length) passes the terms.
/// `nullBytes` bytes of null bitmap lead the record; positions follow it.
bool matches(const ReadRequest& req, const unsigned char* record, std::size_t nullBytes);

/// The image of a row's data: the whole record, or the selected fields.
/// `stored` is the record as stored, `image` the same padded to the record
/// length.
void rowData(const ReadRequest& req, const FileSpec& spec, const unsigned char* image, std::size_t storedSize,
             std::string& out);

}  // namespace extended
}  // namespace engine
}  // namespace hvn
