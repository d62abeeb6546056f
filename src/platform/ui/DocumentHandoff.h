#pragma once

#include <string>
#include <vector>

namespace platform {
class Url;
}

namespace ui {

// Finds the programs that can open a file and hands the file to one. The
// desktop plugs in one that reads the applications' desktop entries; the
// default records.
class DocumentHandoff {
public:
    virtual ~DocumentHandoff() = default;
    virtual std::vector<std::string> applicationsForUrl(const platform::Url& url) = 0;
    // True when the program took the file.
    virtual bool send(const platform::Url& url, const std::string& application) = 0;
};

}  // namespace ui
