/*
 * Holds the failure of the current call in thread-local storage until it can be raised. setFatal()
 * and setException() store the text and return the matching outcome, which the caller must hand to
 * finish() for the script to see it.
 */
#include "php/runtime/errors.h"

#include "php/runtime/secretText.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace hvn {
namespace php {
namespace {

const char* const unknownError = "Unknown error occurred";

thread_local moduleGlobals t_globals = {unknownError, E_ERROR};
thread_local char t_fatalText[1024];
// Static storage: survives a long jump out of the interpreter's allocator.
thread_local std::string t_exceptionText;

}  // namespace

moduleGlobals& globals()
{
    return t_globals;
}

void resetGlobals()
{
    t_globals.message = unknownError;
    t_globals.code = E_ERROR;
}

outcome setFatal(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 bytes is cut off. A second fatal error on the same thread overwrites the
    // first, as both use this buffer.
    std::vsnprintf(t_fatalText, sizeof t_fatalText, format, ap);
    va_end(ap);
    t_globals.message = t_fatalText;
    t_globals.code = E_ERROR;
    return outcome::fatal;
}

outcome setException(const char* text)
{
    // Library messages may quote a URI: its password stays behind.
    t_exceptionText = text ? hidePasswords(text) : unknownError;
    return outcome::exception;
}

void finish(outcome o)
{
    switch (o)
    {
    case outcome::fatal:
        // The message goes in as an argument, so a percent sign in it is not read as a format.
        zend_error(t_globals.code, "%s", t_globals.message);
        break;
    case outcome::exception:
        zend_throw_exception(zend_ce_exception, t_exceptionText.c_str(), -3);
        break;
    case outcome::done:
    case outcome::pending:
        break;
    }
}

void wrongParamCount()
{
    zend_error(E_WARNING, "Wrong parameter count for %s()", get_active_function_name());
}

}  // namespace php
}  // namespace hvn
