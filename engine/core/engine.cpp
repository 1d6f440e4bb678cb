// The engine object: sessions, position blocks and the dispatch of requests.
#include "engine/core/engine.h"

#include <unistd.h>

#include <cstring>

#include "db/protocol/qorp/qorpBase.h"
#include "engine/core/engineImpl.h"
#include "engine/core/status.h"

namespace hvn {
namespace engine {

namespace {

// Bytes 0 to 11 of a position block: a mark, the handle number and a random
// check value, so that a zeroed, stale or forged block names no handle.
constexpr unsigned char POSBLK_MARK[4] = {'Q', 'V', 'E', 1};
constexpr std::size_t POSBLK_HANDLE = 4;
constexpr std::size_t POSBLK_CHECK = 8;
constexpr std::size_t POSBLK_OWNED = 12;

constexpr auto REAPER_TICK = std::chrono::milliseconds(5);
constexpr auto REAPER_RETRY = std::chrono::microseconds(500);
constexpr int REAPER_TRIES = 8;

}  // namespace

Engine::Impl::Impl()
{
    nonceState = static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
                 static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
    if (!nonceState)
        nonceState = 1;
    reaper = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            // The files of the read scopes are watched with the lock free: it
            // is taken again only when a connection (of this process or
            // another) waits to write one of them, or when scopes began since.
            std::vector<int> watched;
            for (auto& e : clients)
                if (e.second->readScope)
                    for (auto& f : e.second->files)
                        if (f.second->live)
                            watched.push_back(f.second->file->descriptor());
            if (watched.empty()) {
                reaperIdle = true;
                reaperWake.wait(lock);
                reaperIdle = false;
                continue;
            }
            const std::uint64_t seen = scopesBegun;
            lock.unlock();
            bool wanted = false;
            while (!wanted && !stopping && scopesBegun == seen) {
                std::this_thread::sleep_for(REAPER_TICK);
                for (int fd : watched)
                    wanted = wanted || SharedFile::writerWaits(fd);
            }
            // Taken while no call holds it, so a run of calls neither waits
            // for the reaper nor has to wake it; past a few tries it waits its turn.
            int tries = 0;
            while (!lock.try_lock()) {
                if (++tries == REAPER_TRIES) {
                    lock.lock();
                    break;
                }
                std::this_thread::sleep_for(REAPER_RETRY);
            }
            if (wanted)
                endWantedScopes();
        }
    });
}

Engine::Impl::~Impl()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        while (!clients.empty())
            dropClient(clients.begin()->second.get());
    }
    reaperWake.notify_all();
    reaper.join();
}

Engine::Engine() : m_impl(new Impl) {}
Engine::~Engine() = default;

short Engine::call(SessionId session, unsigned short op, void* posblk, void* data, unsigned int* datalen,
                   void* keybuf, unsigned short keylen, char keynum, const unsigned char* clientId, bool* replied)
{
    Request r;
    r.session = session;
    r.op = op;
    r.posblk = static_cast<unsigned char*>(posblk);
    r.data = static_cast<unsigned char*>(data);
    r.datalen = datalen;
    r.key = static_cast<unsigned char*>(keybuf);
    r.keylen = keylen;
    r.keynum = static_cast<signed char>(keynum);
    r.clientId = clientId;
    if (replied)
        *replied = false;
    try {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (!m_impl->sessions.count(session))
            return status::FILE_NOT_OPEN;
        const short st = m_impl->dispatch(r);
        if (replied)
            *replied = r.lengthSet;
        if ((st == status::RECORD_LOCKED || st == status::FILE_LOCKED) && session != DEFAULT_SESSION)
            m_impl->noteBlock(r, st);
        return st;
    } catch (...) {
        // Memory exhaustion and the like: reported, never thrown to C callers.
        return status::IO_ERROR;
    }
}

void Engine::Impl::noteBlock(Request& r, short st)
{
    // The lock the request waits for is its handle's file: a release there
    // wakes it.  Requests without a handle retry on a timer.
    short found;
    Handle* h = r.posblk ? handleOf(r, found) : nullptr;
    auto it = blocks.find(r.session);
    if (it != blocks.end() && (!h || it->second.path != h->att->file->path()))
        endWait(r.session);
    if (!h)
        return;
    SharedFile& f = *h->att->file;
    Block& b = blocks[r.session];
    b.path = f.path();
    b.releases = f.releases();
    b.fileLock = st == status::FILE_LOCKED;
    b.wasFirst = b.ticket && f.first(b.ticket);
}

void Engine::Impl::endWait(SessionId session)
{
    auto it = blocks.find(session);
    if (it == blocks.end())
        return;
    auto f = files.find(it->second.path);
    if (f != files.end() && it->second.ticket)
        f->second->leave(it->second.ticket);
    blocks.erase(it);
}

int Engine::awaitRelease(SessionId session, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    if (m_impl->waitsInterrupted)
        return -1;
    auto it = m_impl->blocks.find(session);
    if (it == m_impl->blocks.end())
        return 1;
    auto f = m_impl->files.find(it->second.path);
    if (f == m_impl->files.end())
        return 0;
    // The waiter's own open keeps the file (and its condition) alive.
    SharedFile& file = *f->second;
    // Only a request that waits takes a place: one that gives up at once
    // leaves none behind.
    if (it->second.fileLock && !it->second.ticket) {
        it->second.ticket = file.enqueue();
        it->second.wasFirst = file.first(it->second.ticket);
    }
    const Impl::Block b = it->second;
    auto ready = [&] {
        if (m_impl->waitsInterrupted)
            return true;
        if (!b.ticket)
            return file.releases() != b.releases;
        // First in the queue: at a release, or at once when it just became
        // first (the one before may have left without taking the lock).
        return file.first(b.ticket) && (file.releases() != b.releases || !b.wasFirst);
    };
    std::condition_variable own;
    std::condition_variable& cv = b.ticket ? own : file.released;
    if (b.ticket)
        file.sleepsOn(b.ticket, &own);
    while (!ready())
        if (cv.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    if (b.ticket)
        file.sleepsOn(b.ticket, nullptr);
    return m_impl->waitsInterrupted ? -1 : 0;
}

void Engine::endWait(SessionId session)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->endWait(session);
}

void Engine::interruptWaits()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->waitsInterrupted = true;
    for (auto& f : m_impl->files)
        f.second->wakeAll();
}

SessionId Engine::openSession()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    SessionId id = m_impl->nextSession++;
    m_impl->sessions.insert(id);
    return id;
}

void Engine::closeSession(SessionId session)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (session == DEFAULT_SESSION || !m_impl->sessions.erase(session))
        return;
    m_impl->endWait(session);
    for (auto it = m_impl->clients.begin(); it != m_impl->clients.end();) {
        Client* c = it->second.get();
        ++it;
        if (c->session == session)
            m_impl->dropClient(c);
    }
    m_impl->dropPrepared(session);
}

namespace {

// Whether `bias` is one the operation `base` takes: lock biases on reads, the
// conflict check on update and delete, transaction kinds on a begin.
bool knownBias(unsigned base, unsigned bias)
{
    if (bias == 0)
        return true;
    switch (base) {
    case op::GET_EQUAL: case op::GET_NEXT: case op::GET_PREV: case op::GET_GT: case op::GET_GE:
    case op::GET_LT: case op::GET_LE: case op::GET_FIRST: case op::GET_LAST: case op::GET_DIRECT:
    case op::STEP_NEXT: case op::STEP_FIRST: case op::STEP_LAST: case op::STEP_PREV:
    case op::GET_BY_PERCENTAGE:
        return bias <= 500 || bias == 5200;
    case op::UPDATE: case op::DELETE:
        return bias == 100;
    case op::BEGIN_TRN:
        // The lock biases alone (100 to 400) begin an exclusive transaction.
        // 1700 (a conversion's) is read as 1200 with no-wait writes: an
        // ordinary transaction.
        return bias == 1700 || bias == 1000 || bias == 2000 || bias == 3000 || bias == 1200 || bias == 1400 ||
               bias == 2400 || bias == 3400 || bias == 2800 || (bias <= 400 && bias % 100 == 0);
    default:
        return false;
    }
}

bool isGet(unsigned base) { return base >= op::GET_EQUAL && base <= op::GET_LAST; }

// The operations on an open file: they name their handle by the position block.
bool handleOperation(unsigned base)
{
    switch (base) {
    case op::CLOSE: case op::INSERT: case op::UPDATE: case op::DELETE: case op::STAT:
    case op::GET_POSITION: case op::GET_DIRECT: case op::STEP_NEXT: case op::UNLOCK:
    case op::SET_OWNER: case op::CLEAR_OWNER: case op::CREATE_INDEX: case op::DROP_INDEX:
    case op::STEP_FIRST: case op::STEP_LAST: case op::STEP_PREV: case op::INSERT_EXTENDED:
    case op::GET_BY_PERCENTAGE: case op::FIND_PERCENTAGE:
    case op::RELEASE_LONG_VALUES: case op::GET_LONG_VALUES:
    case op::GET_NEXT_EXTENDED: case op::GET_PREV_EXTENDED: case op::STEP_NEXT_EXTENDED:
    case op::STEP_PREV_EXTENDED: case op::FIND_FORWARD: case op::FIND_BACKWARD: case op::PREPARE_FILTER: case op::MULTI_KEY_SEEK:
        return true;
    default:
        return isGet(base);
    }
}

// The operations a handle opened for reading only may not send (46).
bool writeOperation(unsigned base)
{
    switch (base) {
    case op::INSERT: case op::UPDATE: case op::DELETE: case op::INSERT_EXTENDED:
    case op::SET_OWNER: case op::CLEAR_OWNER: case op::CREATE_INDEX: case op::DROP_INDEX:
        return true;
    default:
        return false;
    }
}

}  // namespace

short Engine::Impl::dispatch(Request& r)
{
    const unsigned base = r.op % 100;
    const unsigned bias = r.op - base;
    if (!knownBias(base, bias))
        return status::NOT_SUPPORTED;
    switch (base) {
    case op::OPEN: return opOpen(r);
    case op::CREATE: return opCreate(r);
    case op::DIRECTORY: return opDirectory(r);
    case op::BEGIN_TRN: return opBeginTrn(r);
    case op::END_TRN: return opEndTrn(r, true);
    case op::ABORT_TRN: return opEndTrn(r, false);
    case op::STOP: case op::RESET: return opReset(r);
    case op::VERSION: return opVersion(r);
    case op::DEFINITION: return opDefinition(r);
    case db::protocol::qorp::OP_CONTINUOUS: return db::protocol::qorp::QV_BACKUP_MODE_NOT_SUPPORT;  // files here are never held
    default: break;
    }
    if (!handleOperation(base))
        return status::NOT_SUPPORTED;  // continuous operation, extensions
    short st;
    Handle* hp = handleOf(r, st);
    if (!hp)
        return st;
    Handle& h = *hp;
    if (writeOperation(base) && h.readOnly)
        return status::ACCESS_DENIED;
    // The keys of a table from a definition are the definition's: one is
    // added by a new image of it.
    if (base == op::DROP_INDEX && h.att->meta.spec.definition)
        return status::NOT_SUPPORTED;
    switch (base) {
    case op::CLOSE: return opClose(r, h);
    case op::INSERT: return opInsert(r, h);
    case op::UPDATE: return opUpdate(r, h);
    case op::DELETE: return opDelete(r, h);
    case op::STAT: return opStat(r, h);
    case op::GET_POSITION: return opGetPosition(r, h);
    case op::GET_DIRECT: return opGetDirect(r, h, bias);
    case op::STEP_NEXT: case op::STEP_FIRST: case op::STEP_LAST: case op::STEP_PREV:
        return opStep(r, h, base, bias);
    case op::UNLOCK: return opUnlock(r, h);
    case op::SET_OWNER: return opOwner(r, h, true);
    case op::CLEAR_OWNER: return opOwner(r, h, false);
    case op::CREATE_INDEX: return opCreateIndex(r, h);
    case op::DROP_INDEX: return opDropIndex(r, h);
    case op::INSERT_EXTENDED: return opInsertExtended(r, h);
    case op::GET_BY_PERCENTAGE: return opPercentage(r, h, false, bias);
    case op::FIND_PERCENTAGE: return opPercentage(r, h, true, bias);
    case op::RELEASE_LONG_VALUES: return status::SUCCESS;  // the values live in the record
    case op::GET_LONG_VALUES: return opLongValues(r, h);
    case op::GET_NEXT_EXTENDED: case op::GET_PREV_EXTENDED: case op::STEP_NEXT_EXTENDED:
    case op::STEP_PREV_EXTENDED: case op::FIND_FORWARD: case op::FIND_BACKWARD: case op::PREPARE_FILTER: case op::MULTI_KEY_SEEK:
        return opExtended(r, h, base);
    default: return opGet(r, h, base, bias);
    }
}

Handle* Engine::Impl::handleOf(Request& r, short& st)
{
    st = status::FILE_NOT_OPEN;
    if (!r.posblk || std::memcmp(r.posblk, POSBLK_MARK, sizeof POSBLK_MARK) != 0)
        return nullptr;
    std::uint32_t id, check;
    std::memcpy(&id, r.posblk + POSBLK_HANDLE, 4);
    std::memcpy(&check, r.posblk + POSBLK_CHECK, 4);
    auto it = handles.find(id);
    if (it == handles.end() || it->second->nonce != check || it->second->session != r.session)
        return nullptr;
    // Read scopes that outlived their time are ended by the reaper thread,
    // not here: a request costs no clock reading.
    st = status::SUCCESS;
    return it->second.get();
}

short Engine::Impl::requestKey(const Request& r, const Attached& a, bool optional, bool image, const Key*& k)
{
    k = nullptr;
    if (optional && r.keynum < 0)
        return status::SUCCESS;
    if (!(k = a.meta.spec.key(r.keynum)))
        return status::INVALID_KEYNUM;
    if (image && r.keySize() < k->imageLength())
        return status::KEY_BUFFER_TOO_SMALL;
    return status::SUCCESS;
}

void Engine::Impl::bindHandle(Request& r, Handle& h)
{
    std::memcpy(r.posblk, POSBLK_MARK, sizeof POSBLK_MARK);
    std::memcpy(r.posblk + POSBLK_HANDLE, &h.id, 4);
    std::memcpy(r.posblk + POSBLK_CHECK, &h.nonce, 4);
    static_assert(POSBLK_OWNED <= 12, "the engine owns bytes 0 to 11 only");
}

void Engine::Impl::releaseLocks(Handle& h)
{
    SharedFile* f = h.att->file;
    if (h.singleLock >= 0)
        f->unlockRecord(h.singleLock, h.id);
    for (std::int64_t id : h.multiLocks)
        f->unlockRecord(id, h.id);
    h.singleLock = -1;
    h.multiLocks.clear();
}

void Engine::Impl::closeHandle(Handle& h, Request* r)
{
    releaseLocks(h);
    h.dropCursor();
    h.navStmts.clear();
    Client& c = *h.client;
    const std::uint32_t id = h.id;
    h.att->file->removeOpen(h.exclusive);
    c.handles.erase(id);
    release(c, h.att);
    if (r && r->posblk)
        std::memset(r->posblk, 0, POSBLK_OWNED);
    handles.erase(id);
}

void Engine::Impl::resetClient(Client* c)
{
    // Abort first: the handles' statements belong to the connection.
    if (c->sqlTxn) {
        resetCursors(*c);
        c->run(Client::ROLLBACK);
    }
    const bool inTxn = c->userTxn;
    c->sqlTxn = c->readScope = c->userTxn = false;
    c->lostTxn = 0;
    c->written.clear();
    if (inTxn)
        for (auto& f : c->files)
            f.second->file->noteRelease();
    std::set<std::uint32_t> ids = c->handles;
    for (std::uint32_t id : ids) {
        auto it = handles.find(id);
        if (it != handles.end())
            closeHandle(*it->second, nullptr);
    }
    // Files closed inside the transaction were kept attached.
    std::set<std::string> paths;
    for (auto& f : c->files)
        paths.insert(f.first);
    for (const std::string& p : paths) {
        Attached* a = c->files[p].get();
        a->refs = 1;
        release(*c, a);
    }
}

short Engine::Impl::opReset(Request& r)
{
    // A local engine serves many users of one process, so stop and reset end
    // only what the calling client holds.
    short st = status::SUCCESS;
    std::array<unsigned char, 16> key{};
    if (r.clientId)
        std::memcpy(key.data(), r.clientId, key.size());
    auto it = clients.find(std::make_pair(r.session, key));
    if (it != clients.end())
        dropClient(it->second.get());
    return st;
}

}  // namespace engine
}  // namespace hvn
