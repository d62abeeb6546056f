#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class PasteboardBackend;

// The general pasteboard, plain text only. The change count grows by one on
// every write through it and whenever the text is found changed by someone
// else (another program copying to the desktop clipboard).
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    std::optional<std::string> string() const;
    void setString(const std::string& text);
    bool hasStrings() const;
    std::int64_t changeCount() const;

    // Null puts back the in-memory store (empty).
    void setBackend(std::shared_ptr<PasteboardBackend> backend);

private:
    Pasteboard();
    std::shared_ptr<PasteboardBackend> backend_;
    // The text as last written or seen; a difference found on reading the count
    // is a change made outside.
    mutable std::optional<std::string> lastSeen_;
    mutable std::int64_t changeCount_ = 0;
};

}  // namespace ui
