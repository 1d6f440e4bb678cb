#pragma once
// Objects of the class library as PHP values: a resource of the object's
// registered type whose payload is a wrapper {pointer, ownership flag}, or a
// PHP object whose property "cPtr" holds such a resource.  Owned objects end
// with their resource as their type's release kind says; borrowed ones are
// never touched.
#include "php/runtime/errors.h"
#include "php/runtime/typeTable.h"

namespace hvn {
namespace php {

struct resourceWrapper
{
    void* ptr;
    int newobject;  ///< 1: PHP owns the object
    /// A view into another object holds that object's resource, so the
    /// object outlives every view of it (NULL for other resources).
    zend_resource* owner;
};

/// Registers the 91 resource types in order, each with the destructor of
/// its kind.
void registerResourceTypes(int moduleNumber);

/// A NULL pointer gives PHP NULL; otherwise a new resource of the type
/// holding the pointer and the ownership flag.  A type without a resource
/// type is a fatal error (recorded, see errors.h).
outcome ptrToZval(zval* out, void* ptr, typeId type, bool owned);

/// A borrowed resource for a pointer into the object of `owner` (a value
/// of this module): the owner's resource lives at least as long as it.
outcome viewToZval(zval* out, void* ptr, typeId type, zval* owner);

/// For a view of this module: the object it points into and its own
/// pointer; false for any other value.
bool viewOf(zval* value, void** owner, void** ptr);

/// PHP NULL (or no value) gives a NULL pointer; an object stands for its
/// "cPtr" property; a resource of the expected type or of one of its
/// accepted types gives its pointer, adjusted.  False on any other value,
/// including a resource holding a NULL pointer.
bool zvalToPtr(zval* value, typeId expected, void** out);

/// The wrapper of a resource of this module (or of an object's "cPtr");
/// NULL for any other value, foreign resources included.
resourceWrapper* moduleWrapper(zval* value);

}  // namespace php
}  // namespace hvn
