/*
 * Wraps library pointers as PHP resources and finds them again in script values. Registration must
 * come first, since the ids it stores are what later tie a resource to its type. ptrToZval() and
 * viewToZval() create wrappers, zvalToPtr() unwraps them with a cast to the expected type, and
 * destroyResource() frees the wrapper and, if owned, the object. A view also holds a reference on
 * its owner's resource.
 */
#include "php/runtime/resources.h"

#include <cstring>

namespace hvn {
namespace php {
namespace {

// Resource type ids by type, and the type of each id this module owns.
int g_resourceIds[typeCount];
// A negative value means that no type is registered yet, and typeOfResource() then refuses every
// id.
int g_firstId = -1;
int g_lastId = -1;

bool typeOfResource(int resourceId, typeId* out)
{
    if (g_firstId < 0 || resourceId < g_firstId || resourceId > g_lastId)
        return false;
    // The range is only a quick refusal; an exact match decides, as the ids between the limits
    // need not all belong to this module.
    for (std::size_t i = 0; i < registeredTypeCount; ++i)
    {
        if (g_resourceIds[i] == resourceId)
        {
            *out = static_cast<typeId>(i);
            return true;
        }
    }
    return false;
}

// Accepts a resource, or an object holding one in its cPtr property. The result may point into
// scratch, so the caller sets scratch to UNDEF first and destroys it only after using the result.
zval* resourceOf(zval* value, zval* scratch)
{
    ZVAL_DEREF(value);
    if (Z_TYPE_P(value) == IS_OBJECT)
    {
        zend_object* obj = Z_OBJ_P(value);
        value = zend_read_property(obj->ce, obj, "cPtr", sizeof("cPtr") - 1, 1, scratch);
        if (!value || EG(exception))
            return nullptr;
        ZVAL_DEREF(value);
    }
    return Z_TYPE_P(value) == IS_RESOURCE ? value : nullptr;
}

void destroyResource(zend_resource* res)
{
    typeId type;
    resourceWrapper* w = static_cast<resourceWrapper*>(res->ptr);
    if (!w || !typeOfResource(res->type, &type))
        return;
    void* ptr = w->ptr;
    int owned = w->newobject;
    // Gives back the reference that viewToZval() took; the owner may be destroyed here if this was
    // the last one.
    if (w->owner)
        zend_list_delete(w->owner);
    efree(w);
    res->ptr = nullptr;
    const typeDescriptor& d = descriptor(type);
    // Borrowed pointers and wrapperOnly types end here: their wrapper is gone, the object itself
    // is left alone.
    if (!owned || d.kind == releaseKind::wrapperOnly || !d.free)
        return;
    outcome o;
    if (!ptr)
    {
        // setFatal() copies the name into its own buffer, and the string is destroyed with this
        // block, before finish() can jump away.
        std::string name = qualifiedName(d);
        o = setFatal("%s resource already free'd", name.c_str());
    }
    else
        o = guarded([&] { d.free(ptr); });
    finish(o);
}

}  // namespace

void registerResourceTypes(int moduleNumber)
{
    // Zero marks a type without an id, which ptrToZval() reports as a failed registration.
    for (std::size_t i = 0; i < typeCount; ++i)
        g_resourceIds[i] = 0;
    for (std::size_t i = 0; i < registeredTypeCount; ++i)
    {
        const typeDescriptor& d = descriptor(i);
        int id = zend_register_list_destructors_ex(destroyResource, nullptr, d.name, moduleNumber);
        g_resourceIds[i] = id;
        if (g_firstId < 0 || id < g_firstId)
            g_firstId = id;
        if (id > g_lastId)
            g_lastId = id;
    }
}

outcome ptrToZval(zval* out, void* ptr, typeId type, bool owned)
{
    // Comes before the type checks, so a null pointer gives PHP NULL even for an unregistered
    // type.
    if (!ptr)
    {
        ZVAL_NULL(out);
        return outcome::done;
    }
    std::size_t index = static_cast<std::size_t>(type);
    if (index >= registeredTypeCount)
        return setFatal("Type: %s not registered with zend", descriptor(type).name);
    if (g_resourceIds[index] == 0)
        return setFatal("Type: %s failed to register with zend", descriptor(type).name);
    resourceWrapper* w = static_cast<resourceWrapper*>(emalloc(sizeof(resourceWrapper)));
    w->ptr = ptr;
    w->newobject = owned ? 1 : 0;
    w->owner = nullptr;
    ZVAL_RES(out, zend_register_resource(w, g_resourceIds[index]));
    return outcome::done;
}

outcome viewToZval(zval* out, void* ptr, typeId type, zval* owner)
{
    outcome o = ptrToZval(out, ptr, type, false);
    // A null member became PHP NULL, which has no wrapper to hold an owner.
    if (o != outcome::done || Z_TYPE_P(out) != IS_RESOURCE)
        return o;
    zval scratch;
    ZVAL_UNDEF(&scratch);
    zval* res = resourceOf(owner, &scratch);
    if (res)
    {
        // Without this reference, a script that drops the parent variable would free the object
        // the view points into.
        GC_ADDREF(Z_RES_P(res));
        static_cast<resourceWrapper*>(Z_RES_P(out)->ptr)->owner = Z_RES_P(res);
    }
    zval_ptr_dtor(&scratch);
    return outcome::done;
}

// Returns true with a null *out for PHP NULL, and false for a foreign resource, an empty wrapper
// or a type that castTo() refuses. Callers must therefore check both the return value and the
// pointer.
bool zvalToPtr(zval* value, typeId expected, void** out)
{
    *out = nullptr;
    if (!value)
        return true;
    ZVAL_DEREF(value);
    if (Z_TYPE_P(value) == IS_NULL)
        return true;
    zval scratch;
    ZVAL_UNDEF(&scratch);
    zval* res = resourceOf(value, &scratch);
    typeId type = typeId();  // set by typeOfResource when ok
    bool ok = res && typeOfResource(Z_RES_P(res)->type, &type);
    resourceWrapper* w = ok ? static_cast<resourceWrapper*>(Z_RES_P(res)->ptr) : nullptr;
    void* ptr = w ? w->ptr : nullptr;
    zval_ptr_dtor(&scratch);
    if (!ptr || !castTo(expected, type, &ptr))
        return false;
    *out = ptr;
    return true;
}

// The outputs count only when this returns true: they stay untouched if value is no view, and one
// may be null if the final test fails.
bool viewOf(zval* value, void** owner, void** ptr)
{
    resourceWrapper* w = moduleWrapper(value);
    if (!w || !w->owner || !w->owner->ptr)
        return false;
    *owner = static_cast<resourceWrapper*>(w->owner->ptr)->ptr;
    *ptr = w->ptr;
    return *owner && *ptr;
}

// Returns null for values that hold no resource of this module. The type is not compared with an
// expected one, so the caller must not assume what the pointer refers to.
resourceWrapper* moduleWrapper(zval* value)
{
    zval scratch;
    ZVAL_UNDEF(&scratch);
    zval* res = resourceOf(value, &scratch);
    typeId type;
    resourceWrapper* w = nullptr;
    if (res && typeOfResource(Z_RES_P(res)->type, &type))
        w = static_cast<resourceWrapper*>(Z_RES_P(res)->ptr);
    zval_ptr_dtor(&scratch);
    return w;
}

}  // namespace php
}  // namespace hvn
