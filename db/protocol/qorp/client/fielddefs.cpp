/*
 * Keeps an ordered list of field definitions in step with an index from name to position, and
 * holds the conversion state that the views over the list share. Definitions enter through
 * push_back, which copies them, applies an alias from the alias map and indexes the resulting
 * name; addAllFields, append and addFieldsOf build on it. A lookup by name goes through the index
 * to a position, and a position outside the list ends at dummyFd. Aliases must be set before
 * definitions are added, since setting them renames nothing already stored. Removing a definition
 * has to renumber the index, and selected fields get new positions as a record of their own.
 */
#include "db/protocol/qorp/client/fielddefs.h"

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/mysql/characterset.h"
#include "db/protocol/qorp/tabledef.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

const std::size_t TEXT_BUFFER_SIZE = 4096;
const unsigned char SWITCHES_AT_CREATION = 1;

// Cuts the name to 63 characters and terminates it before setName sees it. strncpy writes no
// terminator when the source fills the space, so the last byte is set by hand. name must not be
// null.
void copyName(fielddef& fd, const char* name)
{
    char buf[64];
    std::strncpy(buf, name, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = 0;
    fd.setName(buf);
}

}  // namespace

// ---------------------------------------------------------------- fdNmaeAlias

fdNmaeAlias::fdNmaeAlias() : m_map(new std::unordered_map<std::string, std::string>) {}

// Each object owns its map through a raw pointer that the destructor deletes, so a copy needs a
// map of its own.
fdNmaeAlias::fdNmaeAlias(const fdNmaeAlias& r) : m_map(new std::unordered_map<std::string, std::string>(*r.m_map)) {}

fdNmaeAlias& fdNmaeAlias::operator=(const fdNmaeAlias& r)
{
    if (this != &r)
        *m_map = *r.m_map;
    return *this;
}

fdNmaeAlias::~fdNmaeAlias() { delete m_map; }

void fdNmaeAlias::set(const char* name, const char* alias)
{
    if (name && alias)
        (*m_map)[name] = alias;
}

// The returned text belongs to the map entry, so it is valid only until that entry is replaced or
// the map is cleared or destroyed.
const char* fdNmaeAlias::get(const char* name) const
{
    if (!name)
        return "";
    auto it = m_map->find(name);
    return it == m_map->end() ? "" : it->second.c_str();
}

// The map is keyed by field name, so this direction is a linear scan. If two names share one
// alias, the hash order decides which is returned.
const char* fdNmaeAlias::resolv(const char* alias) const
{
    if (!alias)
        return "";
    for (const auto& e : *m_map)
        if (e.second == alias)
            return e.first.c_str();
    return "";
}

void fdNmaeAlias::clear() { m_map->clear(); }

int fdNmaeAlias::size() const { return static_cast<int>(m_map->size()); }

// ---------------------------------------------------------------- fieldShare

struct fieldShare::impl
{
    impl() : cv(nsdatabase::execCodePage()), strBufs(TEXT_BUFFER_SIZE) {}

    stringConverter cv;
    rtl::stringBuffer strBufs;
    std::vector<std::shared_ptr<char>> blobs;
};

fieldShare::fieldShare() : m_impl(new impl), m_switches(SWITCHES_AT_CREATION) {}

// The source is ignored on purpose of the signature: switches also start at their creation value
// and are not taken over from the copied list.
fieldShare::fieldShare(const fieldShare&) : m_impl(new impl), m_switches(SWITCHES_AT_CREATION) {}

fieldShare& fieldShare::operator=(const fieldShare&) { return *this; }

fieldShare::~fieldShare() {}

stringConverter* fieldShare::cv() const { return &m_impl->cv; }

rtl::stringBuffer* fieldShare::strBufs() const { return &m_impl->strBufs; }

void fieldShare::blobPushBack(char* p)
{
    // The array deleter is needed because the buffer comes from new char[]; the default deleter of
    // shared_ptr<char> would use plain delete.
    m_impl->blobs.push_back(std::shared_ptr<char>(p, std::default_delete<char[]>()));
}

void fieldShare::blobClear() { m_impl->blobs.clear(); }

// Growing adds empty pointers, and shrinking drops the list's hold on the buffers at the end.
void fieldShare::blobResize(unsigned int n) { m_impl->blobs.resize(n); }

std::size_t fieldShare::blobCount() const { return m_impl->blobs.size(); }

// ---------------------------------------------------------------- fielddefs

struct fielddefs::defsImpl
{
    std::vector<fielddef> fields;
    // Maps a name to its position in fields. One position can have several names after
    // addAliasName; when two definitions share a name, the one added last is found.
    std::unordered_map<std::string, int> names;
    // Not owned, and copied as a pointer by clone, so the alias map must outlive every list that
    // still adds definitions with it.
    const fdNmaeAlias* aliases = nullptr;
    int nullableCount = 0;
};

fielddefs::fielddefs() : m_defs(new defsImpl) {}

fielddefs::fielddefs(const fielddefs& r) : fieldShare(r), m_defs(new defsImpl(*r.m_defs)) {}

fielddefs& fielddefs::operator=(const fielddefs& r)
{
    if (this != &r)
        *m_defs = *r.m_defs;
    return *this;
}

fielddefs::~fielddefs() {}

fielddefs* fielddefs::create() { return new fielddefs(); }

fielddefs* fielddefs::clone() const { return new fielddefs(*this); }

// Pairs with create and clone, which allocate with new; the pointer is dead after this call.
void fielddefs::release() { delete this; }

int fielddefs::size() const { return static_cast<int>(m_defs->fields.size()); }

const fielddef& fielddefs::operator[](int index) const
{
    if (!checkIndex(index))
        return dummyFd();
    return m_defs->fields[static_cast<std::size_t>(index)];
}

const fielddef& fielddefs::operator[](const char* name) const
{
    return (*this)[indexByName(name ? name : "")];
}

const fielddef& fielddefs::operator[](const std::string& name) const { return (*this)[indexByName(name)]; }

int fielddefs::indexByName(const std::string& name) const
{
    auto it = m_defs->names.find(name);
    return it == m_defs->names.end() ? -1 : it->second;
}

void fielddefs::aliasing(fielddef* fd) const
{
    if (!m_defs->aliases)
        return;
    const char* alias = m_defs->aliases->get(fd->name());
    // get answers with an empty text when there is no alias, and the definition then keeps its
    // name.
    if (alias[0])
        copyName(*fd, alias);
}

void fielddefs::setAliases(const fdNmaeAlias* a) { m_defs->aliases = a; }

// fd must not point into this list: the vector may move its elements while growing, and fd->name()
// is read after that. append keeps to this by refusing itself as source.
void fielddefs::push_back(const fielddef* fd)
{
    m_defs->fields.push_back(*fd);
    fielddef& copy = m_defs->fields.back();
    copyName(copy, fd->name());
    if (copy.isNullable() && copy.nullbytes())
        ++m_defs->nullableCount;
    copy.flags.all &= static_cast<std::uint16_t>(~FIELD_FLAG_UPDATED);
    // Must come before the indexing below, so that the alias becomes the key. The original name of
    // an aliased definition is not indexed here.
    aliasing(&copy);
    m_defs->names[copy.name()] = size() - 1;
}

void fielddefs::addAliasName(int index, const char* alias)
{
    if (!checkIndex(index) || !alias)
        return;
    fielddef& fd = m_defs->fields[static_cast<std::size_t>(index)];
    copyName(fd, alias);
    m_defs->names[fd.name()] = index;
}

// Drops every name of the removed position and moves later ones down. With A, B, C at 0, 1, 2,
// removing 1 erases B and turns C into 1.
void fielddefs::remove(int index)
{
    if (!checkIndex(index))
        return;
    m_defs->fields.erase(m_defs->fields.begin() + index);
    for (auto it = m_defs->names.begin(); it != m_defs->names.end();)
    {
        // erase returns the following entry, so the iterator is advanced by hand only in the other
        // branch.
        if (it->second == index)
            it = m_defs->names.erase(it);
        else
        {
            if (it->second > index)
                --it->second;
            ++it;
        }
    }
}

void fielddefs::reserve(unsigned int n) { m_defs->fields.reserve(n); }

// The alias map stays set, so definitions added afterwards are still renamed.
void fielddefs::clear()
{
    m_defs->fields.clear();
    m_defs->names.clear();
    m_defs->nullableCount = 0;
}

void fielddefs::resetUpdateIndicator()
{
    for (fielddef& fd : m_defs->fields)
        fd.flags.all &= static_cast<std::uint16_t>(~FIELD_FLAG_UPDATED);
}

// Counts on the last definition also being last in the record. Positions leave out the null bytes,
// so these are added: 1 null byte, position 8 and length 4 give 13.
unsigned int fielddefs::totalFieldLen() const
{
    if (m_defs->fields.empty())
        return 0;
    const fielddef& last = m_defs->fields.back();
    return last.nullbytes() + last.pos + last.len;
}

// Lays out the fields from start on as a record of their own, beginning at position 0. With
// mysqlNull and lengths 4, 10, 2, the last two nullable, positions are 0, 4, 14, null bits 0 and
// 1, and null bytes 1 for all three. Without mysqlNull the fields lose their nullable setting.
void fielddefs::calcFieldPos(int start, bool mysqlNull)
{
    if (start < 0 || start >= size())
        return;
    std::uint16_t pos = 0;
    int nulls = 0;
    for (std::size_t i = static_cast<std::size_t>(start); i < m_defs->fields.size(); ++i)
    {
        fielddef& fd = m_defs->fields[i];
        fd.pos = pos;
        pos = static_cast<std::uint16_t>(pos + fd.len);
        fd.m_nullbit = 0;
        fd.m_nullbytes = 0;
        if (!fd.isNullable())
            continue;
        if (mysqlNull)
            fd.m_nullbit = static_cast<std::uint8_t>(nulls++);
        else
            fd.setNullable(false);
    }
    // A second pass, because the number of null bytes is known only after all nullable fields are
    // counted. Fields that are not nullable get it too.
    if (nulls)
        for (std::size_t i = static_cast<std::size_t>(start); i < m_defs->fields.size(); ++i)
            m_defs->fields[i].m_nullbytes = static_cast<std::uint8_t>((nulls + 7) / 8);
}

// Compares the record layout field by field; names play no part.
bool fielddefs::canUnion(const fielddefs& r) const
{
    if (size() != r.size())
        return false;
    for (std::size_t i = 0; i < m_defs->fields.size(); ++i)
    {
        const fielddef& a = m_defs->fields[i];
        const fielddef& b = r.m_defs->fields[i];
        if (a.pos != b.pos || a.len != b.len || a.type != b.type || a.charsetIndex() != b.charsetIndex() ||
            a.isNullable() != b.isNullable())
            return false;
    }
    return true;
}

bool fielddefs::mysqlnullEnable() const { return m_defs->nullableCount != 0; }

void fielddefs::addAllFields(const tabledef* td)
{
    // The name index is rebuilt too: names of the definitions before would
    // resolve to positions of other fields.
    clear();
    if (!td)
        return;
    const fielddef* fds = td->fieldDefs();
    unsigned int blobs = 0;
    reserve(td->fieldCount);
    for (int i = 0; fds && i < td->fieldCount; ++i)
    {
        push_back(&fds[i]);
        m_defs->fields.back().setPadCharDefaultSettings();
        if (fieldType::isBlob(fds[i].type))
            ++blobs;
    }
    // One slot for each blob field of the table definition.
    blobResize(blobs);
}

void fielddefs::append(const fielddefs* other)
{
    if (!other || other == this)
        return;
    reserve(static_cast<unsigned int>(size() + other->size()));
    for (const fielddef& fd : other->m_defs->fields)
        push_back(&fd);
}

void fielddefs::addFieldsOf(const tabledef* td, const std::vector<int>& indexes)
{
    if (!td || !td->fieldDefs())
        return;
    // Remembered so that only the fields appended here are repositioned. If no index was valid,
    // first equals size() and calcFieldPos returns at once.
    const int first = size();
    for (int index : indexes)
        if (index >= 0 && index < td->fieldCount)
            push_back(&td->fieldDefs()[index]);
    calcFieldPos(first, td->nullfields() != 0);
    cv()->setFieldCodePage(mysql::codePage(td->charsetIndex));
}

fielddef& dummyFd()
{
    thread_local fielddef fd;
    // Starts from a fresh definition each time, so changes a caller made through the reference do
    // not survive.
    fd = fielddef();
    fd.setName("Invalid filed");
    fd.type = ft_integer;
    fd.len = 2;
    fd.pos = 0;
    return fd;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
