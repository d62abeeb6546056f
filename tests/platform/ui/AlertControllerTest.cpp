/*
 * Tests AlertController through UiTestSupport, which shows a screen, advances simulated time, and
 * taps views by label. The tests check that choosing an action dismisses the alert before its
 * handler runs and accepts only one choice, and that a second Cancel action is rejected. They also
 * cover choosing by title with a configured text field, the popover anchor required by an action
 * sheet in a regular-width window, and the spacing between the last text and the first button.
 */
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

// Logs its viewWillAppear, which would show the screen being uncovered again; log must be set
// before the screen is shown.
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
    // The log is cleared so that only events from the alert onwards are compared.
    log.clear();

    auto alert = AlertController::make("Edit session in progress", "Really?", AlertControllerStyle::Alert);
    // The handler logs whether the screen is still presenting something when it runs.
    alert->addAction(AlertAction::make("Open", AlertActionStyle::Destructive, [&](AlertAction& a) {
        log.push_back("handler " + a.title() + (screen->presentedViewController() ? " while shown" : " after dismissal"));
    }));
    alert->addAction(AlertAction::make("Continue", AlertActionStyle::Cancel));
    // An alert accepts only one Cancel action; adding a second one throws.
    EXPECT_THROW(alert->addAction(AlertAction::make("Again", AlertActionStyle::Cancel)), std::exception);
    screen->presentViewController(alert, true);
    // 0.3 simulated seconds let the presentation animation finish.
    ui.advance(0.3);

    ASSERT_EQ(ui.presentedAlert(), alert);
    ASSERT_TRUE(ui.findViewByLabel("Open"));
    EXPECT_TRUE(ui.tap(ui.findViewByLabel("Open")));
    // The tap starts the dismissal, and the handler waits for it to end.
    EXPECT_TRUE(log.empty());  // still dismissing
    // Once one action is chosen, choosing any other returns false.
    EXPECT_FALSE(alert->chooseAction(alert->actions()[1]));  // one choice only
    ui.advance(0.3);
    // The log holds only the handler entry, with no screen willAppear on dismissal.
    EXPECT_EQ(log, std::vector<std::string>{"handler Open after dismissal"});  // the screen was never covered
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST(AlertController, HelperChoosesByTitleAndTextFieldsAreConfigured)
{
    UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto alert = AlertController::make("Rename", std::nullopt, AlertControllerStyle::Alert);
    // The configuration handler fills the field, and the OK handler later reads that text back.
    alert->addTextFieldWithConfigurationHandler([](TextField& field) { field.setText("name.docx"); });
    std::string chosen;
    alert->addAction(AlertAction::make("OK", AlertActionStyle::Default, [&](AlertAction&) { chosen = alert->textFields()[0]->text(); }));
    screen->presentViewController(alert, false);
    ui.runUntilIdle();
    // An unknown title returns false and leaves the alert shown, so OK can still be chosen.
    EXPECT_FALSE(ui.chooseAlertAction("Missing"));
    EXPECT_TRUE(ui.chooseAlertAction("OK"));
    EXPECT_EQ(chosen, "name.docx");
    EXPECT_EQ(ui.presentedAlert(), nullptr);
}

TEST(AlertController, ActionSheetInRegularWidthNeedsAnAnchor)
{
    // A 1024×768 screen gives the regular width in which an action sheet is shown as a popover.
    UiTestSupport ui({1024, 768});
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto sheet = AlertController::make(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet);
    // Presenting without a popover source view throws; once a source view is set, the same call
    // succeeds.
    EXPECT_THROW(screen->presentViewController(sheet, true), std::exception);
    sheet->setModalPresentationStyle(ModalPresentationStyle::Popover);
    sheet->popoverPresentationController()->setSourceView(screen->view());
    EXPECT_NO_THROW(screen->presentViewController(sheet, true));
}

// The last line of a message (or a field) stands clear of the first answer's
// separator, drawn 4 points above the answer, by about the title's distance from the top.
TEST(AlertController, TextsStandClearOfTheFirstAnswer)
{
    UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    struct Case {
        const char* name;
        std::optional<std::string> message;
        bool field;
    };
    for (const Case& c : { Case { "message", "The document has changes.\n\nDocument: Notes.txt", false },
             Case { "field", std::nullopt, true } }) {
        SCOPED_TRACE(c.name);
        auto alert = AlertController::make("Save changes?", c.message, AlertControllerStyle::Alert);
        if (c.field)
            alert->addTextFieldWithConfigurationHandler([](TextField&) {});
        alert->addAction(AlertAction::make("Save", AlertActionStyle::Default));
        alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
        screen->presentViewController(alert, false);
        ui.advance(0.3);
        alert->view()->layoutIfNeeded();
        // The panel is the alert view's first subview. The first Button in it is the first answer,
        // and the view just before that is the last text, either the message label or the field.
        auto panel = alert->view()->subviews().front();
        auto subviews = panel->subviews();
        auto first = std::find_if(subviews.begin(), subviews.end(),
            [](const std::shared_ptr<View>& v) { return std::dynamic_pointer_cast<Button>(v) != nullptr; });
        ASSERT_NE(first, subviews.end());
        ASSERT_NE(first, subviews.begin());
        double textBottom = (*(first - 1))->frame().maxY();
        // The separator lies 4 points above the button, so with the button's minY at 200 the text
        // must end no lower than 184.
        EXPECT_GE((*first)->frame().minY() - 4 - textBottom, 12) << "cramped against the separator";
        EXPECT_LE((*first)->frame().maxY(), panel->bounds().height()) << "the answers stay inside the panel";
        // Choosing Cancel dismisses this alert before the next case presents its own.
        ASSERT_TRUE(alert->chooseAction(alert->actions()[1]));
        ui.advance(0.3);
    }
}
