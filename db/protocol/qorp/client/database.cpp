// database: the object, opening and closing, create and drop of a whole
// database, access lists and continuous operation.
#include "db/protocol/qorp/client/database.h"

#include "db/protocol/qorp/client/databaseImpl.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/qorpBase.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// ST_NOT_FOUND and ST_INVALID_OWNER are compared with what calls return; the others are statuses
// this code sets itself.
enum : short {
    ST_BAD_URI = 11, ST_NOT_FOUND = 12, ST_INVALID_OWNER = 51, ST_NO_DATABASE = 172, ST_NO_CALL_LIBRARY = 200,
    ST_NOT_OPENED = -17, ST_SCHEMA_OWNER = -19, ST_NULL_MODE = -43,
};
const char* const SCHEMA_TABLE = "quorvella_schema";
const std::size_t NAME_BUFFER = 128;
// Counts the terminator too, so the longest path or key accepted is 259 characters.
const std::size_t PATH_BUFFER = 260;
const std::size_t CONTINUOUS_LIST_SIZE = 64000;

int g_compatibleMode = database::CMP_MODE_MYSQL_NULL;

/// The key of a whole server database: the URI without its query, the
/// schema table and the password.  Empty when it would not fit.
std::string databaseKey(const char* uri)
{
    char base[PATH_BUFFER];
    std::string key = uriWithoutQuery(uri, base);
    if (key.empty())
        return key;
    key += std::string("?dbfile=") + SCHEMA_TABLE;
    const std::string pwd = passwordOf(uri);
    if (!pwd.empty())
        key += "&pwd=" + pwd;
    return key.size() < PATH_BUFFER ? key : std::string();
}

}  // namespace

database::database() : nsdatabase(), m_impl(new dbimpl) {}

// The closing count goes up first, so a release() that reaches this object during doClose() only
// counts down and does not delete it a second time. m_impl goes last because doClose() still works
// through it.
database::~database()
{
    ++m_impl->closing;
    doClose();
    delete m_impl;
}

database* database::create()
{
    try {
        return new database();
    } catch (...) {
        return nullptr;
    }
}

void database::destroy(database* db)
{
    delete db;
}

// The copy of m_impl carries over the store pointer, the opened flag, the root directory and the
// callbacks. The buffer limit is put back to the clone's own, and closing is zeroed because that
// count belongs to calls running on this object.
database* database::clone()
{
    if (!m_impl->store)
        m_impl->store = new dbdef(this, TYPE_SCHEMA_ZDF, 0);
    database* p = create();
    if (!p)
        return nullptr;
    p->copyDatabaseSettings(*this);
    p->setUri(uri());
    p->setBtrvFunc(btrvFunc());
    const uint_qv keep = p->m_impl->openBufferSize;
    *p->m_impl = *m_impl;
    p->m_impl->openBufferSize = keep;
    p->m_impl->closing = 0;
    // The store's handle is this object: it stays while the clone uses it.
    p->m_impl->cloneOf = this;
    addref();
    m_impl->store->addref();
    // Stands for the reference a store has on its handle; close() takes it off again after
    // doClose().
    p->setRefCount(p->refCount() + 1);
    return p;
}

// Refused inside a transaction. The connect call gets a copy of this object's identifier as its
// data and the new object's identifier as the caller. Its status is left on this object, so a
// caller that receives NULL can still read the reason here.
database* database::createAssociate()
{
    if (!m_impl->opened || enableTrn())
        return nullptr;
    database* p = create();
    if (!p)
        return nullptr;
    p->clientID()[14] = clientID()[14];
    p->clientID()[15] = clientID()[15];
    p->setAssociate();
    p->setBtrvFunc(btrvFunc());
    uchar_qv id[16];
    std::memcpy(id, clientID(), sizeof id);
    const short st = btrvFunc()(OP_CONNECT, nullptr, nullptr, nullptr, id, sizeof id, 6, p->clientID());
    setStat(st);
    if (st) {
        destroy(p);
        return nullptr;
    }
    return p;
}

// Deletes the object when the count given back is the last one, or when the only one left is the
// store's own. That second case needs the store's handle to be this object, which is not so for a
// store shared by a clone.
void database::release()
{
    // The last reference may be the schema store's own, which it never
    // gives back.
    if (m_impl->closing) {
        setRefCount(refCount() - 1);
        return;
    }
    if (refCount() == 1) {
        setRefCount(0);
        delete this;
        return;
    }
    setRefCount(refCount() - 1);
    if (refCount() == 1 && m_impl->store && m_impl->store->nsdb() == this) {
        setRefCount(0);
        delete this;
    }
}

int database::compatibleMode() { return g_compatibleMode; }
void database::setCompatibleMode(int mode) { g_compatibleMode = mode; }

bool database::isOpened() const { return m_impl->opened; }
char database::mode() const { return m_impl->store ? static_cast<char>(m_impl->store->openMode()) : 0; }
dbdef* database::dbDef() const { return m_impl->store; }
const char* database::rootDir() const { return m_impl->rootDir; }
void* database::optionalData() const { return m_impl->optionalData; }
void database::setOptionalData(void* v) { m_impl->optionalData = v; }
bool database::tableReadOnly() const { return m_impl->tableReadOnly; }
void database::setLockReadOnly(bool v) { m_impl->lockReadOnly = v; }
bool database::autoSchemaUseNullkey() const { return m_impl->autoSchemaUseNullkey; }
void database::setAutoSchemaUseNullkey(bool v) { m_impl->autoSchemaUseNullkey = v; }
bool database::schemaLess() const { return m_impl->schemaLess; }
deleteRecordFn database::onDeleteRecord() const { return m_impl->onDelete; }
void database::setOnDeleteRecord(deleteRecordFn f) { m_impl->onDelete = f; }
copyDataFn database::onCopyData() const { return m_impl->onCopy; }
void database::setOnCopyData(copyDataFn f) { m_impl->onCopy = f; }

// Ignored while lockReadOnly is set; doClose() clears that lock.
void database::setTableReadOnly(bool v)
{
    if (!m_impl->lockReadOnly)
        m_impl->tableReadOnly = v;
}

// A directory of 260 characters or more leaves the root empty, which open() reads as a bad URI.
// NULL also gives an empty root. The copy of n + 1 bytes takes the terminator along.
void database::setRootDir(const char* dir)
{
    // A directory that does not fit is not cut into another one.
    const std::size_t n = dir ? std::strlen(dir) : 0;
    if (n >= PATH_BUFFER) {
        m_impl->rootDir[0] = 0;
        return;
    }
    std::memcpy(m_impl->rootDir, dir ? dir : "", n + 1);
}

void database::onCopyDataInternal(table* tb, int total, int current, bool& cancel)
{
    if (m_impl->onCopy)
        m_impl->onCopy(this, tb, total, current, cancel);
}

void database::getBtrVersion(btrVersions* vers)
{
    nsdatabase::getBtrVersion(vers, m_impl->store ? m_impl->store->posblk() : nullptr);
}

// With no open store there is nothing to reconnect, and that counts as success.
bool database::doReopenDatabaseSchema()
{
    if (m_impl->store && m_impl->store->isOpen()) {
        doReconnect(m_impl->store);
        return stat() == 0;
    }
    return true;
}

void* database::getExtendBufferForOpen(uint_qv& size)
{
    if (!m_impl->store)
        return nullptr;
    uint_qv storeSize = 0;
    void* buf = m_impl->store->getBufferPtr(storeSize);
    if (!buf)
        return nullptr;
    // openBufferSize is an upper limit and 0 means none: with a store buffer of 64000, a limit of
    // 16000 gives 16000, while 0 or 70000 gives 64000.
    size = m_impl->openBufferSize && m_impl->openBufferSize < storeSize ? m_impl->openBufferSize : storeSize;
    return buf;
}

// The pointer is cleared before the release, so nothing that runs during it can reach the store
// through this object.
void database::releaseStore()
{
    // The store's reference on this handle is dropped by hand.
    dbdef* store = m_impl->store;
    if (!store)
        return;
    m_impl->store = nullptr;
    store->release();
    setRefCount(refCount() - 1);
}

// Returns false in every case so that open() can end with it. It sets no status itself: callers
// put the reason in stat() beforehand.
bool database::failOpen()
{
    m_impl->opened = false;
    if (m_impl->store) {
        m_impl->store->doClose();
        releaseStore();
    }
    return false;
}

// The store must exist already. An owner error on a schema table gets a status of its own, so that
// it can be told from the same error on an ordinary table; for other schema types it passes
// unchanged.
void database::doOpen(const char* uri, short schemaType, short mode, const char* ownerName)
{
    setStat(0);
    m_impl->store->doOpen(uri, static_cast<char_qv>(mode), ownerName);
    short st = m_impl->store->stat();
    if (st == ST_INVALID_OWNER && schemaType == TYPE_SCHEMA_ZDF)
        st = ST_SCHEMA_OWNER;
    setStat(st);
    m_impl->opened = st == 0;
}

// On an object that is already open the URI and the other arguments are ignored, and only the
// checks after the block run. Otherwise the order matters: the URI and root directory are settled
// first, then the store is made, because the store reads the root through this object. Once there
// is a store, failures leave through failOpen(), which gives it up again.
bool database::open(const char* uri, short schemaType, short mode, const char* dir, const char* ownerName)
{
    setStat(0);
    if (!m_impl->opened) {
        m_impl->schemaLess = false;
        // The local engine takes its files by path: a "btrv://" URI is read
        // as one here, so its tables and schema are plain local files.
        const std::string local = localPathOfUri(uri);
        if (uri)
            uri = local.c_str();
        if (!uri || !*uri || !setUri(uri)) {
            setStat(ST_BAD_URI);
            return false;
        }
        char buf[PATH_BUFFER];
        setRootDir(dir && *dir ? dir : nstable::getDirURI(uri, buf));
        if (!m_impl->rootDir[0]) {
            setStat(ST_BAD_URI);
            return false;
        }
        // A server URI that names no schema table opens schema-less and then needs a database
        // name, since there is nothing else to open. The schema type changes here, before the
        // store is made with it.
        if (schemaType == TYPE_SCHEMA_ZDF && std::strstr(uri, "qorp://")) {
            // Parts that do not fit their buffers are refused, never cut.
            const std::string schema = schemaTableOf(uri);
            const std::string name = databaseNameOf(uri);
            if (schema.size() >= NAME_BUFFER || name.size() >= NAME_BUFFER) {
                setStat(ST_BAD_URI);
                return false;
            }
            m_impl->schemaLess = schema.empty();
            if (m_impl->schemaLess)
                schemaType = TYPE_SCHEMA_ZDF_NOPRELOAD;
            if (name.empty()) {
                setStat(ST_NO_DATABASE);
                return false;
            }
        }
        if (!m_impl->store)
            m_impl->store = new dbdef(this, schemaType, mode);
        if (m_impl->schemaLess) {
            // Schema-less opening depends on the process-wide compatible mode, so
            // setCompatibleMode() has to come before open().
            if (!(compatibleMode() & CMP_MODE_MYSQL_NULL)) {
                setStat(ST_NULL_MODE);
                return failOpen();
            }
            static const unsigned char zero[4] = {};
            // Connects only when the first four bytes of the client identifier are still zero. An
            // associate is left out because createAssociate() has already connected it.
            if (!isAssociate() && std::memcmp(clientID(), zero, 4) == 0 && !connect(uri, false))
                return failOpen();
            m_impl->store->allocDatabuffer();
            if (m_impl->store->stat()) {
                setStat(m_impl->store->stat());
                return failOpen();
            }
            // Set by hand, since this path does not go through doOpen(), which otherwise sets the
            // flag.
            m_impl->opened = true;
            m_impl->autoSchemaUseNullkey = true;
            getBtrVersion(&m_impl->versions);
            return true;
        }
        doOpen(uri, schemaType, mode, ownerName);
        // Reached on the first open of a server database whose schema table does not exist yet.
        // The table is created, opened in normal mode so that it can be filled, closed, and opened
        // again in the mode the caller asked for.
        if (stat() == ST_NOT_FOUND && isUseQuorvella() && std::strstr(uri, SCHEMA_TABLE)) {
            // The schema table is made and filled from the server's tables.
            create(uri, TYPE_SCHEMA_ZDF);
            if (stat() == 0)
                doOpen(uri, schemaType, QV_OPEN_NORMAL, ownerName);
            if (stat() == 0) {
                m_impl->store->autoMakeSchema(m_impl->autoSchemaUseNullkey);
                // Read before doClose(), which may replace the store's status.
                const short built = m_impl->store->stat();
                m_impl->store->doClose();
                // A schema that could not be built does not open.
                if (built)
                    setStat(built);
                else
                    doOpen(uri, schemaType, mode, ownerName);
            }
        }
    }
    // Both tests are needed: after a failed schema build the opened flag is still true from the
    // normal-mode open, and only the status tells of the failure.
    if (m_impl->opened && stat() == 0 && onOpenAfter()) {
        if (isUseQuorvella())
            getBtrVersion(&m_impl->versions);
        if (stat() == 0)
            return true;
    }
    return failOpen();
}

// Leaves the store's own reference in the count, so close() and drop() take it off afterwards. The
// closing member is a count because calls nest: from the destructor it goes 1, 2 and back to 1,
// and release() must not delete at any of these steps.
void database::doClose()
{
    setStat(0);
    if (m_impl->store) {
        dbdef* store = m_impl->store;
        m_impl->store = nullptr;
        // The handle's reset would delete this object at a count of 0.  The
        // tables go first: they read their definitions in the store as they
        // close.
        ++m_impl->closing;
        setRefCount(refCount() + 1);
        reset();
        store->release();
        setRefCount(refCount() - 1);
        --m_impl->closing;
    }
    // Comes after the store is released, because the owner is that store's handle and may be
    // deleted by this call.
    if (database* owner = m_impl->cloneOf) {
        m_impl->cloneOf = nullptr;
        owner->release();
    }
    m_impl->opened = false;
    m_impl->lockReadOnly = false;
    m_impl->rootDir[0] = 0;
}

// May delete this object, so a caller must not touch it afterwards. Without a store there is no
// store reference to take off, and the object stays.
void database::close(bool dropTemporary)
{
    dbdef* store = m_impl->store;
    if (!store) {
        doClose();
        return;
    }
    store->setKeyNum(dropTemporary ? static_cast<char_qv>(-128) : 0);
    if (dropTemporary && !isUseQuorvella()) {
        // Copied out because doClose() releases the store that owns the text. On the call library
        // no file is dropped here; only the key number set above goes with the close.
        const std::string file = store->uri() ? store->uri() : "";
        doClose();
        if (!file.empty())
            nsdatabase::dropTable(file.c_str());
    } else {
        doClose();
    }
    // The store's own reference goes last: it may delete this object.
    setRefCount(refCount() - 1);
    if (refCount() <= 0)
        delete this;
}

// Works on an unopened object by making a store just for this call. A named schema table, or a URI
// that is not a server's, is created by the store; a server URI without a schema table creates the
// whole database through OP_CREATE.
void database::create(const char* uri, short schemaType)
{
    const std::string local = localPathOfUri(uri);
    if (uri && *uri && local.empty()) {
        setStat(ST_BAD_URI);
        return;
    }
    if (uri)
        uri = local.c_str();
    const bool made = !m_impl->store;
    if (made)
        m_impl->store = new dbdef(this, schemaType, 0);
    const std::string schema = schemaTableOf(uri);
    short st;
    if (!schema.empty() || !uri || !std::strstr(uri, "qorp://")) {
        m_impl->store->create(uri);
        st = m_impl->store->stat();
    } else if (!setUseQuorvella()) {
        st = ST_NO_CALL_LIBRARY;
    } else {
        std::string key = databaseKey(uri);
        if (key.empty()) {
            st = ST_BAD_URI;
        } else {
            unsigned char pb[layout::POSBLK_SIZE] = {};
            uint_qv len = 0;
            st = qorpEx(OP_CREATE, pb, nullptr, &len, &key[0], static_cast<keylen_qv>(key.size()), -125);
        }
    }
    // The status was taken before this point, so the temporary store can go. Its reference on this
    // object is taken off by hand, as in releaseStore().
    if (made) {
        dbdef* store = m_impl->store;
        m_impl->store = nullptr;
        store->release();
        setRefCount(refCount() - 1);
    }
    setStat(st);
}

void database::drop(const char* uri)
{
    if (uri && *uri) {
        const std::string key = databaseKey(uri);
        if (key.empty()) {
            setStat(ST_BAD_URI);
            return;
        }
        nsdatabase::dropTable(key.c_str());
    } else {
        if (checkOpened()) {
            setStat(ST_NOT_OPENED);
            return;
        }
        // The file names are collected while the store is open, since the definitions go away with
        // it in doClose().
        dbdef* store = m_impl->store;
        // Every table file, then the schema itself; no fixed list.
        std::vector<std::string> files;
        for (short i = 1; i <= store->tableCount(); ++i) {
            tabledef* def = store->tableDefs(i);
            if (!def)
                continue;
            char buf[PATH_BUFFER];
            if (getTableUri(buf, def->fileName()))
                files.push_back(buf);
        }
        const std::string schemaUri = store->uri() ? store->uri() : "";
        if (!schemaUri.empty()) {
            files.push_back(schemaUri);
            const BTRCALLID_PTR entry = btrvFunc();
            if (isUseQuorvella())
                setBtrvFunc(nullptr);  // the closes below send nothing
            store->setKeyNum(0);
            doClose();
            // The store's own reference, which doClose() leaves in the count.
            setRefCount(refCount() - 1);
            setBtrvFunc(entry);
            // Every file is tried even after a failure, and the first real error is the one
            // reported. A missing file is not an error, so a drop that stopped halfway can be
            // repeated.
            short first = 0;
            for (const std::string& f : files) {
                nsdatabase::dropTable(f.c_str());
                const short st = stat();
                if (st == ST_NOT_FOUND)
                    continue;  // gone already
                if (st && !first)
                    first = st;
            }
            setStat(first);
        } else {
            nsdatabase::dropTable((std::string(m_impl->rootDir) + SCHEMA_TABLE).c_str());
        }
    }
    if (stat() == 0)
        nsdatabase::reset();
}

short database::aclReload()
{
    if (!m_impl->opened)
        return ST_NOT_OPENED;
    // Access lists are reloaded only through an object opened on the "mysql" database, where the
    // server keeps its grant tables.
    if (databaseNameOf(m_impl->rootDir) != "mysql") {
        setStat(ST_NOT_OPENED);
        return ST_NOT_OPENED;
    }
    unsigned char pb[layout::POSBLK_SIZE] = {};
    uint_qv len = 0;
    const short st = qorpEx(OP_ACL_RELOAD, pb, nullptr, &len, nullptr, 0, 0);
    setStat(st);
    return st;
}

// Builds one comma-separated text of the table files with the schema's URI last: two tables and a
// schema give "a,b,u". The zeroed block supplies the terminator, so the text may be at most 63999
// bytes long.
char* database::getContinuousList(int)
{
    char* list = static_cast<char*>(std::calloc(CONTINUOUS_LIST_SIZE, 1));
    if (!list)
        return nullptr;
    std::string s;
    dbdef* store = m_impl->store;
    for (short i = 1; store && i <= store->tableCount(); ++i) {
        if (!store->tableDefs(i))
            continue;
        char buf[PATH_BUFFER];
        std::string u = getTableUri(buf, i) ? buf : "";
        // A network path loses its host part, so \\srv\data\a.dat becomes \data\a.dat in the list.
        if (u.compare(0, 2, "\\\\") == 0) {
            const std::size_t sep = u.find('\\', 2);
            if (sep != std::string::npos)
                u.erase(0, sep);
        }
        s += u + ",";
    }
    s += uri() ? uri() : "";
    if (s.size() >= CONTINUOUS_LIST_SIZE) {
        // A list that does not fit is not sent cut.
        std::free(list);
        return nullptr;
    }
    std::memcpy(list, s.data(), s.size());
    return list;
}

// Running out of memory and a list that is too long both come back from getContinuousList() as
// NULL, and both are reported as STATUS_BUFFERTOOSMALL. The length sent includes the terminator.
short database::continuous(char mode, bool flag)
{
    if (!m_impl->opened)
        return ST_NOT_OPENED;
    char* list = getContinuousList(flag);
    if (!list) {
        setStat(STATUS_BUFFERTOOSMALL);
        return stat();
    }
    unsigned char pb[layout::POSBLK_SIZE] = {};
    uint_qv len = static_cast<uint_qv>(std::strlen(list) + 1);
    const short st = qorpEx(OP_CONTINUOUS, pb, list, &len, nullptr, 0, mode);
    std::free(list);
    setStat(st);
    return st;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
