#include "services/helpdesk/HelpDeskClient.h"

#include "platform/base/FileManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "services/helpdesk/HelpCenterDelegate.h"
#include "services/helpdesk/HelpDeskRequestStore.h"
#include "services/helpdesk/ui/HelpCenterViewController.h"
#include "services/helpdesk/ui/RequestCreationViewController.h"
#include "services/helpdesk/ui/RequestListViewController.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace services::helpdesk;

namespace {

const std::string AppId = "0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string ClientId = "mobile_sdk_client_0123456789abcdef0123";

struct FixedDelegate : HelpCenterDelegate {
    ConversationsButton button;
    ContactButtonPlacement placement;
    FixedDelegate(ConversationsButton b, ContactButtonPlacement p) : button(b), placement(p) {}
    ConversationsButton navBarConversationsUIType() const override { return button; }
    std::shared_ptr<platform::Image> conversationsBarButtonImage() const override { return nullptr; }
    ContactButtonPlacement active() const override { return placement; }
};

class HelpDeskClientScreensTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::FileManager::defaultManager().removeItemAtPath(HelpDeskRequestStore::folder());
        HelpDeskClient::setHelpCenterDelegate(nullptr);
        client.setUserIdentity({ .name = "a@example.com", .email = "a@example.com" });
        client.configureRequests([](const HelpDeskClient&, RequestCreationConfig& config) {
            config.setAdditionalRequestInfo(config.contentSeparator() + "footer");
        });
        root = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::withRoot(root);
        ui.show(navigation);
    }

    void configure(bool configured)
    {
        client.initializeWithAppId(configured ? AppId : std::string(48, '0'), "https://help.example.com", ClientId);
    }

    std::string noticeText() const
    {
        auto notice = std::dynamic_pointer_cast<ui::Label>(ui.findView("helpDeskNotice"));
        return notice ? notice->text() : "<no notice>";
    }

    std::shared_ptr<RequestCreationViewController> presentForm()
    {
        client.presentRequestCreationWithViewController(*root);
        ui.advance(1);
        auto presented = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
        return presented ? std::dynamic_pointer_cast<RequestCreationViewController>(presented->topViewController())
                         : nullptr;
    }

    orvanta::test::UiTestSupport ui;
    HelpDeskClient client;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
};

}  // namespace

TEST_F(HelpDeskClientScreensTest, HelpCentreListsTheLocalArticlesAndSaysWhenTheHelpDeskIsNotSetUp)
{
    for (bool configured : { true, false }) {
        configure(configured);
        client.pushHelpCenterOverview(*navigation, false);
        ui.runUntilIdle();
        auto overview = std::dynamic_pointer_cast<HelpCenterViewController>(navigation->topViewController());
        ASSERT_TRUE(overview);
        EXPECT_FALSE(overview->articles().empty());
        EXPECT_TRUE(ui.findView("articleTitle"));
        EXPECT_NE(noticeText().find("stored on this computer"), std::string::npos);
        EXPECT_EQ(noticeText().find("not set up") != std::string::npos, !configured) << noticeText();
        navigation->popToRootViewController(false);
        ui.runUntilIdle();
    }
}

TEST_F(HelpDeskClientScreensTest, AMissingConfigurationIsNotedOnceOnFirstUseNotAtSetUp)
{
    client.setLoggingEnabled(true);
    for (bool configured : { true, false }) {
        testing::internal::CaptureStderr();
        configure(configured);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "setting up stays quiet";
        testing::internal::CaptureStderr();
        client.pushHelpCenterOverview(*navigation, false);
        client.pushRequestListWithNavigationController(*navigation, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), configured ? "" : "help desk: not configured\n");
        navigation->popToRootViewController(false);
        ui.runUntilIdle();
    }
}

TEST_F(HelpDeskClientScreensTest, HelpCentreButtonsFollowTheDelegate)
{
    configure(true);
    struct Case {
        std::shared_ptr<HelpCenterDelegate> delegate;
        bool conversations, contact;
    } cases[] = {
        { nullptr, true, true },
        { std::make_shared<FixedDelegate>(ConversationsButton::None, ContactButtonPlacement::Nowhere), false, false },
        { std::make_shared<FixedDelegate>(ConversationsButton::Text, ContactButtonPlacement::ArticleListOnly), true, true },
        { std::make_shared<FixedDelegate>(ConversationsButton::Image, ContactButtonPlacement::Nowhere), true, false },
    };
    for (const auto& c : cases) {
        HelpDeskClient::setHelpCenterDelegate(c.delegate);
        client.pushHelpCenterOverview(*navigation, false);
        ui.runUntilIdle();
        EXPECT_EQ(ui.findView("conversationsButton") != nullptr, c.conversations);
        EXPECT_EQ(ui.findView("contactButton") != nullptr, c.contact);
        navigation->popToRootViewController(false);
        ui.runUntilIdle();
    }
}

TEST_F(HelpDeskClientScreensTest, HelpCentreButtonsLeadToTheRequestListAndTheForm)
{
    configure(true);
    client.pushHelpCenterOverview(*navigation, false);
    ui.runUntilIdle();
    auto overview = navigation->topViewController();

    ASSERT_TRUE(ui.tap(ui.findView("conversationsButton")));
    ui.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<RequestListViewController>(navigation->topViewController()));

    navigation->popViewController(false);
    ui.runUntilIdle();
    ASSERT_TRUE(ui.tap(ui.findView("contactButton")));
    ui.advance(1);
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(overview->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<RequestCreationViewController>(presented->topViewController()));
}

// Escape is Back on the help centre and the request list, and Cancel on the
// form; a screen under another one leaves Escape to the one on top.
TEST_F(HelpDeskClientScreensTest, EscapeGoesBackFromEachScreen)
{
    configure(true);
    client.pushHelpCenterOverview(*navigation, false);
    ui.runUntilIdle();
    auto overview = navigation->topViewController();
    ASSERT_TRUE(ui.tap(ui.findView("conversationsButton")));
    ui.advance(1);
    auto list = navigation->topViewController();
    ASSERT_TRUE(std::dynamic_pointer_cast<RequestListViewController>(list));
    EXPECT_FALSE(overview->accessibilityPerformEscape()) << "not the screen on top";
    EXPECT_TRUE(list->accessibilityPerformEscape());
    ui.advance(1);
    EXPECT_EQ(navigation->topViewController(), overview);
    EXPECT_TRUE(overview->accessibilityPerformEscape());
    ui.advance(1);
    EXPECT_EQ(navigation->topViewController(), root);

    auto form = presentForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->accessibilityPerformEscape());
    ui.advance(1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(HelpDeskRequestStore::requests().empty());
}

TEST_F(HelpDeskClientScreensTest, SendingKeepsTheRequestWithTheFooterAndTheListShowsIt)
{
    configure(false);
    auto form = presentForm();
    ASSERT_TRUE(form);
    EXPECT_NE(noticeText().find("not set up"), std::string::npos) << noticeText();

    form->send();
    EXPECT_EQ(form->statusLabel()->text(), "Please describe your problem first.");
    EXPECT_TRUE(HelpDeskRequestStore::requests().empty());

    form->descriptionField()->setText("The printer is missing.");
    ASSERT_TRUE(ui.tap(form->sendButton()));
    auto kept = HelpDeskRequestStore::requests();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].email, "a@example.com");
    EXPECT_EQ(kept[0].description, "The printer is missing.");
    EXPECT_EQ(kept[0].comment, "The printer is missing.\n\nfooter");
    EXPECT_FALSE(kept[0].helpDeskConfigured);
    EXPECT_NE(form->statusLabel()->text().find("not sent"), std::string::npos);
    EXPECT_FALSE(form->sendButton()->isEnabled()) << "one request per form";
    EXPECT_EQ(form->cancelButton()->currentTitle(), "Done");

    ASSERT_TRUE(ui.tap(form->cancelButton()));
    ui.advance(1);
    EXPECT_FALSE(root->presentedViewController());

    client.pushRequestListWithNavigationController(*navigation, false);
    ui.runUntilIdle();
    auto list = std::dynamic_pointer_cast<RequestListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->requests().size(), 1u);
    auto row = std::dynamic_pointer_cast<ui::Label>(ui.findView("requestDescription"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), "The printer is missing.");
}

TEST_F(HelpDeskClientScreensTest, TheRequestListShowsOnlyTheIdentitysRequests)
{
    configure(true);
    for (const char* email : { "a@example.com", "b@example.com", "a@example.com" }) {
        HelpDeskRequest request;
        request.email = email;
        request.description = email;
        ASSERT_TRUE(HelpDeskRequestStore::save(request));
    }
    client.pushRequestListWithNavigationController(*navigation, false);
    ui.runUntilIdle();
    auto list = std::dynamic_pointer_cast<RequestListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->requests().size(), 2u);
    EXPECT_FALSE(ui.findView("noRequests"));

    navigation->popToRootViewController(false);
    client.setUserIdentity({});
    client.pushRequestListWithNavigationController(*navigation, false);
    ui.runUntilIdle();
    EXPECT_TRUE(ui.findView("noRequests")) << "an anonymous user has no requests";
}
