#include "rtl/exception.h"

namespace hvn {
namespace php {

template <class F>
outcome guarded(F&& body)
{
    try
    {
        body();
        return outcome::done;
    }
    catch (const fatalError& e)
    {
        return setFatal("%s", e.what());
    }
    catch (const rtl::exception& e)
    {
        const std::string* msg = rtl::getMsg(e);
        return setException(msg ? msg->c_str() : "Unknown error occurred");
    }
    catch (const std::exception& e)
    {
        return setException(e.what());
    }
    catch (...)
    {
        // Nothing may leave into the interpreter's C frames.
        return setException("Unknown error occurred");
    }
}

}  // namespace php
}  // namespace hvn
