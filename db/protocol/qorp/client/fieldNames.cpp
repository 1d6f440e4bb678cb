/*
 * Keeps an ordered list of owned texts, each with a null flag, in a structure defined here and
 * held by pointer. Appends end in doAddValue, which refuses a NULL pointer, and indexed reads pass
 * checkIndex first, so names and values obey the same limits. The value list adds no state of its
 * own: it sets and reads the flag that plain names leave false. Copying duplicates the entries, so
 * two lists never share storage.
 */
#include "db/protocol/qorp/client/fieldNames.h"

#include "rtl/exception.h"

#include <cstring>
#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct fieldNamesImple
{
    struct entry
    {
        std::string value;
        bool isNull;
    };
    std::vector<entry> entries;
};

fieldNames::fieldNames() : m_impl(new fieldNamesImple) {}

fieldNames::fieldNames(const fieldNames& r) : m_impl(new fieldNamesImple(*r.m_impl)) {}

fieldNames& fieldNames::operator=(const fieldNames& r)
{
    if (this != &r)
        *m_impl = *r.m_impl;
    return *this;
}

fieldNames::~fieldNames() { delete m_impl; }

fieldNames* fieldNames::create() { return new fieldNames(); }

// Pairs with create(): the object must come from new, and no pointer to it may be used afterwards.
void fieldNames::release() { delete this; }

fieldNames& fieldNames::reset()
{
    m_impl->entries.clear();
    return *this;
}

fieldNames& fieldNames::keyField(const char* name, const char* name1, const char* name2, const char* name3,
                                 const char* name4, const char* name5, const char* name6, const char* name7,
                                 const char* name8, const char* name9, const char* name10)
{
    m_impl->entries.clear();
    // The first NULL ends the list: keyField("a", NULL, "b") keeps "a" alone, and a NULL first
    // name leaves the list empty.
    for (const char* n : {name, name1, name2, name3, name4, name5, name6, name7, name8, name9, name10})
    {
        if (!n)
            break;
        doAddValue(n, false);
    }
    return *this;
}

int fieldNames::count() const { return static_cast<int>(m_impl->entries.size()); }

void fieldNames::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw rtl::exception() << rtl::errMessage("fieldNames: index " + std::to_string(index) +
                                                  " outside the list of " + std::to_string(count()));
}

const char* fieldNames::getValue(int index) const
{
    checkIndex(index);
    return m_impl->entries[static_cast<std::size_t>(index)].value.c_str();
}

void fieldNames::addValue(const char* name) { doAddValue(name, false); }

void fieldNames::addValues(const char* values, const char* delimiter)
{
    // A NULL pointer goes to doAddValue for its exception, so the loop below never starts from
    // one.
    if (!values)
        doAddValue(values, false);
    const char* delims = delimiter ? delimiter : "";
    const char* start = values;
    for (const char* p = values;; ++p)
    {
        // The end of the text closes the last piece too: "a,,b" split at "," gives "a", "" and
        // "b", and an empty text gives one empty entry. Without delimiters the whole text is one
        // entry.
        if (*p == '\0' || (*delims && std::strchr(delims, *p)))
        {
            doAddValue(std::string(start, p).c_str(), false);
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
}

void fieldNames::doAddValue(const char* value, bool isNull)
{
    if (!value)
        throw rtl::exception() << rtl::errMessage("fieldNames: a NULL text can not be added");
    m_impl->entries.push_back({value, isNull});
}

fieldValues::fieldValues() {}

fieldValues::fieldValues(const fieldValues& r) : fieldNames(r) {}

fieldValues& fieldValues::operator=(const fieldValues& r)
{
    fieldNames::operator=(r);
    return *this;
}

fieldValues::~fieldValues() {}

void fieldValues::addValue(const char* value, bool isNull) { doAddValue(value, isNull); }

bool fieldValues::isNull(int index) const
{
    checkIndex(index);
    return m_impl->entries[static_cast<std::size_t>(index)].isNull;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
