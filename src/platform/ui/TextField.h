#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class TextFieldDelegate;

enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Done, Continue };
enum class KeyboardType { Default, AsciiCapable, NumbersAndPunctuation, Url, NumberPad, PhonePad, EmailAddress, WebSearch };

// Byte offsets into UTF-8 text, always on character boundaries; empty is a
// caret.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool isEmpty() const { return start == end; }
    bool operator==(const TextRange&) const = default;
};

// A text field that edits as on any desktop: a caret that keys and
// clicks move, a selection (Shift with a movement, select all, a drag of the
// mouse, a double click on a word) that typing replaces, and copy, cut and paste through the general pasteboard. Typing
// reaches it through the first responder; every change of the text by the
// user sends EditingChanged, and return asks the delegate and sends
// EditingDidEndOnExit. Setting text in code sends nothing and puts the caret
// at the end.
//
// It shows one line that scrolls sideways with the caret, or, with wrapsText,
// as many lines as the text needs at the field's width (sizeThatFits gives
// the height), which up and down move between.
class TextField : public Control {
public:
    // Between the field's edges and its text.
    static constexpr double kTextInset = 6;

    std::string className() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    TextRange selectedRange() const;
    // Clamped to the text and moved back onto character boundaries.
    void setSelectedRange(TextRange range);
    std::size_t caretOffset() const { return caret_; }
    // What is drawn: the text, or one bullet a character when secure.
    std::string displayedText() const;
    // Where in displayedText() a byte offset of text() falls.
    std::size_t displayedOffset(std::size_t offset) const;
    // How far the text is shifted left so that the caret stays inside the
    // field when the text is wider than it; never for wrapped text.
    double textScroll() const;

    bool wrapsText() const { return wraps_ && !secure_; }
    void setWrapsText(bool wraps);
    double lineHeight() const;
    // The lines shown, as ranges of text(): one unless the text wraps. Lines
    // break after the spaces between words, and inside a word only when it is
    // wider than a line.
    std::vector<TextRange> lines() const;
    // Where the caret stands before the byte offset: x of the boundary and the
    // top of its line, in the field's coordinates.
    Point caretPoint(std::size_t offset) const;
    // One line's height, or with wrapsText the height of all the lines, at
    // the size's width (the field's own when zero).
    Size sizeThatFits(Size size) const override;
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    Font font() const { return font_; }
    void setFont(Font font) { font_ = font; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }

    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

    bool isEditing() const { return isFirstResponder(); }

    // Only an enabled field in a window takes typing.
    bool canBecomeFirstResponder() const override;

    bool canInsertText() const override { return isEnabled(); }
    // Replaces the selection.
    void insertText(const std::string& text) override;
    // The selection, or else the character (not byte) before the caret.
    void deleteBackward() override;
    // The selection, or else the character after the caret.
    void deleteForward() override;
    void returnKey() override;
    // Up and down have nowhere to go in one line.
    bool moveCaret(CaretMovement movement, bool extendSelection) override;
    // Copy and cut take the selection (never from a secure field); paste
    // replaces it, as typing does.
    bool canPerformEditAction(EditAction action) const override;
    void performEditAction(EditAction action) override;

    // Puts the caret at the character boundary nearest the point.
    bool handleTap(Point point) override;
    // A drag selects from the boundary nearest where it began to the one
    // nearest where it ended; the caret is at the end.
    bool selectsByDragging() const override { return isEnabled(); }
    bool handleDrag(Point from, Point to) override;
    // Selects the word at the point (or the run of spaces or the punctuation
    // mark there); all of a secure field, whose words are hidden.
    bool handleDoubleTap(Point point) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void replaceSelection(const std::string& replacement);
    std::size_t offsetAt(Point point) const;
    // The same and caretPoint against lines() already worked out.
    std::size_t offsetAt(const std::vector<TextRange>& lines, Point point) const;
    Point caretPoint(const std::vector<TextRange>& lines, std::size_t offset) const;
    // The start of the character drawn at the point (the first or the last
    // one beyond the text's ends).
    std::size_t characterAt(Point point) const;
    std::vector<TextRange> linesAt(double width) const;
    static std::size_t lineOf(const std::vector<TextRange>& lines, std::size_t offset);
    double textWidth(std::size_t from, std::size_t to) const;

    std::string text_;
    // The selection runs from the anchor to the caret, either way round.
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    std::string placeholder_;
    Color textColor_ = Color::blackColor();
    Font font_;
    bool secure_ = false;
    bool wraps_ = false;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
