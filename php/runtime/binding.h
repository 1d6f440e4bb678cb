#pragma once
// The table-driven binding of the PHP functions.  A function is one row:
// its message name, the kinds of its arguments, the class-library operation
// and the kind (and ownership) of its result.  invoke() does what every
// function does around the operation: module globals, argument count,
// conversion of private copies of the arguments by PHP's casts, exceptions,
// the result.  An overloaded function is one dispatcher over variants, each
// naming the argument kinds it tests and the row it runs.
#include "php/runtime/errors.h"
#include "php/runtime/typeTable.h"

#include <cstdint>
#include <type_traits>

namespace hvn {
namespace php {

constexpr int argLimit = 12;

/// Argument kinds.
enum class arg : unsigned char
{
    integer,    ///< PHP integer conversion; the operation's parameter type keeps its low bits
    dbl,        ///< PHP float conversion
    boolean,    ///< PHP boolean conversion
    text,       ///< PHP string conversion; PHP NULL gives a NULL text
    int64,      ///< 64 bits from an integer, a float (toward zero) or decimal text
    uint64,     ///< as int64, unsigned
    charText,   ///< the first byte of the string conversion (0 when empty)
    value,      ///< the PHP value itself
    object,     ///< an object of `type`; PHP NULL gives NULL
    self,       ///< the object a member runs on: PHP NULL is "this pointer is NULL"
    objectRef   ///< an object taken by reference: PHP NULL is a type error
};

/// Result kinds.
enum class res : unsigned char
{
    null,      ///< no result, or the object itself for chaining
    boolean,
    integer,   ///< an integer, extended by the operation's return type
    uint32,    ///< the same 32 bits as a PHP integer (0xFFFFFFFF reads -1)
    dbl,
    text,      ///< up to the first zero byte; NULL gives PHP NULL
    charByte,  ///< a string of one byte
    int64,     ///< an integer within 32 bits, else its decimal text
    uint64,    ///< an integer up to 2147483647, else its decimal text
    owned,     ///< a new resource owning the object
    borrowed,  ///< a new resource borrowing the object
    view,      ///< borrowed, pointing into the first argument's object, which it keeps alive
    binary     ///< `size` bytes from the pointer, zero bytes included; NULL gives PHP NULL
};

struct argSpec
{
    arg kind;
    typeId type;
};

union argValue
{
    std::int64_t i;
    std::uint64_t u;
    double d;
    bool b;
    const char* s;
    void* p;
    zval* z;
};

struct resultValue
{
    union
    {
        std::int64_t i;
        std::uint64_t u;
        double d;
        bool b;
        const char* s;
        void* p;
    };
    char text[256];     ///< the output buffer of operations that write text
    unsigned int size;  ///< the length of a binary result
};

typedef void (*operation)(const argValue* a, int count, resultValue& r);

struct row
{
    const char* message;
    unsigned char minArgs;
    unsigned char maxArgs;
    argSpec args[argLimit];
    operation op;
    res result;
    typeId resultType;
};

/// Scalar arguments: `arg::integer` and so on; optional ones as opt(...).
struct rowArg
{
    argSpec spec;
    bool optional;
};
constexpr rowArg in(arg k, typeId t = typeId::count) { return rowArg{argSpec{k, t}, false}; }
constexpr rowArg opt(arg k, typeId t = typeId::count) { return rowArg{argSpec{k, t}, true}; }

template <class... A>
row fn(const char* message, operation op, res result, typeId resultType, A... args)
{
    static_assert(sizeof...(A) <= argLimit, "too many arguments");
    row r{message, 0, static_cast<unsigned char>(sizeof...(A)), {}, op, result, resultType};
    const rowArg list[] = {args..., rowArg{}};
    for (std::size_t i = 0; i < sizeof...(A); ++i)
    {
        r.args[i] = list[i].spec;
        if (!list[i].optional)
            r.minArgs = static_cast<unsigned char>(i + 1);
    }
    return r;
}

/// What a variant of an overloaded function tests of one argument.
enum class test : unsigned char
{
    any,
    isLong,
    isDouble,
    isBool,
    isString,
    object  ///< converts to the type (PHP NULL passes)
};

struct variantTest
{
    test kind;
    typeId type;
};
constexpr variantTest is(test k, typeId t = typeId::count) { return variantTest{k, t}; }

struct variant
{
    unsigned char count;
    variantTest tests[argLimit];
    const row* target;
};

template <class... T>
variant when(const row& target, T... tests)
{
    variant v{static_cast<unsigned char>(sizeof...(T)), {tests...}, &target};
    return v;
}

/// Runs one row for the current call.
void invoke(const row& r, zend_execute_data* execute_data, zval* return_value);

/// Chooses the first variant whose tests pass and runs its row.
void dispatch(const char* message, const variant* variants, std::size_t count,
              zend_execute_data* execute_data, zval* return_value);

/// Struct members: a getter stores the member (extended by its type), a
/// setter keeps the low bits that fit the member.  Both copy the member,
/// which may sit unaligned in a packed record.
template <class T>
void store(resultValue& r, T v)
{
    if (std::is_floating_point<T>::value)
        r.d = static_cast<double>(v);
    else if (std::is_same<T, std::uint64_t>::value)
        r.u = static_cast<std::uint64_t>(v);
    else
        r.i = static_cast<std::int64_t>(v);
}
template <class T>
T memberValue(const argValue& v)
{
    if (std::is_floating_point<T>::value)
        return static_cast<T>(v.d);
    return static_cast<T>(v.i);
}

}  // namespace php
}  // namespace hvn

/// One PHP function: its handler runs the row.
#define QV_FUNCTION(name, ...)                                              \
    ZEND_FUNCTION(name)                                                     \
    {                                                                       \
        static const ::hvn::php::row r = ::hvn::php::fn(__VA_ARGS__);       \
        ::hvn::php::invoke(r, execute_data, return_value);                  \
    }

/// One overloaded PHP function over variants made with when().
#define QV_OVERLOAD(name, message, ...)                                     \
    ZEND_FUNCTION(name)                                                     \
    {                                                                       \
        static const ::hvn::php::variant v[] = {__VA_ARGS__};               \
        ::hvn::php::dispatch(message, v, sizeof v / sizeof v[0], execute_data, return_value); \
    }

/// The getter and setter of a scalar struct member (kinds of the member).
#define QV_MEMBER(getName, setName, message, cls, type, member, resKind, argKind)          \
    QV_FUNCTION(getName, message "_get",                                                    \
                [](const ::hvn::php::argValue* a, int, ::hvn::php::resultValue& r) {        \
                    ::hvn::php::store(r, static_cast<cls*>(a[0].p)->member);                \
                },                                                                          \
                ::hvn::php::res::resKind, ::hvn::php::typeId::count,                        \
                ::hvn::php::in(::hvn::php::arg::self, ::hvn::php::typeId::type))             \
    QV_FUNCTION(setName, message "_set",                                                    \
                [](const ::hvn::php::argValue* a, int, ::hvn::php::resultValue&) {          \
                    static_cast<cls*>(a[0].p)->member =                                     \
                        ::hvn::php::memberValue<decltype(cls::member)>(a[1]);               \
                },                                                                          \
                ::hvn::php::res::null, ::hvn::php::typeId::count,                           \
                ::hvn::php::in(::hvn::php::arg::self, ::hvn::php::typeId::type),             \
                ::hvn::php::in(::hvn::php::arg::argKind))

/// The getter and setter of a member that is a wrapped struct: the getter
/// borrows the member (keeping its object alive), the setter copies the given object into it.
#define QV_STRUCT_MEMBER(getName, setName, message, cls, type, member, memberCls, memberType) \
    QV_FUNCTION(getName, message "_get",                                                    \
                [](const ::hvn::php::argValue* a, int, ::hvn::php::resultValue& r) {        \
                    r.p = &static_cast<cls*>(a[0].p)->member;                               \
                },                                                                          \
                ::hvn::php::res::view, ::hvn::php::typeId::memberType,                      \
                ::hvn::php::in(::hvn::php::arg::self, ::hvn::php::typeId::type))             \
    QV_FUNCTION(setName, message "_set",                                                    \
                [](const ::hvn::php::argValue* a, int, ::hvn::php::resultValue&) {          \
                    static_cast<cls*>(a[0].p)->member = *static_cast<memberCls*>(a[1].p);   \
                },                                                                          \
                ::hvn::php::res::null, ::hvn::php::typeId::count,                           \
                ::hvn::php::in(::hvn::php::arg::self, ::hvn::php::typeId::type),             \
                ::hvn::php::in(::hvn::php::arg::objectRef, ::hvn::php::typeId::memberType))
