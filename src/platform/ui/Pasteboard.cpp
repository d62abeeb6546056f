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
    ++changeCount_;
}

bool Pasteboard::hasStrings() const
{
    return backend_->string().has_value();
}

void Pasteboard::setBackend(std::shared_ptr<PasteboardBackend> backend)
{
    backend_ = backend ? std::move(backend) : std::make_shared<MemoryPasteboard>();
}

}  // namespace ui
