#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// The content of one entry of a zip archive (an office document), stored or
// deflated; nothing when the archive cannot be read or has no such entry.
std::optional<std::string> readZipEntry(const std::string& archivePath, const std::string& entryName);
// The names of the entries of a zip archive, in order; none when it cannot be read.
std::vector<std::string> zipEntryNames(const std::string& archivePath);

}  // namespace orvanta::test
