#include "ui/support/SupportViewController.h"

#include "platform/base/Bundle.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "services/helpdesk/HelpDeskClient.h"
#include "services/helpdesk/ui/HelpCenterViewController.h"
#include "services/helpdesk/ui/RequestCreationViewController.h"
#include "services/helpdesk/ui/RequestListViewController.h"
#include "support/UiTestSupport.h"
#include "ui/support/OrvantaZenDeskHelpCenterDelegate.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace orvanta;
using services::helpdesk::AnonymousIdentity;
using services::helpdesk::HelpDeskClient;

namespace {

class SupportViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        SupportViewController::setStoredEmail(std::nullopt);
        HelpDeskClient::shared().setUserIdentity({ .name = "stale", .email = "stale" });
        SupportViewController::registerStoryboard();
        home = std::make_shared<ui::ViewController>();
        ui.show(home);
    }

    // The support screen as the home screen's support button shows it.
    void presentSupport()
    {
        auto initial = ui::Storyboard::storyboardWithName("Support")->instantiateInitialViewController();
        navigation = std::dynamic_pointer_cast<ui::NavigationController>(initial);
        ASSERT_TRUE(navigation) << "the screen must sit in a navigation stack";
        support = std::dynamic_pointer_cast<SupportViewController>(navigation->topViewController());
        ASSERT_TRUE(support);
        home->presentViewController(navigation, true);
        ui.advance(1);
    }

    bool tap(const std::string& identifier)
    {
        auto tapped = ui.tap(ui.findView(identifier));
        ui.advance(1);
        return tapped;
    }

    // Answers the e-mail prompt with the text and the button.
    void answerPrompt(const std::string& text, const std::string& button)
    {
        auto alert = ui.presentedAlert();
        ASSERT_TRUE(alert);
        alert->textFields().at(0)->setText(text);
        ASSERT_TRUE(ui.chooseAlertAction(button));
        ui.advance(1);
    }

    bool emailLineShown() const { return !support->emailText()->isHidden() && !support->changeEmailButton()->isHidden(); }

    std::shared_ptr<ui::ViewController> presentedOverSupport() const
    {
        return support->presentedViewController();
    }

    orvanta::test::UiTestSupport ui;
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<SupportViewController> support;
};

}  // namespace

TEST_F(SupportViewControllerTest, TheAddressIsStoredAsTypedAndWrittenThroughAtOnce)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const std::string email : { "someone@example.com", "  spaced out  ", "not an address" }) {
        SupportViewController::setStoredEmail(email);
        defaults.resetForTesting();  // read back from the file
        EXPECT_EQ(SupportViewController::storedEmail(), email);
        EXPECT_EQ(defaults.stringForKey("email"), email);
    }
    SupportViewController::setStoredEmail(std::nullopt);
    defaults.resetForTesting();
    EXPECT_FALSE(SupportViewController::storedEmail());
    EXPECT_FALSE(defaults.objectForKey("email")) << "nothing removes the key";
}

TEST_F(SupportViewControllerTest, RegisteringSetsTheIdentityEachTimeButMakesTheDelegateOnce)
{
    SupportViewController::registerIdentity();
    EXPECT_EQ(HelpDeskClient::shared().userIdentity(), AnonymousIdentity {}) << "no address, no name";
    auto delegate = SupportViewController::helpCenterDelegate();
    ASSERT_TRUE(delegate);
    EXPECT_EQ(HelpDeskClient::helpCenterDelegate(), delegate);

    SupportViewController::setStoredEmail("someone@example.com");
    SupportViewController::registerIdentity();
    EXPECT_EQ(HelpDeskClient::shared().userIdentity(),
        (AnonymousIdentity { .name = "someone@example.com", .email = "someone@example.com" }));
    EXPECT_EQ(SupportViewController::helpCenterDelegate(), delegate);
    EXPECT_EQ(HelpDeskClient::helpCenterDelegate(), delegate);
}

TEST_F(SupportViewControllerTest, TheHelpCentreDelegateOffersNoWayToRequests)
{
    OrvantaZenDeskHelpCenterDelegate delegate;
    EXPECT_EQ(static_cast<unsigned>(delegate.navBarConversationsUIType()), 2u);
    EXPECT_EQ(delegate.conversationsBarButtonImage(), nullptr);
    EXPECT_EQ(static_cast<unsigned>(delegate.active()), 2u);
}

TEST_F(SupportViewControllerTest, LoadingShowsTheVersionLineAndSetsTheRequestFooter)
{
    const auto& bundle = platform::Bundle::mainBundle();
    auto name = bundle.objectForInfoDictionaryKey("CFBundleName");
    auto version = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
    auto build = bundle.objectForInfoDictionaryKey("CFBundleVersion");
    ASSERT_FALSE(name.empty());

    HelpDeskClient::shared().configureRequests({});
    presentSupport();
    EXPECT_EQ(support->versionInfo()->text(), name + " Version " + version + " (" + build + ")");
    auto config = HelpDeskClient::shared().requestCreationConfig();
    EXPECT_EQ(config.additionalRequestInfo(), config.contentSeparator() + "-------------\nSent from " + name
            + " - version " + version + " (" + build + ").");
}

TEST_F(SupportViewControllerTest, ANewRequestAsksForTheAddressFirstThenOpensTheForm)
{
    presentSupport();
    EXPECT_FALSE(emailLineShown());

    ASSERT_TRUE(tap("createTicketButton"));
    auto alert = ui.presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Email address");
    EXPECT_EQ(alert->message(), "Please enter your email address so we can reply to you");
    EXPECT_EQ(alert->preferredStyle(), ui::AlertControllerStyle::Alert);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "");
    EXPECT_EQ(alert->textFields()[0]->keyboardType(), ui::KeyboardType::EmailAddress);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Default);
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Cancel);
    EXPECT_EQ(alert->preferredAction(), alert->actions()[0]);

    // A text that is not an address is refused: the prompt comes back with it and says why.
    answerPrompt(" abc ", "OK");
    EXPECT_FALSE(SupportViewController::storedEmail());
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::NavigationController>(presentedOverSupport()))
        << "no form opens for a refused address";
    auto again = ui.presentedAlert();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textFields().at(0)->text(), "abc");
    EXPECT_NE(again->message().value_or("").find("\u201cabc\u201d is not an e-mail address"), std::string::npos);

    answerPrompt(" me@home.example ", "OK");
    EXPECT_EQ(SupportViewController::storedEmail(), "me@home.example") << "kept without the spaces around it";
    EXPECT_TRUE(emailLineShown());
    EXPECT_EQ(support->emailText()->text(), "Your email: me@home.example");
    EXPECT_EQ(HelpDeskClient::shared().userIdentity().email, "me@home.example");
    auto form = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverSupport());
    ASSERT_TRUE(form);
    auto creation = std::dynamic_pointer_cast<services::helpdesk::RequestCreationViewController>(form->topViewController());
    ASSERT_TRUE(creation);
    EXPECT_TRUE(creation->descriptionField()->isFirstResponder()) << "typing goes to the description next";
}

TEST_F(SupportViewControllerTest, OnlyTextsOfTheFormOfAnAddressAreAddresses)
{
    for (const char* good : { "a@b.co", "first.last+tag@mail.example.org" })
        EXPECT_TRUE(SupportViewController::isEmailAddress(good)) << good;
    for (const char* bad : { "abc", "@example.com", "me@", "me@example", "me@.example.com", "me@example.com.",
             "me@@example.com", "me@exa..mple.com", "me at@example.com", "a@b@c.com" })
        EXPECT_FALSE(SupportViewController::isEmailAddress(bad)) << bad;
}

TEST_F(SupportViewControllerTest, WithAStoredAddressTheRequestActionsGoStraightOn)
{
    SupportViewController::setStoredEmail("someone@example.com");
    presentSupport();
    EXPECT_TRUE(emailLineShown());
    EXPECT_EQ(support->emailText()->text(), "Your email: someone@example.com");

    ASSERT_TRUE(tap("showTicketsButton"));
    EXPECT_FALSE(ui.presentedAlert());
    EXPECT_TRUE(std::dynamic_pointer_cast<services::helpdesk::RequestListViewController>(navigation->topViewController()));

    navigation->popToRootViewController(false);
    ui.runUntilIdle();
    ASSERT_TRUE(tap("createTicketButton"));
    EXPECT_FALSE(ui.presentedAlert());
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(presentedOverSupport()));
}

TEST_F(SupportViewControllerTest, EmptyingTheFieldRemovesTheAddressAndOpensNothing)
{
    SupportViewController::setStoredEmail("someone@example.com");
    SupportViewController::registerIdentity();
    presentSupport();

    ASSERT_TRUE(tap("showTicketsButton"));  // goes straight on; come back
    navigation->popToRootViewController(false);
    ui.runUntilIdle();

    ASSERT_TRUE(tap("changeEmailButton"));
    EXPECT_EQ(ui.presentedAlert()->textFields()[0]->text(), "someone@example.com");
    answerPrompt("", "OK");
    EXPECT_FALSE(SupportViewController::storedEmail());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().objectForKey("email"));
    EXPECT_FALSE(emailLineShown());
    EXPECT_EQ(HelpDeskClient::shared().userIdentity(), AnonymousIdentity {});
    EXPECT_FALSE(presentedOverSupport());

    ASSERT_TRUE(tap("showTicketsButton"));
    answerPrompt("", "OK");
    EXPECT_EQ(navigation->topViewController(), support) << "the request list waits for an address";
    EXPECT_FALSE(presentedOverSupport());
}

TEST_F(SupportViewControllerTest, CancelLeavesEverythingAsItWas)
{
    SupportViewController::setStoredEmail("someone@example.com");
    SupportViewController::registerIdentity();
    presentSupport();

    ASSERT_TRUE(tap("changeEmailButton"));
    answerPrompt("other@example.com", "Cancel");
    EXPECT_EQ(SupportViewController::storedEmail(), "someone@example.com");
    EXPECT_EQ(support->emailText()->text(), "Your email: someone@example.com");
    EXPECT_EQ(HelpDeskClient::shared().userIdentity().email, "someone@example.com");
    EXPECT_FALSE(presentedOverSupport());
    EXPECT_EQ(navigation->topViewController(), support);
}

TEST_F(SupportViewControllerTest, ChangingTheAddressOpensNothingFurther)
{
    SupportViewController::setStoredEmail("someone@example.com");
    presentSupport();
    ASSERT_TRUE(tap("changeEmailButton"));
    answerPrompt("other@example.com", "OK");
    EXPECT_EQ(SupportViewController::storedEmail(), "other@example.com");
    EXPECT_EQ(support->emailText()->text(), "Your email: other@example.com");
    EXPECT_EQ(HelpDeskClient::shared().userIdentity().name, "other@example.com");
    EXPECT_FALSE(presentedOverSupport());
    EXPECT_EQ(navigation->topViewController(), support);
}

TEST_F(SupportViewControllerTest, TheHelpCentreOpensWithoutAnAddressAndDoneCloses)
{
    SupportViewController::registerIdentity();
    presentSupport();
    ASSERT_TRUE(tap("knowledgebaseButton"));
    EXPECT_FALSE(ui.presentedAlert());
    auto overview = std::dynamic_pointer_cast<services::helpdesk::HelpCenterViewController>(
        navigation->topViewController());
    ASSERT_TRUE(overview);
    EXPECT_FALSE(overview->showsConversationsButton());
    EXPECT_FALSE(overview->showsContactButton());

    ASSERT_TRUE(tap("backButton"));
    EXPECT_EQ(navigation->topViewController(), support);
    ASSERT_TRUE(tap("doneButton"));
    EXPECT_FALSE(home->presentedViewController());

    // Escape goes back from the help centre, then closes the support screen as Done does.
    presentSupport();
    ASSERT_TRUE(tap("knowledgebaseButton"));
    overview = std::dynamic_pointer_cast<services::helpdesk::HelpCenterViewController>(navigation->topViewController());
    ASSERT_TRUE(overview);
    EXPECT_FALSE(support->accessibilityPerformEscape()) << "the help centre is on top";
    EXPECT_TRUE(overview->accessibilityPerformEscape());
    ui.advance(1);
    EXPECT_EQ(navigation->topViewController(), support);
    EXPECT_TRUE(support->accessibilityPerformEscape());
    ui.advance(1);
    EXPECT_FALSE(home->presentedViewController());
}
