#include "platform/ui/TextField.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/Window.h"

namespace ui {

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled() && window() != nullptr;
}

void TextField::insertText(const std::string& text)
{
    text_ += text;
    sendActionsForControlEvents(ControlEvents::EditingChanged);
}

void TextField::deleteBackward()
{
    if (text_.empty())
        return;
    std::size_t n = text_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80)
        --n;
    text_.erase(n);
    sendActionsForControlEvents(ControlEvents::EditingChanged);
}

void TextField::returnKey()
{
    auto keepAlive = shared_from_this();
    bool should = true;
    if (auto d = delegate())
        should = d->textFieldShouldReturn(*this);
    if (should)
        sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit | ControlEvents::PrimaryActionTriggered);
}

bool TextField::canPerformEditAction(EditAction action) const
{
    switch (action) {
    case EditAction::Copy:
        return !secure_ && !text_.empty();
    case EditAction::Paste:
        return isEnabled() && Pasteboard::generalPasteboard().hasStrings();
    case EditAction::SelectAll:
        return false;
    }
    return false;
}

void TextField::performEditAction(EditAction action)
{
    if (!canPerformEditAction(action))
        return;
    if (action == EditAction::Copy)
        Pasteboard::generalPasteboard().setString(text_);
    else if (action == EditAction::Paste)
        insertText(Pasteboard::generalPasteboard().string().value_or(""));
}

bool TextField::handleTap(Point)
{
    if (isEnabled())
        becomeFirstResponder();
    return true;
}

void TextField::didBecomeFirstResponder()
{
    sendActionsForControlEvents(ControlEvents::EditingDidBegin);
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
}

void TextField::didResignFirstResponder()
{
    sendActionsForControlEvents(ControlEvents::EditingDidEnd);
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
}

}  // namespace ui
