#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Button;

// A row of buttons, each as wide as its title needs and never cut. When the
// row is too narrow for all of them, the ones that do not fit are hidden,
// from the end, and a "More" button at the row's end takes their place; its
// handler gets the hidden buttons, in order, to offer them in a menu.
class ToolbarRow : public View {
public:
    using OverflowHandler = std::function<void(const std::vector<std::shared_ptr<Button>>& hidden, Button& more)>;

    static constexpr double kInset = 8;
    static constexpr double kGap = 4;
    static constexpr double kButtonMargin = 4;

    ToolbarRow();
    std::string className() const override { return "ToolbarRow"; }

    const std::shared_ptr<Button>& moreButton() const { return more_; }
    void setOverflowHandler(OverflowHandler handler) { overflowHandler_ = std::move(handler); }
    // The buttons the last layout hid behind More.
    const std::vector<std::shared_ptr<Button>>& overflowedButtons() const { return overflowed_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<Button> more_;
    std::vector<std::shared_ptr<Button>> overflowed_;
    OverflowHandler overflowHandler_;
};

}  // namespace ui
