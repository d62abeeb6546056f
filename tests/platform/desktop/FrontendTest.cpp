#include "platform/desktop/Frontend.h"

#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// A view that is not a text field but takes typing once tapped, as a document
// page does.
class Canvas : public ui::View {
public:
    Log log;
    bool editable = true;

    bool canBecomeFirstResponder() const override { return window() != nullptr; }
    bool handleTap(ui::Point) override { return becomeFirstResponder(); }
    bool canInsertText() const override { return editable; }
    void insertText(const std::string& text) override { log.push_back("insert " + text); }
    void deleteBackward() override { log.push_back("delete"); }
    bool canPerformEditAction(ui::EditAction action) const override { return action != ui::EditAction::Copy; }
    void performEditAction(ui::EditAction action) override
    {
        log.push_back(action == ui::EditAction::Paste ? "paste" : "selectAll");
    }
};

class FrontendTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui::Pasteboard::generalPasteboard().setBackend(nullptr);
        ui.show(root);
        canvas->setFrame(ui::Rect(0, 0, 400, 400));
        field->setFrame(ui::Rect(500, 0, 200, 40));
        root->view()->addSubview(canvas);
        root->view()->addSubview(field);
        ui.runUntilIdle();
    }

    orvanta::test::UiTestSupport ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>();
    desktop::Frontend frontend;
};

TEST_F(FrontendTest, KeyboardReachesAnyResponderThatTakesTyping)
{
    EXPECT_FALSE(frontend.typeText("lost"));
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Backspace));

    ASSERT_TRUE(frontend.tapAt({100, 100}));
    EXPECT_TRUE(frontend.typeText("word"));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Backspace));
    EXPECT_TRUE(frontend.performEditAction(ui::EditAction::SelectAll));
    EXPECT_TRUE(frontend.performEditAction(ui::EditAction::Paste));
    EXPECT_FALSE(frontend.performEditAction(ui::EditAction::Copy));
    EXPECT_EQ(canvas->log, (Log { "insert word", "insert \n", "delete", "selectAll", "paste" }));

    // An alert in front takes the keys from the responder behind it.
    bool chosen = false;
    auto alert = ui::AlertController::make("Question", "", ui::AlertControllerStyle::Alert);
    auto yes = ui::AlertAction::make("Yes", ui::AlertActionStyle::Default, [&](ui::AlertAction&) { chosen = true; });
    alert->addAction(yes);
    alert->setPreferredAction(yes);
    root->presentViewController(alert, false);
    ui.runUntilIdle();
    EXPECT_FALSE(frontend.typeText("hidden"));
    EXPECT_FALSE(frontend.performEditAction(ui::EditAction::SelectAll));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
    ui.advance(1);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(frontend.typeText("back"));
    EXPECT_EQ(canvas->log.back(), "insert back");
    canvas->log.pop_back();

    // A responder that takes no typing now keeps nothing of it.
    canvas->editable = false;
    EXPECT_FALSE(frontend.typeText("more"));
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Return));
    EXPECT_EQ(canvas->log.size(), 5u);
}

TEST_F(FrontendTest, TextFieldTypesCopiesPastesAndEndsOnReturn)
{
    int ended = 0;
    field->addTarget([&](ui::Control&) { ++ended; }, ui::ControlEvents::EditingDidEndOnExit);
    ASSERT_TRUE(frontend.tapAt({600, 20}));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(frontend.performEditAction(ui::EditAction::Copy));  // nothing to copy yet
    EXPECT_TRUE(frontend.typeText("abc"));
    EXPECT_TRUE(frontend.performEditAction(ui::EditAction::Copy));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), "abc");
    EXPECT_TRUE(frontend.performEditAction(ui::EditAction::Paste));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
    EXPECT_EQ(field->text(), "abcabc");
    EXPECT_EQ(ended, 1);

    field->setSecureTextEntry(true);
    EXPECT_FALSE(frontend.performEditAction(ui::EditAction::Copy));

    // Tapping the canvas moves typing there.
    ASSERT_TRUE(frontend.tapAt({100, 100}));
    EXPECT_TRUE(frontend.typeText("x"));
    EXPECT_EQ(field->text(), "abcabc");
    EXPECT_EQ(canvas->log, (Log { "insert x" }));
}

}  // namespace
