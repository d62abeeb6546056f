#pragma once

#include <optional>
#include <string>

namespace orvanta::test {

// The content of one entry of a zip archive (an office document), stored or
// deflated; nothing when the archive cannot be read or has no such entry.
std::optional<std::string> readZipEntry(const std::string& archivePath, const std::string& entryName);

}  // namespace orvanta::test
