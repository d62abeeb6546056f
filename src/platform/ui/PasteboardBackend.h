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
    // Whether text is there, asked without fetching it where the store can.
    virtual bool hasString() { return string().has_value(); }
    virtual void setString(const std::string& text) = 0;
};

}  // namespace ui
