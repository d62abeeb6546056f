#pragma once

#include "platform/base/Date.h"

#include <cstdint>

namespace platform {

// What the file manager tells about one item. A symbolic link is described
// itself, not the item it points to, unless links were followed.
struct FileAttributes {
    enum class Type { Regular, Directory, SymbolicLink, Other };

    Type type = Type::Other;
    std::int64_t size = 0;
    Date modificationDate;

    bool isDirectory() const { return type == Type::Directory; }
};

}  // namespace platform
