#include "ui/home/TwoImageButton.h"

#include "platform/base/Image.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

std::shared_ptr<TwoImageButton> makeButton()
{
    auto button = std::make_shared<TwoImageButton>();
    button->setBackgroundColor(ui::Color::whiteColor());
    button->setTintColor(ui::Color::darkGrayColor());
    button->setImage(std::make_shared<platform::Image>(1, 1));
    button->awakeFromNib();
    button->setOtherImage(std::make_shared<platform::Image>(2, 2));
    return button;
}

}  // namespace

TEST(TwoImageButtonTest, WithoutSelectedColoursSelectionKeepsBackgroundAndTint)
{
    auto button = makeButton();
    button->setSelected(true);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(button->tintColor(), ui::Color::darkGrayColor());
}

TEST(TwoImageButtonTest, SelectedColoursComeAndGoWithTheSelection)
{
    auto button = makeButton();
    button->setBackgroundColorWhenSelected(ui::Color::blackColor());
    button->setTintColorWhenSelected(ui::Color::redColor());
    button->setSelected(true);
    EXPECT_EQ(button->backgroundColor(), ui::Color::blackColor());
    EXPECT_EQ(button->tintColor(), ui::Color::redColor());
    button->setSelected(false);
    EXPECT_EQ(button->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(button->tintColor(), ui::Color::darkGrayColor());
}

TEST(TwoImageButtonTest, OtherStateShowsTheSecondImageWhateverTheSelection)
{
    auto button = makeButton();
    auto main = button->mainImage();
    button->setOtherState(true);
    button->setSelected(true);
    EXPECT_EQ(button->imageForState(ui::ControlState::Normal), button->otherImage());
    EXPECT_EQ(button->currentImage(), button->otherImage());
    button->setOtherState(false);
    EXPECT_EQ(button->imageForState(ui::ControlState::Normal), main);
}
