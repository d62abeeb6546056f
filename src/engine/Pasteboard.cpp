#include "engine/Pasteboard.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/ProcessInfo.h"

namespace orvanta {

namespace {

ui::Pasteboard& general()
{
    return ui::Pasteboard::generalPasteboard();
}

}  // namespace

bool Pasteboard::TULKPasteboard_hasStrings() const
{
    if (!systemPasteboardInEnabled_)
        return false;
    // Older systems could not answer hasStrings; there the text itself decides.
    if (ui::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({ 10, 0, 0 }))
        return general().hasStrings();
    return general().string().has_value();
}

std::optional<std::string> Pasteboard::TULKPasteboard_string() const
{
    if (!systemPasteboardInEnabled_)
        return std::nullopt;
    return general().string();
}

void Pasteboard::TULKPasteboard_setString(const std::string& text)
{
    if (systemPasteboardOutEnabled_)
        general().setString(text);
}

std::int64_t Pasteboard::TULKPasteboard_changeCount() const
{
    return systemPasteboardInEnabled_ ? general().changeCount() : 0;
}

}  // namespace orvanta
