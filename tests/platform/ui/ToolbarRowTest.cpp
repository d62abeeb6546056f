#include "platform/ui/ToolbarRow.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// With the toolkit's estimate a 15-point title takes 8.25 a character, and a
// button 20 more: "Done" 53, "Save As" 77.75, "Open PDF In" 110.75, "More" 53.
struct RowCase {
    double width;
    std::vector<std::string> shown;
    bool more;
};

class ToolbarRowWidths : public testing::TestWithParam<RowCase> {};

TEST_P(ToolbarRowWidths, ButtonsThatDoNotFitGoBehindMoreInOrder)
{
    const auto& c = GetParam();
    auto row = std::make_shared<ToolbarRow>();
    std::vector<std::shared_ptr<Button>> buttons;
    for (const char* title : {"Done", "Save As", "Open PDF In"}) {
        auto button = std::make_shared<Button>();
        button->setTitle(title);
        row->addSubview(button);
        buttons.push_back(button);
    }
    std::vector<std::string> offered;
    row->setOverflowHandler([&](const std::vector<std::shared_ptr<Button>>& hidden, Button&) {
        for (const auto& button : hidden)
            offered.push_back(*button->currentTitle());
    });
    row->setFrame(Rect(0, 0, c.width, 44));
    row->layoutIfNeeded();

    std::vector<std::string> shown, hidden;
    double right = 0;
    for (const auto& button : buttons) {
        auto& list = button->isHidden() ? hidden : shown;
        list.push_back(*button->currentTitle());
        if (!button->isHidden()) {
            EXPECT_GE(button->frame().width(), button->sizeThatFits({}).width) << "a title is never cut";
            right = button->frame().maxX();
        }
    }
    EXPECT_EQ(shown, c.shown);
    auto more = row->moreButton();
    EXPECT_EQ(!more->isHidden(), c.more);
    if (c.more) {
        EXPECT_GE(more->frame().x(), right);
        right = more->frame().maxX();
    }
    EXPECT_LE(right, c.width - ToolbarRow::kInset) << "everything shown lies inside the row";

    more->sendActionsForControlEvents(ControlEvents::TouchUpInside);
    EXPECT_EQ(offered, hidden) << "More offers exactly the hidden buttons";
}

INSTANTIATE_TEST_SUITE_P(Widths, ToolbarRowWidths, testing::Values(
    RowCase{300, {"Done", "Save As", "Open PDF In"}, false},
    RowCase{265.5, {"Done", "Save As", "Open PDF In"}, false},
    RowCase{265, {"Done", "Save As"}, true},
    RowCase{200, {"Done"}, true},
    RowCase{100, {}, true}));

}  // namespace
