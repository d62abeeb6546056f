#pragma once

#include "platform/base/Url.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Bookmark data for file URLs: a small self-describing record of the file's
// path, with the links of its folder resolved, and its identity on the disk
// (device and inode; for a link, those of what it points to).
//
// Resolving answers the path when an item is there. When the path is gone, a
// file with the same identity in the same folder (the file was renamed) is
// answered instead. Anything else, including data that is not a bookmark,
// resolves to nothing.
class Bookmark {
public:
    // Nothing for a URL that is not a file URL or names no existing item.
    static std::optional<std::vector<std::uint8_t>> dataForURL(const Url& url);
    static std::optional<Url> resolve(const std::vector<std::uint8_t>& data);
};

}  // namespace platform
