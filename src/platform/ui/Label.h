#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <optional>

namespace ui {

enum class TextAlignment { Left, Center, Right, Natural };

// Setting text drops the attributed text and the other way round; text()
// always gives the plain characters shown.
class Label : public View {
public:
    Label() { setUserInteractionEnabled(false); }
    std::string className() const override { return "Label"; }

    std::string text() const { return attributed_ ? attributed_->string() : text_; }
    void setText(std::string text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);

    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    Font font() const { return font_; }
    void setFont(Font font) { font_ = font; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines) { lines_ = lines; }
    // Room kept between the edges and the text, for a label that shows its
    // own background (a notice).
    EdgeInsets textInsets() const { return insets_; }
    void setTextInsets(EdgeInsets insets) { insets_ = insets; setNeedsLayout(); }
    // The height the text takes wrapped at the label's width, insets included.
    double wrappedHeight(double width) const;

    // Width estimated from the font size: the front-end measures for real.
    Size sizeThatFits(Size size) const override;

private:
    std::string text_;
    std::optional<AttributedString> attributed_;
    Color textColor_ = Color::blackColor();
    Font font_;
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    EdgeInsets insets_;
};

}  // namespace ui
