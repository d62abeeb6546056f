#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

#include <memory>
#include <string>

namespace ui {

class TextFieldDelegate;

enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Done, Continue };
enum class KeyboardType { Default, AsciiCapable, NumbersAndPunctuation, Url, NumberPad, PhonePad, EmailAddress, WebSearch };

// A one-line text field. Typing reaches it through the first responder:
// insertText, deleteBackward and returnKey, each of which sends
// EditingChanged (or, for return, asks the delegate and sends
// EditingDidEndOnExit). Setting text in code sends nothing.
class TextField : public Control {
public:
    std::string className() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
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
    void insertText(const std::string& text) override;
    // Removes the last character (not byte).
    void deleteBackward() override;
    void returnKey() override;
    // Copy takes the whole text (never a secure field's); paste appends, as typing does.
    bool canPerformEditAction(EditAction action) const override;
    void performEditAction(EditAction action) override;

    bool handleTap(Point point) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    std::string text_;
    std::string placeholder_;
    Color textColor_ = Color::blackColor();
    Font font_;
    bool secure_ = false;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
