/*
 * Implements the label's two text setters, which each clear the other form and request layout, and
 * its two size estimates.
 */
#include "platform/ui/Label.h"

#include "platform/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace ui {

void Label::setText(std::string text)
{
    text_ = std::move(text);
    attributed_.reset();
    setNeedsLayout();
}

void Label::setAttributedText(std::optional<AttributedString> text)
{
    attributed_ = std::move(text);
    text_.clear();
    setNeedsLayout();
}

Size Label::sizeThatFits(Size) const
{
    std::string s = text();
    std::size_t characters = 0;
    for (unsigned char c : s) {
        // Skipping UTF-8 continuation bytes counts characters, not bytes. Example: 10 characters
        // at font size 20 give a width of 110 plus the side insets.
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    return {static_cast<double>(characters) * font_.size * 0.55 + insets_.left + insets_.right,
        font_.size * 1.2 + insets_.top + insets_.bottom};
}

double Label::wrappedHeight(double width) const
{
    double inner = std::max(0.0, width - insets_.left - insets_.right);
    return std::ceil(TextMetrics::wrappedSize(text(), font_, inner).height) + insets_.top + insets_.bottom;
}

}  // namespace ui
