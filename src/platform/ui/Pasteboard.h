#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class PasteboardBackend;

// The general pasteboard, plain text only. The change count grows by one on
// every write through it.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    std::optional<std::string> string() const;
    void setString(const std::string& text);
    bool hasStrings() const;
    std::int64_t changeCount() const { return changeCount_; }

    // Null puts back the in-memory store (empty).
    void setBackend(std::shared_ptr<PasteboardBackend> backend);

private:
    Pasteboard();
    std::shared_ptr<PasteboardBackend> backend_;
    std::int64_t changeCount_ = 0;
};

}  // namespace ui
