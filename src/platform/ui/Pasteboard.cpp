#include "platform/ui/Pasteboard.h"

#include "platform/ui/PasteboardBackend.h"

namespace ui {

namespace {

class MemoryPasteboard : public PasteboardBackend {
public:
    std::optional<std::string> string() override { return text_; }
    void setString(const std::string& text) override { text_ = text; }

private:
    std::optional<std::string> text_;
};

}  // namespace

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

Pasteboard::Pasteboard() : backend_(std::make_shared<MemoryPasteboard>()) {}

std::optional<std::string> Pasteboard::string() const
{
    return backend_->string();
}

void Pasteboard::setString(const std::string& text)
{
    backend_->setString(text);
    lastSeen_ = text;
    ++changeCount_;
}

bool Pasteboard::hasStrings() const
{
    return backend_->hasString();
}

std::int64_t Pasteboard::changeCount() const
{
    auto now = backend_->string();
    if (now != lastSeen_) {
        lastSeen_ = std::move(now);
        ++changeCount_;
    }
    return changeCount_;
}

void Pasteboard::setBackend(std::shared_ptr<PasteboardBackend> backend)
{
    backend_ = backend ? std::move(backend) : std::make_shared<MemoryPasteboard>();
    lastSeen_ = backend_->string();
}

}  // namespace ui
