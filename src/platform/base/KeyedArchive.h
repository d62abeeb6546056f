#pragma once

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Keyed archives as files. Writing replaces the file atomically through the file
// manager, so a crash during a save leaves the old archive or the new one, whole.
class KeyedArchive {
public:
    static bool writeRootArray(const std::string& path, const std::vector<std::shared_ptr<Archivable>>& objects);
    // Nothing when the file is missing or unreadable, is no archive, or its root
    // is no array; undecodable elements are left out.
    static std::optional<std::vector<std::shared_ptr<Archivable>>> readRootArray(const std::string& path);
};

}  // namespace platform
