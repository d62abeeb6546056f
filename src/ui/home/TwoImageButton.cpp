#include "ui/home/TwoImageButton.h"

#include "platform/ui/Control.h"

namespace orvanta {

void TwoImageButton::awakeFromNib()
{
    backgroundColorWhenUnselected_ = backgroundColor();
    tintColorWhenUnselected_ = tintColor();
    mainImage_ = imageForState(ui::ControlState::Normal);
}

void TwoImageButton::setOtherState(bool otherState)
{
    otherState_ = otherState;
    setImage(otherState ? otherImage_ : mainImage_, ui::ControlState::Normal);
}

void TwoImageButton::setSelected(bool selected)
{
    if (backgroundColorWhenSelected_)
        setBackgroundColor(selected ? backgroundColorWhenSelected_ : backgroundColorWhenUnselected_);
    if (tintColorWhenSelected_)
        setTintColor(selected ? tintColorWhenSelected_ : tintColorWhenUnselected_);
    ui::Button::setSelected(selected);
}

}  // namespace orvanta
