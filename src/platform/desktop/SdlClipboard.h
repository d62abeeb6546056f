#pragma once

#include "platform/ui/PasteboardBackend.h"

namespace desktop {

// The general pasteboard on the desktop clipboard (text).
class SdlClipboard : public ui::PasteboardBackend {
public:
    std::optional<std::string> string() override;
    bool hasString() override;
    void setString(const std::string& text) override;
};

}  // namespace desktop
