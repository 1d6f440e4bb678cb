/*
 * Keeps one list entry per registration of a table pointer, oldest first, so that of several
 * resources for one table only the call that takes out the newest entry can get as far as
 * release().
 */
#include "php/runtime/tableRegistry.h"

#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"

#include <list>
#include <mutex>

namespace hvn {
namespace php {
namespace {

struct entry
{
    void* table;
    bool superseded;
};

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// Never destroyed: resources may die during process exit after statics.
std::list<entry>& entries()
{
    static std::list<entry>* list = new std::list<entry>();
    return *list;
}

}  // namespace

void registerTablePtr(void* table)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    for (entry& e : entries())
        if (e.table == table)
            e.superseded = true;
    entries().push_back(entry{table, false});
}

bool unregisterTablePtr(void* table)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    for (auto it = entries().begin(); it != entries().end(); ++it)
    {
        if (it->table != table)
            continue;
        // Copied out first, because erase destroys the entry.
        bool superseded = it->superseded;
        entries().erase(it);
        return superseded;
    }
    return true;
}

bool releaseTable(db::protocol::qorp::client::nstable* table)
{
    // A table registered twice has the marks true, false: the first call takes the true one and
    // stops, the second takes the false one and goes on to the live check.
    if (unregisterTablePtr(table))
        return false;
    // testTablePtr takes the class library's slot mutex: never under ours.
    if (!db::protocol::qorp::client::nsdatabase::testTablePtr(table))
        return false;
    table->release();
    return true;
}

}  // namespace php
}  // namespace hvn
