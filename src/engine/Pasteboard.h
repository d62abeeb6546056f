#pragma once

#include "vexo/TULKPasteboard.h"

namespace orvanta {

// The clipboard handed to every document screen: plain text on the system's
// general pasteboard, with reading and writing switched separately. It keeps no
// text of its own; every call reaches the general pasteboard at that moment.
class Pasteboard final : public vexo::TULKPasteboard {
public:
    bool TULKPasteboard_hasStrings() const override;
    std::optional<std::string> TULKPasteboard_string() const override;
    void TULKPasteboard_setString(const std::string& text) override;
    std::int64_t TULKPasteboard_changeCount() const override;

    bool systemPasteboardInEnabled() const { return systemPasteboardInEnabled_; }
    void setSystemPasteboardInEnabled(bool value) { systemPasteboardInEnabled_ = value; }
    bool systemPasteboardOutEnabled() const { return systemPasteboardOutEnabled_; }
    void setSystemPasteboardOutEnabled(bool value) { systemPasteboardOutEnabled_ = value; }

private:
    bool systemPasteboardInEnabled_ = true;
    bool systemPasteboardOutEnabled_ = true;
};

}  // namespace orvanta
