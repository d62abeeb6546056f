#include "platform/ui/ToolbarRow.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"

namespace ui {

ToolbarRow::ToolbarRow() : more_(std::make_shared<Button>())
{
    more_->setTitle(platform::localized("More"));
    more_->setAccessibilityIdentifier("moreButton");
    more_->setHidden(true);
    more_->addTarget([this](Control&) {
        // The row owns its More button, so it outlives every tap on it.
        if (overflowHandler_ && !overflowed_.empty())
            overflowHandler_(overflowed_, *more_);
    }, ControlEvents::TouchUpInside);
}

void ToolbarRow::layoutSubviews()
{
    // A view cannot take subviews while it is being made.
    if (!more_->superview())
        addSubview(more_);
    std::vector<std::shared_ptr<Button>> buttons;
    for (const auto& view : subviews()) {
        if (auto button = std::dynamic_pointer_cast<Button>(view); button && button != more_)
            buttons.push_back(button);
    }
    double height = bounds().height() - 2 * kButtonMargin;
    auto widthOf = [&](const Button& button) { return button.sizeThatFits({0, height}).width; };
    double room = bounds().width() - 2 * kInset;
    double total = 0;
    for (const auto& button : buttons)
        total += widthOf(*button) + (total > 0 ? kGap : 0);
    // With More shown, the buttons before it have what More leaves.
    double limit = total <= room ? room : room - widthOf(*more_) - kGap;

    overflowed_.clear();
    double x = kInset;
    for (const auto& button : buttons) {
        double width = widthOf(*button);
        bool fits = overflowed_.empty() && x - kInset + width <= limit;
        button->setHidden(!fits);
        if (!fits) {
            overflowed_.push_back(button);
            continue;
        }
        button->setFrame(Rect(x, kButtonMargin, width, height));
        x += width + kGap;
    }
    more_->setHidden(overflowed_.empty());
    if (!overflowed_.empty())
        more_->setFrame(Rect(x, kButtonMargin, widthOf(*more_), height));
}

}  // namespace ui
