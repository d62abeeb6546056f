#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services::dropbox {

// The content hash Dropbox gives a file in its metadata: the file in blocks
// of 4 MiB (the last one shorter), the SHA-256 digest of each block, and the
// SHA-256 digest of those digests one after another, in lower-case hex.
// An empty file hashes no block.
class DropboxContentHash {
public:
    static constexpr std::size_t BlockSize = 4 * 1024 * 1024;

    static std::string of(std::string_view bytes);
    // The file read from disk a piece at a time; nothing when it cannot be read.
    static std::optional<std::string> ofFile(const std::string& path);
};

}  // namespace services::dropbox
