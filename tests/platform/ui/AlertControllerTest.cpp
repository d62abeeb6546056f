#include "platform/ui/AlertController.h"

#include "platform/ui/Button.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using orvanta::test::UiTestSupport;

namespace {

struct Screen : ViewController {
    std::vector<std::string>* log = nullptr;
    void viewWillAppear(bool) override { log->push_back("screen willAppear"); }
};

}  // namespace

TEST(AlertController, ChoosingDismissesFirstThenRunsTheHandler)
{
    UiTestSupport ui;
    std::vector<std::string> log;
    auto screen = std::make_shared<Screen>();
    screen->log = &log;
    ui.show(screen);
    log.clear();

    auto alert = AlertController::make("Edit session in progress", "Really?", AlertControllerStyle::Alert);
    alert->addAction(AlertAction::make("Open", AlertActionStyle::Destructive, [&](AlertAction& a) {
        log.push_back("handler " + a.title() + (screen->presentedViewController() ? " while shown" : " after dismissal"));
    }));
    alert->addAction(AlertAction::make("Continue", AlertActionStyle::Cancel));
    EXPECT_THROW(alert->addAction(AlertAction::make("Again", AlertActionStyle::Cancel)), std::exception);
    screen->presentViewController(alert, true);
    ui.advance(0.3);

    ASSERT_EQ(ui.presentedAlert(), alert);
    ASSERT_TRUE(ui.findViewByLabel("Open"));
    EXPECT_TRUE(ui.tap(ui.findViewByLabel("Open")));
    EXPECT_TRUE(log.empty());  // still dismissing
    EXPECT_FALSE(alert->chooseAction(alert->actions()[1]));  // one choice only
    ui.advance(0.3);
    EXPECT_EQ(log, std::vector<std::string>{"handler Open after dismissal"});  // the screen was never covered
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST(AlertController, HelperChoosesByTitleAndTextFieldsAreConfigured)
{
    UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto alert = AlertController::make("Rename", std::nullopt, AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](TextField& field) { field.setText("name.docx"); });
    std::string chosen;
    alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, [&](AlertAction&) { chosen = alert->textFields()[0]->text(); }));
    screen->presentViewController(alert, false);
    ui.runUntilIdle();
    EXPECT_FALSE(ui.chooseAlertAction("Missing"));
    EXPECT_TRUE(ui.chooseAlertAction("OK"));
    EXPECT_EQ(chosen, "name.docx");
    EXPECT_EQ(ui.presentedAlert(), nullptr);
}

TEST(AlertController, ActionSheetInRegularWidthNeedsAnAnchor)
{
    UiTestSupport ui({1024, 768});
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto sheet = AlertController::make(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet);
    EXPECT_THROW(screen->presentViewController(sheet, true), std::exception);
    sheet->setModalPresentationStyle(ModalPresentationStyle::Popover);
    sheet->popoverPresentationController()->setSourceView(screen->view());
    EXPECT_NO_THROW(screen->presentViewController(sheet, true));
}
