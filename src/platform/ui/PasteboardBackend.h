#pragma once

#include <optional>
#include <string>

namespace ui {

// Where the general pasteboard keeps its text: memory by default, the
// desktop's clipboard when the front-end plugs it in.
class PasteboardBackend {
public:
    virtual ~PasteboardBackend() = default;
    virtual std::optional<std::string> string() = 0;
    virtual void setString(const std::string& text) = 0;
};

}  // namespace ui
