#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"

#include <memory>
#include <optional>

namespace platform {
class Image;
}

namespace orvanta {

// A button with a second image for its normal state and optional colours for
// its selected state. Without a selected colour, selection leaves that colour
// alone.
class TwoImageButton : public ui::Button {
public:
    // Takes the unselected colours and the main image from the button as it is
    // now; call it once the button is set up.
    void awakeFromNib();

    std::string className() const override { return "TwoImageButton"; }

    bool otherState() const { return otherState_; }
    // Shows otherImage (true) or mainImage (false) in the normal state.
    void setOtherState(bool otherState);

    void setSelected(bool selected) override;

    std::shared_ptr<platform::Image> otherImage() const { return otherImage_; }
    void setOtherImage(std::shared_ptr<platform::Image> image) { otherImage_ = std::move(image); }
    std::shared_ptr<platform::Image> mainImage() const { return mainImage_; }
    void setMainImage(std::shared_ptr<platform::Image> image) { mainImage_ = std::move(image); }
    std::optional<ui::Color> backgroundColorWhenSelected() const { return backgroundColorWhenSelected_; }
    void setBackgroundColorWhenSelected(std::optional<ui::Color> color) { backgroundColorWhenSelected_ = color; }
    std::optional<ui::Color> tintColorWhenSelected() const { return tintColorWhenSelected_; }
    void setTintColorWhenSelected(std::optional<ui::Color> color) { tintColorWhenSelected_ = color; }
    std::optional<ui::Color> backgroundColorWhenUnselected() const { return backgroundColorWhenUnselected_; }
    void setBackgroundColorWhenUnselected(std::optional<ui::Color> color) { backgroundColorWhenUnselected_ = color; }
    std::optional<ui::Color> tintColorWhenUnselected() const { return tintColorWhenUnselected_; }
    void setTintColorWhenUnselected(std::optional<ui::Color> color) { tintColorWhenUnselected_ = color; }

private:
    bool otherState_ = false;
    std::shared_ptr<platform::Image> otherImage_;
    std::shared_ptr<platform::Image> mainImage_;
    std::optional<ui::Color> backgroundColorWhenSelected_;
    std::optional<ui::Color> tintColorWhenSelected_;
    std::optional<ui::Color> backgroundColorWhenUnselected_;
    std::optional<ui::Color> tintColorWhenUnselected_;
};

}  // namespace orvanta
