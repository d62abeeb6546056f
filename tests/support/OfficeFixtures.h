#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

// Office files made byte by byte for the tests that need them: ones that
// cannot be opened, and ones with a detail the office cannot be asked to write.
class OfficeFixtures {
public:
    using Members = std::vector<std::pair<std::string, std::string>>;

    // A zip archive of uncompressed members, in order.
    static std::string storedZip(const Members& members);
    // A text document whose content is encrypted: opening it asks for a password.
    static bool writePasswordProtected(const std::string& path);
    // A word-processing document cut off in the middle of its archive.
    static bool writeTruncated(const std::string& path);
    // A spreadsheet (.xlsx) of three rows of three numbers, saved with its cell
    // cursor on the 0-based column and row given.
    static bool writeSheetWithCursor(const std::string& path, int column, int row);
    // A presentation (.odp) of the automatic styles and pages given, as the
    // body of its content.xml.
    static bool writePresentation(const std::string& path, const std::string& styles, const std::string& pages);
};

}  // namespace orvanta::test
