#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexo {

// The clipboard a document screen copies to and pastes from, plain text only.
// The application implements it; the screen calls it on the main thread.
class TULKPasteboard {
public:
    virtual ~TULKPasteboard() = default;

    virtual bool TULKPasteboard_hasStrings() const = 0;
    virtual std::optional<std::string> TULKPasteboard_string() const = 0;
    virtual void TULKPasteboard_setString(const std::string& text) = 0;
    virtual std::int64_t TULKPasteboard_changeCount() const = 0;
};

}  // namespace vexo
