#include "platform/base/Error.h"

#include <cstring>

namespace platform {

Error Error::posix(int errnum)
{
    char buffer[256] = {};
    // The GNU strerror_r may answer a static text instead of filling the buffer.
    const char* text = strerror_r(errnum, buffer, sizeof buffer);
    return Error(PosixDomain, errnum, text ? text : "Unknown error");
}

}  // namespace platform
