#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexo {

// What the office is given to open is bounded, so that a small file that
// expands without end (a package whose parts inflate to gigabytes, a part of
// endless text) or a very large one cannot hold the office for minutes or take
// the computer's memory: such a file is refused before the office sees it.
// Within the bounds a document takes the office at most about 1.5 GB and half
// a minute to load (a 16 MB CSV file: 1.4 GB, 10 s; 16 MB of a text
// document's markup: 250 MB, 36 s; the load time grows faster than the
// markup does, and 90 MB of it did not load in ten minutes).
//
// A package (a zip file: the office's own formats and Office Open XML) is
// measured by what its parts actually inflate to, not by the sizes it
// declares, reading no more than the bounds allow. Runs on any thread.
class OpeningLimits {
public:
    struct Bounds {
        // Any file.
        std::uint64_t fileBytes = std::uint64_t(256) << 20;
        // Text and CSV, which the office reads whole into cells and lines
        // (it takes about forty times their size).
        std::uint64_t textBytes = std::uint64_t(16) << 20;
        // A package's parts, inflated, and among them its markup (XML).
        std::uint64_t expandedBytes = std::uint64_t(512) << 20;
        std::uint64_t markupBytes = std::uint64_t(16) << 20;
        std::uint64_t parts = 20000;
    };

    // Nothing when the file may be opened; otherwise why not, in a few words
    // for a log (the user is told that the document is too large).
    static std::optional<std::string> refusal(const std::string& path);
    static std::optional<std::string> refusal(const std::string& path, const Bounds& bounds);
};

}  // namespace vexo
