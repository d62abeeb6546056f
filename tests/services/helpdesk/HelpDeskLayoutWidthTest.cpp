#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "services/helpdesk/ui/HelpCenterViewController.h"
#include "services/helpdesk/ui/HelpDeskColumn.h"
#include "services/helpdesk/ui/RequestCreationViewController.h"
#include "services/helpdesk/ui/RequestListViewController.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace services::helpdesk;

namespace {

std::vector<std::shared_ptr<ui::Label>> labelsIn(const std::shared_ptr<ui::View>& view)
{
    std::vector<std::shared_ptr<ui::Label>> found;
    std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->text().empty())
            found.push_back(label);
        for (const auto& sub : v->subviews())
            walk(sub);
    };
    walk(view);
    return found;
}

}  // namespace

TEST(HelpDeskColumn, WrappedHeightGrowsWithTheTextAndShrinkingWidth)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::systemFont(15));
    label->setText("short");
    double one = HelpDeskColumn::wrappedHeight(*label, 372);
    label->setText(std::string(200, 'x'));
    EXPECT_GE(HelpDeskColumn::wrappedHeight(*label, 372), 4 * (one - 4)) << "a word longer than a line breaks";
    label->setText("Choose My Documents in the side menu of the home screen, pick a storage place and choose the file.");
    EXPECT_EQ(HelpDeskColumn::wrappedHeight(*label, 1232), one);
    EXPECT_GE(HelpDeskColumn::wrappedHeight(*label, 372), 2 * (one - 4) + 4);
    label->setText("two\nparagraphs");
    EXPECT_EQ(HelpDeskColumn::wrappedHeight(*label, 1232), 2 * (one - 4) + 4);
}

// Every screen of the help desk lays out at the narrowest and a wide window: no
// text is squeezed to nothing, every wrapping text has the height it needs, and
// nothing stands over the text above it.
TEST(HelpDeskLayoutWidthTest, ScreensFitTheirTextsAtEveryWidth)
{
    const std::vector<HelpCenterArticle> articles {
        { "Saving to Dropbox, Google Drive or Box, with a title long enough to wrap in a narrow window",
            "Sign in to the service under My Documents, then use Save As and pick a folder of the service. "
            "Changes you save are uploaded back to the service, which takes a while on a slow connection." },
        { "Short", "One line." },
    };
    for (double width : { 420.0, 1280.0 }) {
        for (int screen = 0; screen < 3; ++screen) {
            SCOPED_TRACE("width " + std::to_string(width) + ", screen " + std::to_string(screen));
            orvanta::test::UiTestSupport window({ width, 760 });
            std::shared_ptr<ui::ViewController> controller;
            if (screen == 0)
                controller = std::make_shared<HelpCenterViewController>(false, nullptr, articles);
            else if (screen == 1)
                controller = std::make_shared<RequestCreationViewController>(false, AnonymousIdentity {}, RequestCreationConfig {});
            else
                controller = std::make_shared<RequestListViewController>(false, AnonymousIdentity {});
            window.show(controller);
            window.runUntilIdle();

            auto labels = labelsIn(controller->view());
            ASSERT_FALSE(labels.empty());
            std::sort(labels.begin(), labels.end(),
                [](const auto& a, const auto& b) { return a->frame().origin.y < b->frame().origin.y; });
            double bottom = 0;
            for (const auto& label : labels) {
                auto frame = label->frame();
                EXPECT_GT(frame.size.width, 100) << label->text();
                EXPECT_LE(frame.origin.x + frame.size.width, width) << label->text();
                if (label->numberOfLines() == 0) {
                    EXPECT_GE(frame.size.height, HelpDeskColumn::wrappedHeight(*label, frame.size.width)) << label->text();
                }
                EXPECT_GE(frame.origin.y, bottom) << label->text() << " stands over the text above it";
                bottom = frame.origin.y + frame.size.height;
            }
            if (auto page = std::dynamic_pointer_cast<ui::ScrollView>(window.findView("helpCenterPage"))) {
                EXPECT_GE(page->contentSize().height, bottom) << "the page scrolls to its last text";
            }
        }
    }
}
