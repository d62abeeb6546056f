#pragma once

#include "platform/base/Error.h"

#include <optional>
#include <string>

namespace desktop {

// Documents/Inbox: where files handed in by other programs are copied before
// the application sees them, so that the user's original is never touched.
class Inbox {
public:
    static std::string path();
    // A copy of the file in the inbox under its own name, or "name-1.ext",
    // "name-2.ext"... when that is taken. Nothing when it cannot be copied,
    // with why in failure when given.
    static std::optional<std::string> copyIn(const std::string& path, platform::Error* failure = nullptr);
};

}  // namespace desktop
