#pragma once
// The one exception type of the class library.  It carries its message and
// its status as Boost error information (tags tagMsg and tagCode); what()
// is the standard one and carries no message.  Convenience layers throw it
// through nstable::throwError; the call layer itself reports statuses.

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>
#include <boost/exception/error_info.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>

namespace hvn {
namespace rtl {

struct tagMsg;
struct tagCode;
typedef boost::error_info<tagMsg, std::string> errMessage;
typedef boost::error_info<tagCode, int> errCode;
// When no call library or engine library loads: the file names tried, in
// order and separated by ", ", and the loader's last message.
struct tagLibraries;
struct tagLoadError;
typedef boost::error_info<tagLibraries, std::string> errLibraries;
typedef boost::error_info<tagLoadError, std::string> errLoadError;

struct exception_base : virtual std::exception, virtual boost::exception
{
};

struct exception : virtual exception_base
{
};

/// The attached message, or NULL when none is attached.
inline const std::string* getMsg(const exception& e)
{
    return boost::get_error_info<errMessage>(e);
}

/// The attached status, or NULL when none is attached.
inline const int* getCode(const exception& e)
{
    return boost::get_error_info<errCode>(e);
}

}  // namespace rtl
}  // namespace hvn
