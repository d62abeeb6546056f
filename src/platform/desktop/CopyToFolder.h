#pragma once

#include <string>

namespace desktop {

// The share sheet's Copy to Folder: puts a copy of a file into the folder the
// user typed, under the file's own name. It never replaces a file unless asked
// to, and every failure comes back with a sentence in plain words that says
// why, for the sheet to show.
class CopyToFolder {
public:
    enum class Outcome {
        Copied,
        // A file of that name is in the folder: ask, then copy with replace.
        NameTaken,
        Failed,
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        // The copy's path (also when the name is taken).
        std::string target;
        // Why it failed; empty otherwise.
        std::string reason;
    };

    // A leading "~" stands for the home folder; surrounding spaces are dropped.
    static Result copy(const std::string& file, const std::string& folder, bool replace);
};

}  // namespace desktop
