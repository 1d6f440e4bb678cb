// File-level operations: open, close, create, drop, rename, swap, owner
// names, statistics, and the requests without a file (directory, version).
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <linux/fs.h>

#include "engine/core/definition.h"
#include "engine/core/engineImpl.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

// Resolves links and relative parts, so that one file has one spelling when fileInUse looks it up.
// realpath fails for a file that does not exist yet, such as the target of a create or rename, and
// the path then comes back as given.
std::string canonicalPath(const std::string& path)
{
    char buf[PATH_MAX];
    if (!path.empty() && ::realpath(path.c_str(), buf))
        return buf;
    return path;
}

namespace {

constexpr std::size_t OWNER_MAX = 11;

// stat follows symbolic links, so a link to a regular file counts. A directory, or a stat that
// fails for whatever reason, gives false.
bool isFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct OpenMode {
    bool readOnly;
    bool exclusive;
};

// Returns false for a mode without a rule and then leaves `m` unset, so the caller must test the
// result before reading it.
bool decodeOpenMode(int mode, OpenMode& m)
{
    // Local sharing is an offset of -64 on the plain modes: -66 becomes -2 (read only) and -68
    // becomes -4 (exclusive), while -64 itself becomes 0.
    if (mode <= -64)
        mode += 64;  // local sharing
    switch (mode) {
    case 0: case -1: case -3: m = {false, false}; return true;   // normal, accelerated, verify
    case -2: m = {true, false}; return true;
    case -4: m = {false, true}; return true;
    case -6: m = {true, true}; return true;
    default: return false;
    }
}

// Opens and closes the file once so that SQLite rolls back a journal left by
// a crash before the file changes its name.
void settle(const std::string& path)
{
    sqlite3* db = nullptr;
    // Opening alone does not touch the file. The query makes SQLite read it, and that first read
    // is what triggers the rollback of a leftover journal.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        execSql(db, "SELECT count(*) FROM sqlite_master");
    // SQLite can hand out a connection even when the open fails, so the close is not tied to
    // success.
    sqlite3_close_v2(db);
}

}  // namespace

// Checks the request, attaches the file to the client, then checks the owner and the sharing mode,
// and registers a handle last. Once attach has succeeded, each refusal has to release the
// attachment before it returns.
short Engine::Impl::opOpen(Request& r)
{
    if (!r.posblk)
        return status::FILE_NOT_OPEN;
    OpenMode mode;
    if (!decodeOpenMode(r.keynum, mode))
        return status::NOT_SUPPORTED;
    const std::string given = r.keyText();
    if (given.empty() || !isFile(given))
        return status::FILE_NOT_FOUND;
    const std::string path = canonicalPath(given);
    short st;
    Client* c = &client(r.session, r.clientId);
    // Opening again through a block that names a live handle closes it first.
    if (Handle* old = handleOf(r, st))
        closeHandle(*old, &r);
    Attached* a = nullptr;
    st = attach(*c, path, mode.readOnly, a);
    if (st != status::SUCCESS)
        return st;
    bool readOnly = mode.readOnly;
    // At most the first 11 bytes of the data buffer are compared with the owner name. On a
    // mismatch, owner modes 1 and 3 still let the file open, but read only; other modes refuse it.
    if (a->meta.hasOwner && r.dataText().substr(0, OWNER_MAX) != a->meta.owner) {
        if (a->meta.ownerMode != 1 && a->meta.ownerMode != 3) {
            release(*c, a);
            return status::INVALID_OWNER;
        }
        readOnly = true;
    }
    if (!a->file->addOpen(mode.exclusive)) {
        release(*c, a);
        return status::FILE_LOCKED;
    }
    std::unique_ptr<Handle> h(new Handle);
    // Skips 0 and the ids of live handles, so a counter that has wrapped around cannot give two
    // open handles the same id.
    do {
        h->id = nextHandle++;
    } while (h->id == 0 || handles.count(h->id));
    // A xorshift step: the state must not be zero, since the shifts would then yield zero for
    // good.
    nonceState ^= nonceState << 13;
    nonceState ^= nonceState >> 17;
    nonceState ^= nonceState << 5;
    h->nonce = nonceState;
    h->session = r.session;
    h->client = c;
    h->att = a;
    h->readOnly = readOnly;
    h->exclusive = mode.exclusive;
    c->handles.insert(h->id);
    // Needs the handle while `h` still owns it, so it comes before the move into `handles`.
    bindHandle(r, *h);
    handles[h->id] = std::move(h);
    return status::SUCCESS;
}

short Engine::Impl::opClose(Request& r, Handle& h)
{
    closeHandle(h, &r);
    return status::SUCCESS;
}

// Expects a path from canonicalPath, since `files` is searched by exact text. Files of this engine
// are answered from that map; only for others does a temporary SharedFile look for users
// elsewhere.
bool Engine::Impl::fileInUse(const std::string& path)
{
    auto it = files.find(path);
    if (it != files.end())
        return true;  // open or attached by a client of this engine
    SharedFile probe(path);
    return !probe.unusedElsewhere();
}

// The key number selects the operation. Drop, rename and swap branch off before the data buffer is
// decoded, because they carry no file description.
short Engine::Impl::opCreate(Request& r)
{
    switch (r.keynum) {
    case createMode::DROP: return opDrop(r);
    case createMode::RENAME: return opRename(r, false);
    case createMode::SWAP: return opRename(r, true);
    case createMode::REPLACE: case createMode::NO_REPLACE:
    case createMode::DEFINITION: case createMode::DEFINITION_REPLACE: break;
    default: return status::NOT_SUPPORTED;  // databases and SQL: server only
    }
    const bool fromDefinition = r.keynum == createMode::DEFINITION || r.keynum == createMode::DEFINITION_REPLACE;
    const bool replace = r.keynum == createMode::REPLACE || r.keynum == createMode::DEFINITION_REPLACE;
    const std::string given = r.keyText();
    FileSpec spec;
    // The description is decoded before the disk is looked at, so a malformed one is refused with
    // an existing file left untouched.
    if (given.empty() || !(fromDefinition ? decodeDefinition(r.data, r.dataSize(), spec)
                                          : decodeFileSpec(r.data, r.dataSize(), spec)))
        return status::CANNOT_CREATE;
    const std::string path = canonicalPath(given);
    if (isFile(path)) {
        if (!replace)
            return status::FILE_EXISTS;
        if (fileInUse(path))
            return status::FILE_LOCKED;
    }
    return createTableFile(path, spec, replace);
}

short Engine::Impl::opDrop(Request& r)
{
    const std::string given = r.keyText();
    if (given.empty() || !isFile(given))
        return status::FILE_NOT_FOUND;
    const std::string path = canonicalPath(given);
    if (fileInUse(path))
        return status::FILE_LOCKED;
    // The file goes first, so a failed unlink keeps its journal. The journal must follow, as
    // SQLite could apply a leftover one to a new file of the same name; its result is ignored
    // because there is often none.
    if (::unlink(path.c_str()) != 0)
        return status::IO_ERROR;
    ::unlink((path + "-journal").c_str());
    return status::SUCCESS;
}

// The present name comes in the data buffer and the new name in the key buffer. A swap exchanges
// two existing files.
short Engine::Impl::opRename(Request& r, bool swap)
{
    const std::string from = r.dataText();
    const std::string to = r.keyText();
    if (from.empty() || to.empty() || !isFile(from))
        return status::FILE_NOT_FOUND;
    // rename() silently replaces an existing target, so a plain rename insists that the name is
    // free. That is also why only a swap has to check `b` for use below.
    if (swap ? !isFile(to) : isFile(to))
        return swap ? status::FILE_NOT_FOUND : status::FILE_EXISTS;
    const std::string a = canonicalPath(from);
    const std::string b = canonicalPath(to);
    if (fileInUse(a) || (swap && fileInUse(b)))
        return status::FILE_LOCKED;
    settle(a);
    if (swap)
        settle(b);
    // RENAME_EXCHANGE swaps both names in one step, with no moment at which either is missing. The
    // kernel and the file system must support it, otherwise the request ends with IO_ERROR.
    int rc = swap ? static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(),
                                               RENAME_EXCHANGE))
                  : ::rename(a.c_str(), b.c_str());
    return rc == 0 ? status::SUCCESS : status::IO_ERROR;
}

short Engine::Impl::opOwner(Request& r, Handle& h, bool set)
{
    short st;
    Attached& a = *h.att;
    const std::string name = r.keyText();
    const int mode = r.keynum;
    // A second owner is refused until the first is cleared. Longer names are refused because
    // opOpen compares only 11 bytes and could not match them. Clearing skips these checks.
    if (set && (a.meta.hasOwner || name.empty() || name.size() > OWNER_MAX || mode < 0 || mode > 3))
        return status::INVALID_OWNER;
    Client& c = *h.client;
    st = runWrite(c, a, [&]() { return writeOwner(c.db, a.schema, set, name, mode); });
    // The copy in memory changes only after the write succeeded, so later opens are judged by what
    // the file holds.
    if (st == status::SUCCESS) {
        a.meta.hasOwner = set;
        a.meta.owner = set ? name : std::string();
        a.meta.ownerMode = set ? mode : 0;
    }
    return st;
}

// Encodes the table's description, then writes the record count and the unique count of each key
// into the encoded bytes at their offsets.
short Engine::Impl::opStat(Request& r, Handle& h)
{
    if (r.keynum == -1)
        return status::NOT_SUPPORTED;  // the CREATE text of a server table
    short st;
    Client& c = *h.client;
    Attached& a = *h.att;
    if ((st = enter(c, a)) != status::SUCCESS)
        return st;
    std::string out = encodeFileSpec(a.meta.spec);
    auto count = [&](const std::string& sql, std::uint32_t& n) -> bool {
        Stmt s;
        if (s.prepare(c.db, sql) != SQLITE_OK || s.step() != SQLITE_ROW)
            return false;
        n = static_cast<std::uint32_t>(s.intAt(0));
        return true;
    };
    std::uint32_t records = 0;
    if (!count("SELECT count(*) FROM " + a.schema + ".rec", records))
        return status::IO_ERROR;
    std::memcpy(&out[offsetof(layout::fileSpecHeader, recCount)], &records, 4);
    std::size_t offset = sizeof(layout::fileSpecHeader);
    // Relies on encodeFileSpec writing the keys in this same order, since the offset is advanced
    // by hand.
    for (const Key& k : a.meta.spec.keys) {
        std::uint32_t unique = 0;
        const std::string table = indexTable(a.schema, k.number);
        // With duplicates allowed, the last 8 bytes of an entry are cut off before counting, so
        // three entries that differ only there count as one value. Without duplicates, the entries
        // are simply counted.
        const std::string sql = k.duplicates()
            ? "SELECT count(DISTINCT substr(e,1,length(e)-8)) FROM " + table
            : "SELECT count(*) FROM " + table;
        if (!count(sql, unique))
            return status::IO_ERROR;
        // The count goes into the key's first segment block. The offset then passes all its
        // blocks, so a key of three segments moves it by three.
        std::memcpy(&out[offset + offsetof(layout::keySpec, keyCount)], &unique, 4);
        offset += sizeof(layout::keySpec) * k.segments.size();
    }
    return r.reply(out.data(), out.size()) ? status::SUCCESS : status::BUFFER_TOO_SMALL;
}

short Engine::Impl::opDirectory(Request& r)
{
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf))
        return status::IO_ERROR;
    // The length includes the terminating zero.
    return r.replyKey(buf, std::strlen(buf) + 1) ? status::SUCCESS : status::BUFFER_TOO_SMALL;
}

short Engine::Impl::opVersion(Request& r)
{
    // The requester and the engine, both of major version 9: clients take
    // that as the sign that long file names are understood.
#pragma pack(push, 1)
    struct Version {
        std::uint16_t major;
        std::uint16_t minor;
        char type;
    };
#pragma pack(pop)
    // Packing keeps an entry at 5 bytes and the reply at 10; with normal alignment each entry
    // would take 6.
    static_assert(sizeof(Version) == 5, "version entry");
    const Version v[2] = {{9, 5, 'N'}, {9, 5, 'W'}};
    return r.reply(v, sizeof v) ? status::SUCCESS : status::BUFFER_TOO_SMALL;
}

}  // namespace engine
}  // namespace hvn
