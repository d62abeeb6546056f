#include "platform/ui/TextField.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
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

// Letters, digits and every character outside ASCII make words.
enum class CharacterKind { Word, Space, Other };

CharacterKind kindAt(const std::string& text, std::size_t offset)
{
    auto c = static_cast<unsigned char>(text[offset]);
    if (c >= 0x80 || std::isalnum(c) || c == '_' || c == '\'')
        return CharacterKind::Word;
    return std::isspace(c) ? CharacterKind::Space : CharacterKind::Other;
}

// The word of the character at the offset: the run of characters of its kind
// around it; a punctuation mark stands alone.
TextRange wordRange(const std::string& text, std::size_t at)
{
    if (text.empty())
        return {};
    auto kind = kindAt(text, at);
    if (kind == CharacterKind::Other)
        return {at, nextBoundary(text, at)};
    std::size_t start = at;
    while (start > 0 && kindAt(text, previousBoundary(text, start)) == kind)
        start = previousBoundary(text, start);
    std::size_t end = nextBoundary(text, at);
    while (end < text.size() && kindAt(text, end) == kind)
        end = nextBoundary(text, end);
    return {start, end};
}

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
    if (wrapsText())
        return 0;
    double room = bounds().width() - 2 * kTextInset;
    double caretX = TextMetrics::advance(displayedText().substr(0, displayedOffset(caret_)), font_);
    return std::max(0.0, caretX - room);
}

void TextField::setWrapsText(bool wraps)
{
    wraps_ = wraps;
    setNeedsLayout();
}

double TextField::lineHeight() const
{
    return std::ceil(font_.size * 1.3);
}

double TextField::textWidth(std::size_t from, std::size_t to) const
{
    // Measured where it is: no copy of the whole text for each measure, since
    // wrapping measures every boundary of a line.
    if (!secure_)
        return TextMetrics::advance(text_.substr(from, to - from), font_);
    auto shown = displayedText();
    std::size_t start = displayedOffset(from);
    return TextMetrics::advance(shown.substr(start, displayedOffset(to) - start), font_);
}

std::vector<TextRange> TextField::linesAt(double width) const
{
    if (!wrapsText() || text_.empty())
        return { { 0, text_.size() } };
    double room = std::max(1.0, width - 2 * kTextInset);
    std::vector<TextRange> result;
    std::size_t start = 0;
    while (start < text_.size()) {
        // The longest run from start that fits, ending after a space if it can.
        std::size_t fits = nextBoundary(text_, start);
        std::size_t afterSpace = 0;
        for (std::size_t end = fits; end <= text_.size(); end = nextBoundary(text_, end)) {
            // Spaces at a line's end hang over its edge, as in any editor.
            bool spaceBefore = text_[previousBoundary(text_, end)] == ' ';
            if (!spaceBefore && textWidth(start, end) > room)
                break;
            fits = end;
            if (spaceBefore)
                afterSpace = end;
            if (end == text_.size())
                break;
        }
        std::size_t end = fits == text_.size() || afterSpace == 0 ? fits : afterSpace;
        result.push_back({ start, end });
        start = end;
    }
    return result;
}

std::vector<TextRange> TextField::lines() const
{
    return linesAt(bounds().width());
}

std::size_t TextField::lineOf(const std::vector<TextRange>& all, std::size_t offset)
{
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A boundary where a line breaks belongs to the line it starts.
        if (offset < all[i].end || i + 1 == all.size())
            return i;
    }
    return 0;
}

Point TextField::caretPoint(std::size_t offset) const
{
    return caretPoint(lines(), offset);
}

Point TextField::caretPoint(const std::vector<TextRange>& all, std::size_t offset) const
{
    offset = onBoundary(text_, offset);
    if (!wrapsText())
        return { kTextInset - textScroll() + textWidth(0, offset), (bounds().height() - lineHeight()) / 2 };
    auto line = lineOf(all, offset);
    return { kTextInset + textWidth(all[line].start, offset), kTextInset + static_cast<double>(line) * lineHeight() };
}

Size TextField::sizeThatFits(Size size) const
{
    double width = size.width > 0 ? size.width : bounds().width();
    double height = static_cast<double>(linesAt(width).size()) * lineHeight() + 2 * kTextInset;
    return { width, height };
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
    case CaretMovement::Down: {
        if (!wrapsText())
            return false;
        // One wrap of the text serves every step of the move.
        auto all = lines();
        auto line = lineOf(all, caret_);
        bool up = movement == CaretMovement::Up;
        if (up ? line == 0 : line + 1 >= all.size()) {
            to = up ? 0 : text_.size();
            break;
        }
        auto point = caretPoint(all, caret_);
        to = offsetAt(all, { point.x, point.y + (up ? -0.5 : 1.5) * lineHeight() });
        break;
    }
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
    case EditAction::Undo:
        return false;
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
    case EditAction::Undo:
        break;
    }
}

std::size_t TextField::offsetAt(Point point) const
{
    return offsetAt(lines(), point);
}

std::size_t TextField::offsetAt(const std::vector<TextRange>& all, Point point) const
{
    std::size_t line = 0;
    if (wrapsText()) {
        double row = std::floor((point.y - kTextInset) / lineHeight());
        line = static_cast<std::size_t>(std::clamp(row, 0.0, static_cast<double>(all.size() - 1)));
    }
    auto range = all[line];
    double target = point.x - kTextInset + textScroll();
    std::size_t best = range.start;
    double bestDistance = std::abs(target);
    // The break after a wrapped line's last space is the next line's start.
    std::size_t last = line + 1 < all.size() ? previousBoundary(text_, range.end) : range.end;
    for (std::size_t offset = nextBoundary(text_, range.start); offset <= last && offset > best;
         offset = nextBoundary(text_, offset)) {
        double distance = std::abs(textWidth(range.start, offset) - target);
        if (distance >= bestDistance)
            break;
        best = offset;
        bestDistance = distance;
    }
    return best;
}

std::size_t TextField::characterAt(Point point) const
{
    auto all = lines();
    auto boundary = offsetAt(all, point);
    if (text_.empty())
        return 0;
    // The character under the point lies left of the nearest boundary when
    // the point is left of that boundary.
    auto caret = caretPoint(all, boundary);
    if (boundary > 0 && (boundary == text_.size() || point.x < caret.x))
        return previousBoundary(text_, boundary);
    return boundary;
}

bool TextField::handleTap(Point point)
{
    if (!isEnabled())
        return true;
    std::size_t offset = offsetAt(point);
    becomeFirstResponder();
    anchor_ = caret_ = offset;
    return true;
}

bool TextField::handleDrag(Point from, Point to)
{
    if (!isEnabled())
        return true;
    // Both ends are read against the text as it lies at the press.
    std::size_t start = offsetAt(from);
    std::size_t end = offsetAt(to);
    becomeFirstResponder();
    anchor_ = start;
    caret_ = end;
    return true;
}

bool TextField::handleDoubleTap(Point point)
{
    if (!isEnabled())
        return true;
    becomeFirstResponder();
    if (secure_) {
        anchor_ = 0;
        caret_ = text_.size();
        return true;
    }
    auto range = wordRange(text_, characterAt(point));
    anchor_ = range.start;
    caret_ = range.end;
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
