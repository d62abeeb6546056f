#pragma once

namespace ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Asked when the return key is pressed; true lets the field end editing.
    virtual bool textFieldShouldReturn(TextField& textField)
    {
        (void)textField;
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual void textFieldDidEndEditing(TextField&) {}
};

}  // namespace ui
