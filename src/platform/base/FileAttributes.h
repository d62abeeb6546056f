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
    // The same instant in whole nanoseconds, exact for comparing.
    std::int64_t modificationNanoseconds = 0;
    // The item's number on its file system and the file system's.
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    // The permission bits (rwx for owner, group and others).
    unsigned permissions = 0;

    bool isDirectory() const { return type == Type::Directory; }
};

}  // namespace platform
