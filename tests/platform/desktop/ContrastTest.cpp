// Every text the screens show reads at 4.5:1 or more against what lies behind
// it (WCAG AA), at the narrowest window and a wide one: labels (each coloured
// run of them), enabled buttons, fields and their placeholders, on the home
// screen's panels, the support screens, an alert and the share sheet.

#include "app/MainStoryboard.h"
#include "platform/base/Url.h"
#include "platform/desktop/SystemPanels.h"
#include "platform/desktop/ViewPainter.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

namespace {

// Relative luminance as WCAG defines it: each channel, taken from 0 to 1, is linearised and then
// weighted, so white gives 1 and black gives 0.
double luminance(const ui::Color& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

// The ratio is 1 or more in either order of the two colours. White on black is (1 + 0.05) / (0 +
// 0.05) = 21, and one colour against itself gives 1.
double contrast(const ui::Color& a, const ui::Color& b)
{
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Blends the top colour onto the one below by the top's alpha alone. Black at alpha 0.5 over white
// gives 0.5 in each channel.
ui::Color over(const ui::Color& top, const ui::Color& below)
{
    double a = top.alpha;
    return ui::Color::rgba(top.red * a + below.red * (1 - a), top.green * a + below.green * (1 - a),
        top.blue * a + below.blue * (1 - a));
}

// Every text of the front-most screen whose colour reads under 4.5:1, with
// what it says and the ratio.
std::vector<std::string> unreadableTexts(ui::Window& window)
{
    // Layout runs first, so the views walked below are the ones the current window width shows.
    window.layoutIfNeeded();
    std::vector<std::string> found;
    auto check = [&](const std::string& text, ui::Color color, const ui::Color& background) {
        // The text colour is blended onto what lies behind it before the ratio is taken, so a
        // translucent text is judged by the weaker colour it shows; empty texts are never
        // reported.
        double ratio = contrast(over(color, background), background);
        if (!text.empty() && ratio < 4.5)
            found.push_back("\"" + text + "\" at " + std::to_string(ratio).substr(0, 4) + ":1");
    };
    std::function<void(const ui::View&, ui::Color)> visit = [&](const ui::View& view, ui::Color behind) {
        // A hidden view, or one with alpha under 0.99, is skipped together with all of its
        // subviews.
        if (view.isHidden() || view.alpha() < 0.99)
            return;
        // Each background met on the way down is blended onto the colour behind it, so a child is
        // judged against what its ancestors build up.
        if (auto bg = view.backgroundColor())
            behind = over(*bg, behind);
        if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
            // Styled text is checked run by run, and a run with no colour of its own falls back to
            // the label's text colour.
            if (auto styled = label->attributedText()) {
                for (const auto& run : styled->runs)
                    check(run.text, run.foregroundColor.value_or(label->textColor()), behind);
            } else {
                check(label->text(), label->textColor(), behind);
            }
        } else if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
            // An empty field is judged by its placeholder in the painter's placeholder colour; a
            // field with text, like a button, is checked only while enabled.
            if (field->text().empty())
                check(field->placeholder(), desktop::ViewPainter::placeholderColor(), behind);
            else if (field->isEnabled())
                check(field->text(), field->textColor(), behind);
        } else if (auto* button = dynamic_cast<const ui::Button*>(&view); button && button->isEnabled()) {
            check(button->currentTitle().value_or(""), button->currentTitleColor(), behind);
        }
        for (const auto& sub : view.subviews())
            visit(*sub, behind);
    };
    // The walk starts over white at the front view the keyboard focus reports, so screens covered
    // by an alert or sheet are not checked.
    visit(*window.keyboardFocus().frontView(), ui::Color::whiteColor());
    return found;
}

TEST(ContrastTest, EveryTextReadsAtLeastFourAndAHalfToOne)
{
    orvanta::MainStoryboard::registerStoryboards();
    orvanta::test::TemporaryFolder folder;
    // The share sheet below is handed this file, so the file has to exist first.
    std::ofstream(folder.file("Notes.txt")) << "notes";
    // At width 420, open() taps the menu button before each panel, because it does that for any
    // width under 500.
    for (double width : { 420.0, 1280.0 }) {
        SCOPED_TRACE("width " + std::to_string(width));
        orvanta::test::UiTestSupport ui({ width, 800 });
        ui.show(ui::Storyboard::storyboardWithName(orvanta::MainStoryboard::Name)->instantiateInitialViewController());
        ui.runUntilIdle();
        auto expectReadable = [&](const std::string& screen) {
            // The system panels are synced before each walk, so the check sees what they currently
            // show.
            desktop::SystemPanels::shared().sync();
            auto texts = unreadableTexts(*ui.window());
            EXPECT_TRUE(texts.empty()) << screen << ": " << testing::PrintToString(texts);
        };
        auto open = [&](const char* panel) {
            if (auto menu = ui.findView("menuButton"); menu && width < 500)
                ui.tap(menu);
            ui.advance(1);
            ASSERT_TRUE(ui.tap(ui.findView(panel))) << panel;
            ui.advance(1);
        };
        expectReadable("My Documents");
        open("recentButton");
        expectReadable("Recent");
        open("createButton");
        expectReadable("Create");
        ASSERT_TRUE(ui.tap(ui.findView("templatesButton")));
        ui.advance(1);
        expectReadable("Templates");

        // The screen in front before the alert is kept, and both the alert and the share sheet are
        // presented from it.
        auto front = ui.window()->topViewController();
        auto alert = ui::AlertController::make("Deleting file Notes.txt", "Do you wish to delete the file or cancel",
            ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::make("Delete", ui::AlertActionStyle::Destructive));
        alert->addAction(ui::AlertAction::make("Keep", ui::AlertActionStyle::Default));
        alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
        front->presentViewController(alert, false);
        ui.advance(1);
        expectReadable("an alert");
        // Cancel closes the alert, so the sheet is then the only screen presented over front.
        ASSERT_TRUE(ui.chooseAlertAction("Cancel"));

        auto sheet = std::make_shared<ui::ActivityViewController>(
            std::vector<ui::ActivityItem> { platform::Url::fileURLWithPath(folder.file("Notes.txt")) });
        front->presentViewController(sheet, false);
        ui.advance(1);
        expectReadable("the share sheet");
        // The sheet is finished with no activity chosen, so the support panels can be opened next.
        sheet->finish(std::nullopt, false);
        ui.advance(1);

        open("supportButton");
        expectReadable("Support");
        ASSERT_TRUE(ui.tap(ui.findView("knowledgebaseButton")));
        ui.advance(1);
        expectReadable("Help Center");
    }
}

}  // namespace
