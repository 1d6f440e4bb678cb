// Reads by bookmark (get position, get direct) and by percentage.
#include <vector>

#include "engine/core/engineImpl.h"
#include "engine/core/keyCodec.h"
#include "engine/core/navigation.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

// Answers from the handle's own state without reading the file. The bookmark is the row id in 32
// bits, the form opGetDirect takes back.
short Engine::Impl::opGetPosition(Request& r, Handle& h)
{
    if (!h.hasRecord || h.recordGone)
        return status::NO_CURRENT;
    const std::uint32_t bookmark = static_cast<std::uint32_t>(h.rowid);
    if (r.dataSize() < sizeof bookmark)
        return status::BUFFER_TOO_SMALL;
    r.reply(&bookmark, sizeof bookmark);
    return status::SUCCESS;
}

short Engine::Impl::opGetDirect(Request& r, Handle& h, unsigned bias)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    std::uint32_t bookmark;
    if (!r.dataU32(bookmark))
        return status::BUFFER_TOO_SMALL;
    const Key* k;
    if ((st = enter(c, a)) != status::SUCCESS || (st = requestKey(r, a, true, true, k)) != status::SUCCESS)
        return st;
    // Zero is never looked up: it stands for no bookmark, as it does in the multi-key seek.
    if (!bookmark)
        return status::INVALID_BOOKMARK;
    return deliverById(r, h, k, bookmark, bias, status::INVALID_BOOKMARK);
}

// Makes the record with this id current, for bookmarks and percentages alike. `missing` is the
// status the caller wants for an absent record, since only the caller knows whether that is a bad
// bookmark or the end of the file.
short Engine::Impl::deliverById(Request& r, Handle& h, const Key* k, std::int64_t id, unsigned bias, short missing)
{
    std::string data, dup;
    short st = readRecord(h, id, data, dup);
    if (st != status::SUCCESS)
        return st == status::NOT_FOUND ? missing : st;
    if ((st = lockFor(h, id, bias)) != status::SUCCESS)
        return st;
    // Dropped only after the read and the lock succeeded, so a failure leaves the handle's
    // position and its running cursor as they were.
    h.dropCursor();
    std::string entry;
    // A record its key leaves out is still delivered with its key image, but without an entry; a
    // get-next in that key then finds no current position.
    const bool logical = k && recordEntry(*k, data, dup, entry);
    return deliver(r, h, k ? k->number : -1, id, data, logical ? &entry : nullptr, k != nullptr);
}

// Works both ways: with `find` it turns a position into hundredths of a percent, otherwise it
// turns such a value into a record. Without a key the order is that of the record ids.
short Engine::Impl::opPercentage(Request& r, Handle& h, bool find, unsigned bias)
{
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    std::uint32_t value;
    if (!r.dataU32(value))
        return status::BUFFER_TOO_SMALL;
    const Key* k;
    if ((st = enter(c, a)) != status::SUCCESS || (st = requestKey(r, a, true, !find, k)) != status::SUCCESS)
        return st;
    const std::string table = k ? indexTable(a.schema, k->number) : a.schema + ".rec";
    const std::string column = k ? "e" : "id";
    // Percentages are rare: their statements are prepared per request.
    auto scalar = [&](const std::string& sql, const std::string* blob, std::int64_t arg, bool bind,
                      std::int64_t& out) -> short {
        // The statement lives for one call, so nothing stays open on the table. A blob takes
        // precedence over the integer argument.
        Stmt s;
        if (s.prepare(c.db, sql) != SQLITE_OK)
            return status::IO_ERROR;
        if (blob)
            s.bindBlob(1, *blob);
        else if (bind)
            s.bindInt(1, arg);
        int rc = s.step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? status::NOT_FOUND : statusFromSqlite(rc);
        out = s.intAt(0);
        return status::SUCCESS;
    };
    std::int64_t total = 0;
    if ((st = scalar("SELECT count(*) FROM " + table, nullptr, 0, false, total)) !=
        status::SUCCESS)
        return st;
    if (find) {
        std::int64_t rank = 0;
        if (k) {
            std::string entry;
            // The percentage comes from the handle's current record in this key.
            if ((st = currentEntry(h, *k, entry)) != status::SUCCESS)
                return st;
            st = scalar("SELECT count(*) FROM " + table + " WHERE e<?1", &entry, 0, true, rank);
        } else {
            if (!value)
                return status::INVALID_BOOKMARK;
            // Counts the ids below the bookmark, so the record itself need not exist.
            st = scalar("SELECT count(*) FROM " + table + " WHERE id<?1", nullptr, value, true, rank);
        }
        if (st != status::SUCCESS)
            return st;
        // The first record gives 0 and the last 10000: rank 2 of 5 records is 2 * 10000 / 4 =
        // 5000. One record or none gives 0, which also avoids dividing by zero.
        const std::uint32_t pct =
            total <= 1 ? 0 : static_cast<std::uint32_t>(rank * 10000 / (total - 1));
        r.reply(&pct, sizeof pct);
        return status::SUCCESS;
    }
    if (total == 0)
        return status::END_OF_FILE;
    // Without this cap the offset could pass the last record.
    if (value > 10000)
        value = 10000;
    // Adding 5000 rounds to the nearest record: 5000 among 4 records is (15000 + 5000) / 10000 =
    // 2, the third one. The value 10000 gives exactly total - 1.
    const std::int64_t index = (static_cast<std::int64_t>(value) * (total - 1) + 5000) / 10000;
    std::int64_t id = 0;
    if ((st = scalar("SELECT id FROM " + table + " ORDER BY " + column + " LIMIT 1 OFFSET ?1", nullptr, index,
                     true, id)) != status::SUCCESS)
        return st == status::NOT_FOUND ? status::END_OF_FILE : st;
    return deliverById(r, h, k, id, bias, status::END_OF_FILE);
}

}  // namespace engine
}  // namespace hvn
