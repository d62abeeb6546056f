#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

#include <cstddef>
#include <memory>
#include <string>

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

// A one-line text field that edits as on any desktop: a caret that keys and
// clicks move, a selection (Shift with a movement, select all) that typing
// replaces, and copy, cut and paste through the general pasteboard. Typing
// reaches it through the first responder; every change of the text by the
// user sends EditingChanged, and return asks the delegate and sends
// EditingDidEndOnExit. Setting text in code sends nothing and puts the caret
// at the end.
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
    // field when the text is wider than it.
    double textScroll() const;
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

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void replaceSelection(const std::string& replacement);
    std::size_t offsetAt(double x) const;

    std::string text_;
    // The selection runs from the anchor to the caret, either way round.
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    std::string placeholder_;
    Color textColor_ = Color::blackColor();
    Font font_;
    bool secure_ = false;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
