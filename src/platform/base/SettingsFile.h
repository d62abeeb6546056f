#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Reads a small file of settings without being held up or swamped by what
// sits at its name: only a regular file of at most maximumBytes is read. A
// pipe, a device, a folder or a larger file is refused with the reason, and
// opening never waits (a pipe with no writer would). With FollowLinks::No a
// link at the name is refused too, for files only this program writes.
class SettingsFile {
public:
    enum class FollowLinks { No, Yes };

    struct Contents {
        bool missing = false;
        // The file's text, or nothing when it is missing or refused.
        std::optional<std::string> text;
        // Why it was refused, for a message after the file's name.
        std::string problem;
    };

    static Contents read(const std::string& path, std::size_t maximumBytes, FollowLinks follow = FollowLinks::Yes);
};

}  // namespace platform
