// Screens whose texts must fit what the window really draws, laid out with the
// desktop's own text metrics (pango and the window's fonts) installed, as the
// program does, at the narrowest window and a wide one.

#include "platform/desktop/TextPainter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"
#include "services/helpdesk/ui/HelpCenterViewController.h"
#include "services/helpdesk/ui/RequestCreationViewController.h"
#include "support/UiTestSupport.h"
#include "ui/browser/FileTableViewCell.h"
#include "ui/home/DivaroZorurizi_Template.h"
#include "ui/widgets/ThumbnailCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

using services::helpdesk::HelpCenterArticle;
using services::helpdesk::HelpCenterViewController;
using services::helpdesk::RequestCreationViewController;

class ScreenTextMetricsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui::TextMetrics::setMeasure(&desktop::TextPainter::advance);
        ui::TextMetrics::setWrappedMeasure([](const std::string& text, const ui::Font& font, double width) {
            return desktop::TextPainter::measure(text, font, width);
        });
    }
    void TearDown() override
    {
        ui::TextMetrics::setMeasure({});
        ui::TextMetrics::setWrappedMeasure({});
    }
};

std::vector<std::shared_ptr<ui::Label>> wrappingLabels(const std::shared_ptr<ui::View>& view)
{
    std::vector<std::shared_ptr<ui::Label>> found;
    std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && label->numberOfLines() == 0)
            found.push_back(label);
        for (const auto& sub : v->subviews())
            walk(sub);
    };
    walk(view);
    return found;
}

// The height the window draws the label's text in at its width, with the
// room it keeps around its text (a notice's padding).
double drawnHeight(const ui::Label& label)
{
    auto insets = label.textInsets();
    return desktop::TextPainter::measure(label.text(), label.font(), label.frame().width() - insets.left - insets.right)
               .height
        + insets.top + insets.bottom;
}

// Every text of the help centre is exactly as tall as it draws, so the gaps
// between them are the ones the layout gives; Back stays at the top, in
// view and tappable, wherever the articles are scrolled.
TEST_F(ScreenTextMetricsTest, HelpCentreTextsGetTheirDrawnHeightAndBackStaysInView)
{
    std::vector<HelpCenterArticle> articles;
    for (int i = 0; i < 14; ++i) {
        articles.push_back({ "Saving to Dropbox, Google Drive or Box, article " + std::to_string(i),
            "Sign in to the service under My Documents, then use Save As and pick a folder of the service. Changes "
            "you save are uploaded back to the service, which takes a while on a slow connection." });
    }
    for (double width : { 420.0, 1280.0 }) {
        SCOPED_TRACE("width " + std::to_string(width));
        orvanta::test::UiTestSupport window({ width, 700 });
        auto root = std::make_shared<ui::ViewController>();
        auto navigation = ui::NavigationController::withRoot(root);
        window.show(navigation);
        auto centre = std::make_shared<HelpCenterViewController>(true, nullptr, articles);
        navigation->pushViewController(centre, false);
        window.runUntilIdle();

        for (const auto& label : wrappingLabels(centre->view())) {
            EXPECT_NEAR(label->frame().height(), drawnHeight(*label), 1) << label->text();
            EXPECT_GE(label->frame().height(), drawnHeight(*label)) << label->text() << " is cut";
        }
        auto notice = std::dynamic_pointer_cast<ui::Label>(window.findView("helpDeskNotice"));
        ASSERT_TRUE(notice);
        auto room = notice->textInsets();
        EXPECT_GE(std::min({ room.top, room.left, room.bottom, room.right }), 8) << "the notice's text keeps off its edges";
        auto page = std::dynamic_pointer_cast<ui::ScrollView>(window.findView("helpCenterPage"));
        ASSERT_TRUE(page);
        auto back = window.findView("backButton");
        ASSERT_TRUE(back);
        double last = page->maximumContentOffset().y;
        ASSERT_GT(last, 0) << "the articles are longer than the window";
        for (double y : { 0.0, last / 2, last }) {
            page->setContentOffset({ 0, y });
            window.runUntilIdle();
            auto frame = back->convertRectToView(back->bounds(), nullptr);
            EXPECT_GE(frame.minY(), 0) << "scrolled to " << y;
            EXPECT_LE(frame.maxY(), 700) << "scrolled to " << y;
            EXPECT_EQ(window.window()->hitTest(frame.center()), back) << "Back is covered when scrolled to " << y;
        }
        ASSERT_TRUE(window.tap(back));
        window.advance(1);
        EXPECT_EQ(navigation->topViewController(), root);
    }
}

// An alert's title and message are as tall as they draw, so a long reason
// (a path, a sentence) is never cut; so are its buttons, whose long answers
// wrap inside them, one under the other.
TEST_F(ScreenTextMetricsTest, AlertTextsGetTheirDrawnHeight)
{
    for (double width : { 420.0, 1280.0 }) {
        orvanta::test::UiTestSupport window({ width, 700 });
        auto root = std::make_shared<ui::ViewController>();
        window.show(root);
        auto alert = ui::AlertController::make("The file was not copied because of a title long enough to wrap",
            "There is no folder /home/someone/Documents/Reports/2026/December/Quarterly/Drafts/Old. Check the name "
            "and try again.",
            ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::make("Open document in new edit session", ui::AlertActionStyle::Destructive));
        alert->addAction(ui::AlertAction::make("Continue with existing edit session", ui::AlertActionStyle::Cancel));
        alert->addAction(ui::AlertAction::make("OK", ui::AlertActionStyle::Default));
        root->presentViewController(alert, false);
        window.runUntilIdle();
        for (const auto& label : wrappingLabels(alert->view())) {
            EXPECT_GE(label->frame().height(), drawnHeight(*label)) << label->text() << " is cut at " << width;
            EXPECT_LE(label->frame().height(), drawnHeight(*label) + 6) << label->text() << " has room to spare";
        }
        double below = 0;
        for (const auto& action : alert->actions()) {
            auto button = std::dynamic_pointer_cast<ui::Button>(window.findViewByLabel(action->title()));
            ASSERT_TRUE(button);
            auto frame = button->frame();
            double room = frame.width() - 2 * ui::Button::kContentPadding;
            double lineHeight = button->titleFont().size * 1.3;
            auto drawn = desktop::TextPainter::measure(action->title(), button->titleFont(), room);
            bool oneLine = desktop::TextPainter::advance(action->title(), button->titleFont()) <= frame.width();
            // What the window draws: one line, else as many wrapped lines as the height holds.
            double lines = oneLine ? 1 : std::floor((frame.height() - 4) / lineHeight);
            EXPECT_GE(lines * lineHeight, drawn.height - 0.5) << action->title() << " is cut at " << width;
            EXPECT_LE(frame.maxX(), button->superview()->bounds().width());
            EXPECT_GE(frame.minY(), below) << "buttons overlap";
            below = frame.maxY();
        }
    }
}

// The form's status line shows whole, and a long request wraps in a field
// that grows with it, at the narrowest window and a wide one.
TEST_F(ScreenTextMetricsTest, NewRequestShowsItsStatusWholeAndWrapsTheDescription)
{
    const std::string request = "When I save a spreadsheet to Dropbox from the train, the upload stops halfway "
                                "and the file in Dropbox keeps the old numbers; after I come home it works again.";
    for (double width : { 420.0, 1280.0 }) {
        SCOPED_TRACE("width " + std::to_string(width));
        orvanta::test::UiTestSupport window({ width, 760 });
        auto form = std::make_shared<RequestCreationViewController>(true,
            services::helpdesk::AnonymousIdentity { .name = "a@example.com", .email = "a@example.com" },
            services::helpdesk::RequestCreationConfig {});
        window.show(form);
        window.runUntilIdle();
        auto field = form->descriptionField();
        ASSERT_TRUE(field->wrapsText());
        ASSERT_TRUE(window.tap(field));
        field->insertText(request);
        window.runUntilIdle();

        auto lines = field->lines();
        EXPECT_GT(lines.size(), width < 500 ? 2u : 1u);
        std::string joined;
        double room = field->bounds().width() - 2 * ui::TextField::kTextInset;
        for (const auto& line : lines) {
            auto text = request.substr(line.start, line.end - line.start);
            joined += text;
            // Trailing spaces may hang over the edge.
            auto shown = text.substr(0, text.find_last_not_of(' ') + 1);
            EXPECT_LE(desktop::TextPainter::advance(shown, field->font()), room + 0.5) << shown;
        }
        EXPECT_EQ(joined, request) << "every character is on a line";
        EXPECT_GE(field->frame().height(),
            static_cast<double>(lines.size()) * field->lineHeight() + 2 * ui::TextField::kTextInset)
            << "the field is as tall as its lines";
        auto send = form->sendButton();
        EXPECT_GE(send->frame().minY(), field->frame().maxY()) << "the buttons move down with the field";

        ASSERT_TRUE(window.tap(send));
        window.runUntilIdle();
        auto status = form->statusLabel();
        ASSERT_NE(status->text().find("not sent"), std::string::npos);
        EXPECT_GE(status->frame().height(), drawnHeight(*status)) << "the status line is cut";
        EXPECT_LE(status->frame().maxY(), 760);
    }
}

// In the small cells of a narrow window every name of the Create panel shows
// whole: each word within the label's width, and the lines within its height;
// its type icon stands beside it, clear of the thumbnail.
TEST_F(ScreenTextMetricsTest, CreateNamesShowWholeInSmallCells)
{
    // A narrow window's grid has cells from 107 to 160 points wide.
    for (double side : { 159.0, 140.0, 120.0, 107.0 }) {
        auto cell = orvanta::ThumbnailCell::fromPrototype();
        cell->setFrame({ 0, 0, side, side });
        auto check = [&](const char* name) {
            SCOPED_TRACE(std::string(name) + " in a cell of " + std::to_string(side));
            cell->setFileName(name);
            cell->layoutIfNeeded();
            auto label = cell->labelView.lock();
            auto frame = label->frame();
            std::istringstream words(name);
            for (std::string word; words >> word;)
                EXPECT_LE(desktop::TextPainter::advance(word, label->font()), frame.width()) << word << " breaks";
            double drawn = desktop::TextPainter::measure(name, label->font(), frame.width()).height;
            double line = desktop::TextPainter::measure("x", label->font()).height;
            EXPECT_LE(drawn, frame.height() + 0.5);
            EXPECT_LE(std::round(drawn / line), label->numberOfLines());
            // The type icon stands just left of the name, off the thumbnail's frame.
            auto icon = cell->docTypeView.lock()->frame();
            EXPECT_LE(icon.maxX(), frame.minX());
            EXPECT_GE(icon.maxX(), frame.minX() - 6) << "the icon stands away from the name";
            EXPECT_GE(icon.minY(), frame.minY());
            EXPECT_LE(icon.maxY(), frame.maxY());
            EXPECT_GE(icon.minY(), cell->frameView.lock()->frame().maxY()) << "the icon lies over the thumbnail";
        };
        for (const auto& row : orvanta::BlankTemplates)
            check(row.displayName);
        for (const auto& row : orvanta::DocumentTemplates)
            check(row.displayName);
    }
}

// The swiped row's answers each show whole on one line ("Rename" was broken
// as "Rena-me"), all in one size.
TEST_F(ScreenTextMetricsTest, RowStripTitlesShowWholeOnOneLine)
{
    using Prototype = orvanta::FileTableViewCell::Prototype;
    for (auto prototype : { Prototype::File, Prototype::Provider }) {
        auto cell = orvanta::FileTableViewCell::fromPrototype(prototype);
        std::vector<std::shared_ptr<ui::Button>> buttons;
        std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
            if (auto button = std::dynamic_pointer_cast<ui::Button>(v))
                buttons.push_back(button);
            for (const auto& sub : v->subviews())
                walk(sub);
        };
        walk(cell);
        ASSERT_FALSE(buttons.empty());
        for (const auto& button : buttons) {
            auto title = button->currentTitle().value_or("");
            SCOPED_TRACE(title);
            EXPECT_LE(desktop::TextPainter::advance(title, button->titleFont()),
                button->frame().width() - 2 * ui::Button::kContentPadding);
            EXPECT_EQ(button->titleFont().size, buttons.front()->titleFont().size);
            EXPECT_GE(button->titleFont().size, 12) << "still readable";
        }
    }
}

}  // namespace
