#pragma once

#include <optional>
#include <string>

namespace vexo {

// The office's private profile. A profile the office has never run with
// makes it run its graphics self-tests at start, most of its start time and
// of no use to the program: a new profile is told the office's version, the
// one it records once it has run.
class LokProfile {
public:
    // Prepares the profile folder for the office installed at installPath
    // (its program folder) before the office starts with it.
    static void prepare(const std::string& profilePath, const std::string& installPath);

    // The office's version as its own settings name it ("7.4"), from the
    // text of its main settings file; nothing when they name none.
    static std::optional<std::string> officeVersion(const std::string& mainSettings);
};

}  // namespace vexo
