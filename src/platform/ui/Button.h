#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
}

namespace ui {

// Titles, title colours and images per control state; a state without its own
// value shows the normal state's.
class Button : public Control {
public:
    std::string className() const override { return "Button"; }

    void setTitle(std::optional<std::string> title, unsigned state = ControlState::Normal);
    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<std::string> currentTitle() const { return titleForState(this->state()); }

    void setTitleColor(std::optional<Color> color, unsigned state = ControlState::Normal);
    std::optional<Color> titleColorForState(unsigned state) const;
    Color currentTitleColor() const;

    void setImage(std::shared_ptr<platform::Image> image, unsigned state = ControlState::Normal);
    std::shared_ptr<platform::Image> imageForState(unsigned state) const;
    std::shared_ptr<platform::Image> currentImage() const { return imageForState(this->state()); }

    Font titleFont() const { return font_; }
    void setTitleFont(Font font) { font_ = font; }

    // Room for the current image and title side by side, as the front-end
    // draws them (6 apart), with kContentPadding on either side.
    static constexpr double kContentPadding = 10;
    Size sizeThatFits(Size size) const override;

private:
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<platform::Image>> images_;
    Font font_ = Font::systemFont(15);
};

}  // namespace ui
