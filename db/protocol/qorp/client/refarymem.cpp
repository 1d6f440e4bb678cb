/*
 * Keeps one reference count for a whole array of objects: addref and release first follow the
 * parent pointers from a child to the head and then count there.
 */
#include "db/protocol/qorp/client/refarymem.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

refarymem* refarymem::owner()
{
    refarymem* p = this;
    while (p->m_child)
        p = p->m_parent;
    return p;
}

const refarymem* refarymem::owner() const
{
    const refarymem* p = this;
    while (p->m_child)
        p = p->m_parent;
    return p;
}

void refarymem::setParent(refarymem* head)
{
    if (!head || head == this)
        return;
    // In the union this write replaces the count, so m_child must be set with it, or the pointer
    // would be read as a number.
    m_parent = head;
    m_child = true;
}

void refarymem::addref()
{
    refarymem* o = owner();
    if (o->m_allocKind != notCounted)
        ++o->m_refCount;
}

void refarymem::release()
{
    refarymem* o = owner();
    if (--o->m_refCount == 0 && o->m_allocKind != notCounted)
        o->releaseMemory();
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
