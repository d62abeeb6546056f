#include "platform/ui/TextField.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t previousBoundary(const std::string& text, std::size_t offset)
{
    if (offset == 0)
        return 0;
    --offset;
    while (offset > 0 && isContinuation(text[offset]))
        --offset;
    return offset;
}

std::size_t nextBoundary(const std::string& text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    ++offset;
    while (offset < text.size() && isContinuation(text[offset]))
        ++offset;
    return offset;
}

std::size_t onBoundary(const std::string& text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && isContinuation(text[offset]))
        --offset;
    return offset;
}

const std::string kBullet = "\u2022";

}  // namespace

void TextField::setText(std::string text)
{
    text_ = std::move(text);
    anchor_ = caret_ = text_.size();
}

TextRange TextField::selectedRange() const
{
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

void TextField::setSelectedRange(TextRange range)
{
    anchor_ = onBoundary(text_, range.start);
    caret_ = onBoundary(text_, std::max(range.start, range.end));
}

std::string TextField::displayedText() const
{
    if (!secure_)
        return text_;
    std::string dots;
    for (char c : text_) {
        if (!isContinuation(c))
            dots += kBullet;
    }
    return dots;
}

std::size_t TextField::displayedOffset(std::size_t offset) const
{
    if (!secure_)
        return offset;
    auto characters = std::count_if(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text_.size())),
        [](char c) { return !isContinuation(c); });
    return static_cast<std::size_t>(characters) * kBullet.size();
}

double TextField::textScroll() const
{
    double room = bounds().width() - 2 * kTextInset;
    double caretX = TextMetrics::advance(displayedText().substr(0, displayedOffset(caret_)), font_);
    return std::max(0.0, caretX - room);
}

void TextField::replaceSelection(const std::string& replacement)
{
    auto range = selectedRange();
    text_.replace(range.start, range.end - range.start, replacement);
    anchor_ = caret_ = range.start + replacement.size();
    sendActionsForControlEvents(ControlEvents::EditingChanged);
}

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled() && window() != nullptr;
}

void TextField::insertText(const std::string& text)
{
    replaceSelection(text);
}

void TextField::deleteBackward()
{
    if (selectedRange().isEmpty()) {
        if (caret_ == 0)
            return;
        anchor_ = previousBoundary(text_, caret_);
    }
    replaceSelection("");
}

void TextField::deleteForward()
{
    if (selectedRange().isEmpty()) {
        if (caret_ == text_.size())
            return;
        anchor_ = nextBoundary(text_, caret_);
    }
    replaceSelection("");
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

bool TextField::moveCaret(CaretMovement movement, bool extendSelection)
{
    auto range = selectedRange();
    std::size_t to = caret_;
    switch (movement) {
    case CaretMovement::Left:
        // Without Shift, a selection collapses to its start rather than moving past it.
        to = !extendSelection && !range.isEmpty() ? range.start : previousBoundary(text_, caret_);
        break;
    case CaretMovement::Right:
        to = !extendSelection && !range.isEmpty() ? range.end : nextBoundary(text_, caret_);
        break;
    case CaretMovement::LineStart:
    case CaretMovement::DocumentStart:
        to = 0;
        break;
    case CaretMovement::LineEnd:
    case CaretMovement::DocumentEnd:
        to = text_.size();
        break;
    case CaretMovement::Up:
    case CaretMovement::Down:
    case CaretMovement::PageUp:
    case CaretMovement::PageDown:
        return false;
    }
    caret_ = to;
    if (!extendSelection)
        anchor_ = caret_;
    return true;
}

bool TextField::canPerformEditAction(EditAction action) const
{
    switch (action) {
    case EditAction::Copy:
        return !secure_ && !selectedRange().isEmpty();
    case EditAction::Cut:
        return isEnabled() && !secure_ && !selectedRange().isEmpty();
    case EditAction::Paste:
        return isEnabled() && Pasteboard::generalPasteboard().hasStrings();
    case EditAction::SelectAll:
        return !text_.empty();
    }
    return false;
}

void TextField::performEditAction(EditAction action)
{
    if (!canPerformEditAction(action))
        return;
    auto range = selectedRange();
    switch (action) {
    case EditAction::Copy:
        Pasteboard::generalPasteboard().setString(text_.substr(range.start, range.end - range.start));
        break;
    case EditAction::Cut:
        Pasteboard::generalPasteboard().setString(text_.substr(range.start, range.end - range.start));
        replaceSelection("");
        break;
    case EditAction::Paste:
        replaceSelection(Pasteboard::generalPasteboard().string().value_or(""));
        break;
    case EditAction::SelectAll:
        anchor_ = 0;
        caret_ = text_.size();
        break;
    }
}

std::size_t TextField::offsetAt(double x) const
{
    auto shown = displayedText();
    double target = x - kTextInset + textScroll();
    std::size_t best = 0;
    double bestDistance = std::abs(target);
    for (std::size_t offset = nextBoundary(text_, 0); offset > best; offset = nextBoundary(text_, offset)) {
        double distance = std::abs(TextMetrics::advance(shown.substr(0, displayedOffset(offset)), font_) - target);
        if (distance >= bestDistance)
            break;
        best = offset;
        bestDistance = distance;
    }
    return best;
}

bool TextField::handleTap(Point point)
{
    if (!isEnabled())
        return true;
    std::size_t offset = offsetAt(point.x);
    becomeFirstResponder();
    anchor_ = caret_ = offset;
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
