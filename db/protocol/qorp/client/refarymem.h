#pragma once
// refarymem: the reference count of records and memory blocks.  An array of
// records created together shares one count, kept in its first element:
// the later elements (children) name the first instead.  A counted object
// is created with count 0; its holders call addref() and release(); the
// last release() frees it through releaseMemory().  Not thread-safe.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class refarymem
{
public:
    /// Allocation kinds: not counted, one object on the heap, the first
    /// element of an array on the heap.
    enum allocKind : std::uint8_t
    {
        notCounted = 0,
        single = 1,
        arrayHead = 2
    };

    virtual void releaseMemory() = 0;
    virtual ~refarymem() {}

    /// Adds 1 to the owner's count unless the owner is not counted.
    void addref();
    /// Subtracts 1 from the owner's count; at exactly 0 the owner's
    /// releaseMemory() runs.  An object that is not counted is never freed.
    void release();

    int refCount() const { return owner()->m_refCount; }
    bool isChild() const { return m_child; }
    std::uint8_t allocKind() const { return m_allocKind; }
    void setAllocKind(std::uint8_t kind) { m_allocKind = kind; }
    /// Makes this element a child of the array headed by `head`.
    void setParent(refarymem* head);

protected:
    refarymem() : m_refCount(0), m_child(false), m_allocKind(notCounted) {}
    refarymem(const refarymem&) : m_refCount(0), m_child(false), m_allocKind(notCounted) {}
    refarymem& operator=(const refarymem&) { return *this; }

private:
    refarymem* owner();
    const refarymem* owner() const;

    union
    {
        std::int32_t m_refCount;
        refarymem* m_parent;
    };
    bool m_child;
    std::uint8_t m_allocKind;
};

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
