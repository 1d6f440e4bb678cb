#include "engine/callib/forward.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "db/protocol/qorp/sharedLayout.h"
#include "engine/wire/netStatus.h"

namespace hvn {
namespace engine {
namespace callib {

using namespace hvn::db::layout;

namespace {

const short STATUS_BUFFER_TOO_SMALL = 22;
enum : unsigned {
    OP_OPEN = 0, OP_CLOSE = 1, OP_INSERT = 2, OP_UPDATE = 3, OP_BEGIN = 19, OP_END = 20, OP_ABORT = 21,
    OP_INSERT_EXTENDED = 40, OP_UPDATE_BY_KEY = 70, OP_RELEASE_LONG_VALUES = 92, OP_GET_LONG_VALUES = 93,
    OP_REOPEN = 97,
};

bool writesRecord(unsigned base) { return base == OP_INSERT || base == OP_UPDATE || base == OP_UPDATE_BY_KEY; }

/// Reads that place the handle on one record and return it.
bool readsRecord(unsigned base)
{
    return (base >= 5 && base <= 13) || base == 23 || base == 24 || (base >= 33 && base <= 35) || base == 44;
}

std::uint32_t little32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

/// Answers operation 93 with the address of the connection's block.
short answerLongValues(Connection& c, void* data, unsigned int* datalen, std::uint32_t capacity)
{
    if (!datalen || !data || capacity < BLOB_REPLY_SIZE) {
        c.longValues().clear();
        return STATUS_BUFFER_TOO_SMALL;
    }
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(c.longValues().data());
    std::memcpy(data, &address, sizeof address);
    *datalen = BLOB_REPLY_SIZE;
    return 0;
}

/// The request of a reopen with the owner name the open sent behind the
/// saved position; false when the request keeps its form.
bool reopenRequest(const wire::Call& call, const std::string* owner, std::vector<unsigned char>& out)
{
    if (!owner || owner->empty() || call.dataSent < 2 || std::size_t(2) + call.data[1] > call.dataSent)
        return false;
    out.assign(call.data, call.data + 2 + call.data[1]);
    out.insert(out.end(), owner->begin(), owner->end());
    out.push_back(0);
    return true;
}

/// The table's data-buffer callback when the position block names one.
struct Grower {
    void* table = nullptr;
    DDBA_PTR ddba = nullptr;

    explicit Grower(const unsigned char* posblk)
    {
        if (!posblk)
            return;
        std::memcpy(&table, posblk + POSBLK_TABLE_PTR, sizeof table);
        std::memcpy(&ddba, posblk + POSBLK_DDBA_PTR, sizeof ddba);
        if (!table)
            ddba = nullptr;
    }
};

}  // namespace

bool sendsData(unsigned short op, char keynum)
{
    if (op % 100 == 15 && keynum == -1)
        return true;  // the definition whose CREATE text is asked for
    switch (op % 100) {
    case 1: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 15: case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 26:
    case 28: case 33: case 34: case 35: case 88: case 89: case 92: case 93: case 94:
        return false;
    default:
        return true;
    }
}

short forwardCall(Connection& c, unsigned short op, void* posblk, void* data, unsigned int* datalen,
                  void* keybuf, unsigned short keylen, char keynum, unsigned char* clientId)
{
    unsigned char* pb = static_cast<unsigned char*>(posblk);
    const Grower grower(pb);
    const std::uint32_t capacity = (datalen && data) ? *datalen : 0;

    wire::Call call;
    call.op = op;
    call.keynum = static_cast<signed char>(keynum);
    call.clientId = clientId;
    if (pb) {
        call.flags |= QORP_CALL_POSBLK;
        call.posblk = pb;
    }
    if (grower.ddba)
        call.flags |= QORP_CALL_DATA_GROWS;
    if (datalen)
        call.flags |= QORP_CALL_DATALEN;
    // A reply buffer larger than a frame can carry is offered only in part.
    call.dataLength = capacity > QORP_MAX_DATA ? static_cast<std::uint32_t>(QORP_MAX_DATA) : capacity;
    if (capacity && isExtendedRead(op % 100)) {
        // Only the request goes out; the whole buffer is the reply's room.
        std::uint32_t word = 0;
        if (capacity < sizeof word)
            return STATUS_BUFFER_TOO_SMALL;
        std::memcpy(&word, data, sizeof word);
        const std::uint32_t length = word & EXTENDED_LENGTH_MASK;
        if (length < sizeof word || length > capacity || length > EXTENDED_MAX_SIZE)
            return STATUS_BUFFER_TOO_SMALL;
        call.data = static_cast<const unsigned char*>(data);
        call.dataSent = length;
    } else if (capacity && sendsData(op, keynum)) {
        if (capacity > QORP_MAX_DATA)
            return wire::netStatus::ERROR_QV_NET_TOO_BIGDATA;
        call.data = static_cast<const unsigned char*>(data);
        call.dataSent = capacity;
    }
    if (keybuf) {
        call.key = static_cast<const unsigned char*>(keybuf);
        call.keyLength = keylen;
        call.keySent = keylen;
    }

    std::lock_guard<std::mutex> g(c.lock());
    const unsigned base = op % 100;
    // The values a read brought answer its 93; any other call releases them.
    if (base == OP_GET_LONG_VALUES && c.takeLongValues(pb))
        return answerLongValues(c, data, datalen, capacity);
    c.longValues().clear();
    c.longValues().shrink_to_fit();
    if (base == OP_RELEASE_LONG_VALUES)
        return 0;  // values travel with their write: the server queues none
    // A write on a table with long values carries the values its record's
    // addresses point at; a read asks for them behind the record.
    const bool withLayout = writesRecord(base) || base == OP_INSERT_EXTENDED || readsRecord(base);
    const LongLayout* layout = withLayout ? c.longLayout(pb) : nullptr;
    std::vector<unsigned char> rewritten;
    if (layout && call.dataSent && !readsRecord(base)) {
        const bool ok = base == OP_INSERT_EXTENDED
                            ? gatherBulkLongValues(*layout, call.data, call.dataSent, rewritten)
                            : gatherLongValues(*layout, call.data, call.dataSent, rewritten);
        if (!ok)
            return STATUS_BUFFER_TOO_SMALL;
        call.data = rewritten.data();
        call.dataSent = call.dataLength = static_cast<std::uint32_t>(rewritten.size());
    }
    if (layout && readsRecord(base))
        call.flags |= QORP_CALL_LONG_VALUES;
    if (base == OP_REOPEN && reopenRequest(call, c.ownerOf(pb), rewritten)) {
        call.data = rewritten.data();
        call.dataSent = call.dataLength = static_cast<std::uint32_t>(rewritten.size());
    }
    // What an open sends is what its reopen will send again.
    std::string owner;
    if (base == OP_OPEN && call.dataSent)
        owner.assign(reinterpret_cast<const char*>(call.data),
                     strnlen(reinterpret_cast<const char*>(call.data), call.dataSent));
    if ((base == OP_BEGIN || base == OP_END || base == OP_ABORT) && c.takeLostTransaction(clientId)) {
        // The transaction went with a broken link: its end cannot commit
        // it (never replayed), its abort has nothing left to do.
        if (base == OP_END)
            return wire::netStatus::ERROR_QV_NET_REMOTE_DISCONNECT;
        if (base == OP_ABORT)
            return 0;
    }
    wire::Reply r;
    if (short st = c.roundTrip(call, r))
        return st;
    if (r.keySent > call.keyLength)
        return wire::netStatus::NET_BAD_SRB_FORMAT;
    if (base == OP_BEGIN && r.status == 0)
        c.noteTransaction(clientId, true);
    else if (base == OP_END || base == OP_ABORT)
        c.noteTransaction(clientId, false);

    short status = r.status;
    const unsigned char* named = (r.flags & QORP_REPLY_POSBLK) ? r.posblk : pb;
    if (base == OP_OPEN && status == 0 && pb) {
        LongLayout learnt;
        const bool hasReply = (r.flags & QORP_REPLY_DATALEN) && r.dataLength > QORP_OPEN_REPLY;
        if (hasReply) {
            std::size_t callerBytes = 0;
            if (!splitOpenReply(r.data, r.dataLength, callerBytes, learnt))
                return wire::netStatus::NET_BAD_SRB_FORMAT;
            // The caller's room may be the bookmark length alone.
            r.dataLength = static_cast<std::uint32_t>(callerBytes < capacity ? callerBytes : capacity);
        }
        c.setOpened(named, hasReply && !learnt.fields.empty() ? &learnt : nullptr, owner);
    } else if (base == OP_CLOSE && status == 0 && pb) {
        c.setClosed(pb);
    } else if (base == OP_REOPEN && status == 0 && pb) {
        c.setReopened(pb, named);
    }
    if (r.flags & QORP_REPLY_LONG_VALUES) {
        // The record, then its values: kept for the 93 that follows.
        if (!(call.flags & QORP_CALL_LONG_VALUES) || !(r.flags & QORP_REPLY_DATALEN) ||
            r.dataLength < QORP_LONG_RECORD_LEN)
            return wire::netStatus::NET_BAD_SRB_FORMAT;
        const std::uint32_t n = little32(r.data);
        const std::uint32_t rest = r.dataLength - static_cast<std::uint32_t>(QORP_LONG_RECORD_LEN);
        if (n > rest || !placeLongValues(r.data + QORP_LONG_RECORD_LEN + n, rest - n, c.longValues()))
            return wire::netStatus::NET_BAD_SRB_FORMAT;
        if (status == 0)
            c.keepLongValues(pb);
        r.data += QORP_LONG_RECORD_LEN;
        r.dataLength = n;
    }
    if (base == OP_GET_LONG_VALUES && status == 0 && (r.flags & QORP_REPLY_DATALEN)) {
        // The values stay here; the caller gets the address of the header.
        if (!placeLongValues(r.data, r.dataLength, c.longValues()))
            return wire::netStatus::NET_BAD_SRB_FORMAT;
        if (short st = answerLongValues(c, data, datalen, capacity))
            return st;
        r.flags = static_cast<std::uint8_t>(r.flags & ~QORP_REPLY_DATALEN);
    }
    std::vector<unsigned char> addresses;
    if (layout && writesRecord(base) && (r.flags & QORP_REPLY_DATALEN) && r.dataLength >= layout->recordLength &&
        data) {
        // The record comes back with its addresses 0: the caller's stay.
        addresses.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + layout->recordLength);
    }
    if ((r.flags & QORP_REPLY_DATALEN) && datalen) {
        void* target = data;
        if (r.dataLength > capacity)
            target = grower.ddba ? grower.ddba(grower.table, r.dataLength) : nullptr;
        if (target || r.dataLength == 0) {
            if (r.dataLength)
                std::memcpy(target, r.data, r.dataLength);
            *datalen = r.dataLength;
        } else {
            status = STATUS_BUFFER_TOO_SMALL;
        }
    }
    if (!addresses.empty() && status == 0) {
        unsigned char* record = static_cast<unsigned char*>(data);
        for (const LongLayout::Field& f : layout->fields)
            std::memcpy(record + f.offset + f.lengthBytes, addresses.data() + f.offset + f.lengthBytes,
                        BLOB_FIELD_PTR_SIZE);
    }
    if ((r.flags & QORP_REPLY_POSBLK) && pb)
        std::memcpy(pb, r.posblk, QORP_POSBLK_WIRE);
    if (r.keySent)
        std::memcpy(keybuf, r.key, r.keySent);
    // Bytes 0 to 3 are the library's own binding and never come from a reply.
    std::memcpy(clientId + 4, r.clientId + 4, CLIENT_ID_LIBRARY_BYTES - 4);
    return status;
}

}  // namespace callib
}  // namespace engine
}  // namespace hvn
