#pragma once

#include "platform/base/Url.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Bookmark data for file URLs: a small self-describing record of the file's
// path, with the links of its folder resolved, and its identity on the disk
// (for a link, that of what it points to): device and inode, with the birth
// time and the generation number where the file system keeps them.
//
// Resolving answers the path when an item is there. When the path is gone, a
// file in the same folder is answered instead only when it is the same file
// (it was renamed): same device and inode, and the same birth time or
// generation. The inode alone proves nothing, since a file system gives a
// freed inode to the next new file at once; a bookmark without birth time or
// generation (an older one, or from a file system that keeps neither) follows
// no rename. Anything else, including data that is not a bookmark, resolves to
// nothing.
class Bookmark {
public:
    // Nothing for a URL that is not a file URL or names no existing item.
    static std::optional<std::vector<std::uint8_t>> dataForURL(const Url& url);
    static std::optional<Url> resolve(const std::vector<std::uint8_t>& data);
};

}  // namespace platform
