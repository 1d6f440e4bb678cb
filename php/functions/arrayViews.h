#pragma once
// Setters that copy a whole array member (the 8 slots of a key, the 4
// versions of a version list) take a view of element 0 of such an array:
// only then do the other elements follow it in memory.
#include "php/functions/units.h"
#include "php/runtime/resources.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace hvn {
namespace php {

/// Set by a whole-array setter before its row runs (rows see no PHP values).
inline thread_local bool t_wholeArraySource = false;

/// True for a view of element 0 of `array` in its owner object.
template <class Owner, class Element, std::size_t N>
bool isFirstElementView(zval* value, Element (Owner::*array)[N])
{
    void* owner;
    void* ptr;
    return viewOf(value, &owner, &ptr) && ptr == (static_cast<Owner*>(owner)->*array);
}

/// The row's check: refuses any other source.
inline void requireWholeArraySource(const char* function, const char* what)
{
    if (!t_wholeArraySource)
        throw std::invalid_argument(std::string(function) + ": the value must be the " + what);
}

}  // namespace php
}  // namespace hvn

/// The setter function: decides on the source, then runs the row.
#define QV_WHOLE_ARRAY_SETTER(name, row, Owner, array)                                     \
    ZEND_FUNCTION(name)                                                                    \
    {                                                                                      \
        ::hvn::php::t_wholeArraySource =                                                   \
            ZEND_NUM_ARGS() == 2 &&                                                        \
            ::hvn::php::isFirstElementView(ZEND_CALL_ARG(execute_data, 2), &Owner::array); \
        ::hvn::php::invoke(row, execute_data, return_value);                               \
    }
