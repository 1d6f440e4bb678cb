/*
 * Carries one PHP call from its raw arguments to its return value. invoke() checks the argument
 * count, then run() converts the arguments into a local array, calls the row's operation under
 * guarded() and stores its result. dispatch() first picks a row by testing the types passed, then
 * goes through invoke() as well. Failures come back as an outcome, and finish() raises them only
 * after run() or choose() has returned, because a fatal error may jump past C++ cleanup.
 */
#include "php/runtime/binding.h"

#include "php/runtime/resources.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace hvn {
namespace php {
namespace {

const char* const typeErrorFormat = "Type error in argument %d of %s. Expected SWIGTYPE%s";

// Whole-text decimal numbers, read without the locale.
bool parseUnsigned(const char* s, std::size_t len, std::uint64_t* out)
{
    std::size_t i = 0;
    if (i < len && s[i] == '+')
        ++i;
    // Empty text and a lone "+" are not numbers; the callers then fall back to PHP's own
    // conversion.
    if (i == len)
        return false;
    std::uint64_t v = 0;
    for (; i < len; ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            return false;
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying, so v never wraps. With v = 1844674407370955161, digit 5 passes
        // and gives UINT64_MAX, while digit 6 lowers the limit to 1844674407370955160 and is
        // refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *out = v;
    return true;
}

bool parseSigned(const char* s, std::size_t len, std::int64_t* out)
{
    bool negative = len > 0 && s[0] == '-';
    std::uint64_t v;
    if (!parseUnsigned(s + (negative ? 1 : 0), len - (negative ? 1 : 0), &v))
        return false;
    // parseUnsigned() accepts a leading plus, so "-+5" would otherwise read as -5.
    if (negative && len > 1 && s[1] == '+')
        return false;
    // The negative range reaches one further: 9223372036854775808 is accepted only after a minus.
    // Negating it as unsigned (0 - v) avoids signed overflow.
    if (negative ? v > std::uint64_t(INT64_MAX) + 1 : v > std::uint64_t(INT64_MAX))
        return false;
    *out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

// Text takes the exact path only if all of it is a decimal number in range. Text such as "12abc"
// goes to zval_get_long() instead, which reads 12.
std::int64_t toInt64(zval* v)
{
    if (Z_TYPE_P(v) == IS_DOUBLE)
        return zend_dval_to_lval(Z_DVAL_P(v));
    std::int64_t n;
    if (Z_TYPE_P(v) == IS_STRING && parseSigned(Z_STRVAL_P(v), Z_STRLEN_P(v), &n))
        return n;
    return zval_get_long(v);
}

std::uint64_t toUInt64(zval* v)
{
    if (Z_TYPE_P(v) == IS_DOUBLE)
    {
        double d = Z_DVAL_P(v);
        // 2^63 and above do not fit the signed conversion.
        if (d >= 9223372036854775808.0 && d < 18446744073709551616.0)
            return static_cast<std::uint64_t>(d);
        // Negative values wrap modulo 2^64: -1.5 is cut to -1 and becomes 18446744073709551615.
        // The text "-1" ends at the same value through the last line, since parseUnsigned()
        // refuses the minus.
        return static_cast<std::uint64_t>(zend_dval_to_lval(d));
    }
    std::uint64_t n;
    if (Z_TYPE_P(v) == IS_STRING && parseUnsigned(Z_STRVAL_P(v), Z_STRLEN_P(v), &n))
        return n;
    return static_cast<std::uint64_t>(zval_get_long(v));
}

// References to the converted strings that argValue::s points into. There is no destructor, so
// run() must call release() itself. An argument adds at most one string, so argLimit slots are
// enough.
struct heldStrings
{
    zend_string* s[argLimit];
    int count = 0;
    void release()
    {
        while (count > 0)
            zend_string_release(s[--count]);
    }
};

// Fills out[0] to out[n - 1] only; slots of omitted optional arguments stay uninitialised, so an
// operation has to look at its count before reading them. On a failure the strings taken so far
// stay in held for run() to release.
outcome convert(const row& r, int n, zval* args, argValue* out, heldStrings& held)
{
    for (int i = 0; i < n; ++i)
    {
        zval* v = &args[i];
        ZVAL_DEREF(v);
        const argSpec& spec = r.args[i];
        argValue& o = out[i];
        switch (spec.kind)
        {
        case arg::integer:
            o.i = Z_TYPE_P(v) == IS_LONG ? Z_LVAL_P(v) : zval_get_long(v);
            break;
        case arg::dbl:
            o.d = zval_get_double(v);
            break;
        case arg::boolean:
            o.b = zend_is_true(v);
            break;
        case arg::text:
        case arg::charText:
            // Only arg::text keeps PHP NULL apart from "". For charText, NULL converts to the
            // empty string, whose terminator gives 0.
            if (spec.kind == arg::text && Z_TYPE_P(v) == IS_NULL)
            {
                o.s = nullptr;
                break;
            }
            held.s[held.count] = zval_get_string(v);
            o.s = ZSTR_VAL(held.s[held.count++]);
            // o.i and o.s share storage, so from here on the argument holds the byte and no longer
            // the pointer. The unsigned cast gives 0 to 255: byte 0xE9 becomes 233, not -23.
            if (spec.kind == arg::charText)
                o.i = static_cast<unsigned char>(o.s[0]);
            break;
        case arg::int64:
            o.i = toInt64(v);
            break;
        case arg::uint64:
            o.u = toUInt64(v);
            break;
        case arg::value:
            o.z = v;
            break;
        case arg::object:
        case arg::self:
        case arg::objectRef:
            if (!zvalToPtr(v, spec.type, &o.p))
            {
                // Looking up an object's cPtr property can run script code that throws; that
                // exception takes precedence over the type error.
                if (EG(exception))
                    return outcome::pending;
                return setFatal(typeErrorFormat, i + 1, r.message, descriptor(spec.type).name);
            }
            // zvalToPtr() succeeds with a null pointer only for PHP NULL. The next two tests
            // refuse it for self and objectRef, while arg::object passes nullptr on to the
            // operation.
            if (!o.p && spec.kind == arg::self)
                return setFatal("this pointer is NULL");
            if (!o.p && spec.kind == arg::objectRef)
                return setFatal(typeErrorFormat, i + 1, r.message, descriptor(spec.type).name);
            break;
        }
        // A conversion may run script code (__toString, error handlers).
        if (EG(exception))
            return outcome::pending;
    }
    return outcome::done;
}

void setDecimal(zval* rv, const char* format, ...) ZEND_ATTRIBUTE_FORMAT(printf, 2, 3);
void setDecimal(zval* rv, const char* format, ...)
{
    // The longest texts, -9223372036854775808 and 18446744073709551615, take 20 characters and a
    // terminator.
    char buf[32];
    va_list ap;
    va_start(ap, format);
    int len = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    ZVAL_STRINGL(rv, buf, len);
}

// Reads the union member that r.result names, so the operation must have written that same member.
// Cases that write nothing leave rv as the engine set it up, which is PHP NULL.
outcome setResult(const row& r, const resultValue& v, zval* args, zval* rv)
{
    switch (r.result)
    {
    case res::null:
        break;
    case res::boolean:
        ZVAL_BOOL(rv, v.b);
        break;
    case res::integer:
        ZVAL_LONG(rv, v.i);
        break;
    case res::uint32:
        ZVAL_LONG(rv, static_cast<std::int32_t>(static_cast<std::uint32_t>(v.u)));
        break;
    case res::dbl:
        ZVAL_DOUBLE(rv, v.d);
        break;
    case res::text:
        if (v.s)
            ZVAL_STRING(rv, v.s);
        break;
    case res::charByte:
    {
        char c = static_cast<char>(v.i);
        ZVAL_STRINGL(rv, &c, 1);
        break;
    }
    case res::int64:
        // The limits are those of 32 bits even where PHP integers have 64, so a value has the same
        // PHP type on both: 3000000000 is returned as text everywhere.
        if (v.i >= INT32_MIN && v.i <= INT32_MAX)
            ZVAL_LONG(rv, v.i);
        else
            setDecimal(rv, "%" PRId64, v.i);
        break;
    case res::uint64:
        if (v.u <= INT32_MAX)
            ZVAL_LONG(rv, static_cast<zend_long>(v.u));
        else
            setDecimal(rv, "%" PRIu64, v.u);
        break;
    case res::owned:
    case res::borrowed:
        return ptrToZval(rv, v.p, r.resultType, r.result == res::owned);
    case res::view:
        // The view takes its reference on the first argument, so a row with this result needs at
        // least one.
        return viewToZval(rv, v.p, r.resultType, &args[0]);
    case res::binary:
        if (v.s)
            ZVAL_STRINGL(rv, v.s, v.size);
        break;
    }
    return outcome::done;
}

outcome run(const row& r, int n, zval* args, zval* rv)
{
    argValue values[argLimit];
    heldStrings held;
    outcome o = convert(r, n, args, values, held);
    if (o == outcome::done)
    {
        resultValue result;
        // An operation that sets nothing then yields 0 or a null pointer. Only the first byte of
        // text is cleared, which makes it an empty string; the rest is uninitialised.
        result.u = 0;
        result.text[0] = 0;
        result.size = 0;
        o = guarded([&] { r.op(values, n, result); });
        // Must run while result is in scope, since a text result may point into result.text; the
        // ZVAL_STRING macros copy it.
        if (o == outcome::done)
            o = setResult(r, result, args, rv);
    }
    // Reached after every outcome, including a conversion that stopped halfway.
    held.release();
    return o;
}

// Tests look at the type and convert nothing: the text "5" fails isLong and the integer 5 fails
// isDouble.
bool passes(const variant& v, zval* args)
{
    for (int i = 0; i < v.count; ++i)
    {
        zval* z = &args[i];
        ZVAL_DEREF(z);
        void* ignored;
        switch (v.tests[i].kind)
        {
        case test::any:
            break;
        case test::isLong:
            if (Z_TYPE_P(z) != IS_LONG)
                return false;
            break;
        case test::isDouble:
            if (Z_TYPE_P(z) != IS_DOUBLE)
                return false;
            break;
        case test::isBool:
            if (Z_TYPE_P(z) != IS_TRUE && Z_TYPE_P(z) != IS_FALSE)
                return false;
            break;
        case test::isString:
            if (Z_TYPE_P(z) != IS_STRING)
                return false;
            break;
        case test::object:
            if (!zvalToPtr(z, v.tests[i].type, &ignored))
                return false;
            break;
        }
    }
    return true;
}

// The first variant that passes wins, so order matters: one that tests `any`, or an object test
// given PHP NULL, hides later variants with the same count.
outcome choose(const char* message, const variant* variants, std::size_t count, int n,
               zval* args, const row** chosen)
{
    bool countKnown = false;
    for (std::size_t i = 0; i < count; ++i)
        countKnown = countKnown || variants[i].count == n;
    if (countKnown)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            if (variants[i].count != n)
                continue;
            if (passes(variants[i], args))
            {
                *chosen = variants[i].target;
                return outcome::done;
            }
            // A test that threw ends the search, so no further variant is tried with an exception
            // pending.
            if (EG(exception))
                return outcome::pending;
        }
    }
    return setFatal("No matching function for overloaded '%s'", message);
}

}  // namespace

void invoke(const row& r, zend_execute_data* execute_data, zval* return_value)
{
    resetGlobals();
    int n = static_cast<int>(ZEND_NUM_ARGS());
    // This check also keeps convert() within its arrays, because fn() limits maxArgs to argLimit.
    if (n < r.minArgs || n > r.maxArgs)
    {
        wrongParamCount();
        return;
    }
    finish(run(r, n, ZEND_CALL_ARG(execute_data, 1), return_value));
}

void dispatch(const char* message, const variant* variants, std::size_t count,
              zend_execute_data* execute_data, zval* return_value)
{
    resetGlobals();
    const row* chosen = nullptr;
    outcome o = choose(message, variants, count, static_cast<int>(ZEND_NUM_ARGS()),
                       ZEND_CALL_ARG(execute_data, 1), &chosen);
    if (o != outcome::done)
    {
        finish(o);
        return;
    }
    // invoke() checks the count again and converts from the original arguments, so a variant's
    // count must lie within its row's minArgs and maxArgs.
    invoke(*chosen, execute_data, return_value);
}

}  // namespace php
}  // namespace hvn
