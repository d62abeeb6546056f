#include "platform/base/UserLocale.h"

#include <exception>

namespace platform {

const std::locale& userLocale()
{
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

}  // namespace platform
