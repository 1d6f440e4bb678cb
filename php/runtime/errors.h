#pragma once
// How failures of a PHP function reach the script.  Fatal errors are only
// recorded while C++ code runs (module globals) and raised by the caller
// after every C++ frame of the call has unwound: the interpreter's fatal
// error leaves by a long jump.  Exceptions become PHP exceptions with code
// -3.  The module globals are per request thread.
#include "php/runtime/zendHeaders.h"

#include <stdexcept>

namespace hvn {
namespace php {

struct moduleGlobals
{
    const char* message;
    int code;
};

moduleGlobals& globals();

/// Every PHP function starts with this: "Unknown error occurred" and 1.
void resetGlobals();

/// What the C++ part of a call left for its caller to raise.
enum class outcome
{
    done,       ///< the return value is set (or PHP NULL)
    fatal,      ///< the module globals hold a fatal error
    exception,  ///< exceptionText() is to be thrown as a PHP exception
    pending     ///< the interpreter already has an exception (from a conversion)
};

/// Records a fatal error: the text (printf form) goes into a per-thread
/// buffer that the module globals point at, the code becomes E_ERROR.
outcome setFatal(const char* format, ...) ZEND_ATTRIBUTE_FORMAT(printf, 1, 2);

/// Records the text of a caught exception.
outcome setException(const char* text);

/// Raises what an outcome says; called with no C++ object alive.
void finish(outcome o);

/// The interpreter's wrong-parameter-count warning for the running function.
void wrongParamCount();

/// Thrown by an operation that ends its call with a fatal error (the text
/// is raised as the recorded fatal error once the C++ frames are gone).
struct fatalError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// Runs `body`, turning library and standard exceptions into setException
/// and fatalError into setFatal.
template <class F>
outcome guarded(F&& body);

}  // namespace php
}  // namespace hvn

#include "php/runtime/errors.inl"
