#include "platform/ui/Label.h"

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
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    return {static_cast<double>(characters) * font_.size * 0.55, font_.size * 1.2};
}

}  // namespace ui
