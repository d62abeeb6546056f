#include "ui/support/SupportViewController.h"

#include "platform/base/Bundle.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "services/helpdesk/HelpDeskClient.h"
#include "ui/support/OrvantaZenDeskHelpCenterDelegate.h"

namespace orvanta {

namespace {

constexpr double Width = 1024;
constexpr double Margin = 40;

std::shared_ptr<OrvantaZenDeskHelpCenterDelegate>& helpCenterDelegateSlot()
{
    static std::shared_ptr<OrvantaZenDeskHelpCenterDelegate> delegate;
    return delegate;
}

std::shared_ptr<ui::Button> makeButton(const std::string& title, ui::Rect frame, const std::string& identifier)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleColor(ui::Color::systemBlueColor());
    button->setTitleFont(ui::Font::systemFont(20));
    button->setFrame(frame);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& identifier, double size)
{
    auto label = std::make_shared<ui::Label>();
    label->setFrame(frame);
    label->setFont(ui::Font::systemFont(size));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

// Connects a button to an action of the screen, holding the screen weakly.
void connect(const std::shared_ptr<ui::Button>& button, SupportViewController& owner,
    void (SupportViewController::*action)(const ui::Sender&))
{
    auto weak = std::weak_ptr<SupportViewController>(
        std::static_pointer_cast<SupportViewController>(owner.shared_from_this()));
    std::weak_ptr<ui::Button> weakButton = button;
    button->addTarget([weak, weakButton, action](ui::Control&) {
        if (auto self = weak.lock())
            ((*self).*action)(ui::Sender(weakButton.lock()));
    },
        ui::ControlEvents::TouchUpInside);
}

// The screen's layout: a title, the three ways to the help desk, the e-mail line
// with its change button, the version line, and Done.
std::shared_ptr<ui::View> loadSupportView(SupportViewController& owner)
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, Width, 768 });
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);

    auto done = makeButton(platform::localized("Done"), { Width - Margin - 100, 24, 100, 40 }, "doneButton");
    done->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
    connect(done, owner, &SupportViewController::donePressed);
    root->addSubview(done);

    auto title = makeLabel({ Margin, 80, Width - 2 * Margin, 44 }, "titleLabel", 34);
    title->setText(platform::localized("Support"));
    root->addSubview(title);

    struct Entry {
        const char* title;
        const char* identifier;
        void (SupportViewController::*action)(const ui::Sender&);
    };
    const Entry entries[] = {
        { "Help Center", "knowledgebaseButton", &SupportViewController::showKnowledgebase },
        { "New Request", "createTicketButton", &SupportViewController::createTicket },
        { "My Requests", "showTicketsButton", &SupportViewController::showTickets },
    };
    double y = 180;
    for (const auto& entry : entries) {
        auto button = makeButton(platform::localized(entry.title), { (Width - 320) / 2, y, 320, 48 }, entry.identifier);
        button->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);
        connect(button, owner, entry.action);
        root->addSubview(button);
        y += 64;
    }

    auto email = makeLabel({ Margin, y + 40, Width - 2 * Margin, 24 }, "emailText", 17);
    root->addSubview(email);
    owner.setEmailText(email);

    auto change = makeButton(platform::localized("Change Email"), { (Width - 240) / 2, y + 72, 240, 40 },
        "changeEmailButton");
    change->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);
    connect(change, owner, &SupportViewController::changeEmailPressed);
    root->addSubview(change);
    owner.setChangeEmailButton(change);

    auto version = makeLabel({ Margin, 700, Width - 2 * Margin, 24 }, "versionInfo", 14);
    version->setTextColor(ui::Color::secondaryLabelColor());
    version->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
    root->addSubview(version);
    owner.setVersionInfo(version);
    return root;
}

std::shared_ptr<ui::ViewController> makeSupportNavigation()
{
    auto storyboard = ui::Storyboard::storyboardWithName(SupportViewController::StoryboardName);
    auto support = storyboard->instantiateViewControllerWithIdentifier(SupportViewController::SceneIdentifier);
    return ui::NavigationController::withRoot(support);
}

}  // namespace

void SupportViewController::registerStoryboard()
{
    ui::StoryboardDefinition definition;
    definition.initialScene = "navigation";
    ui::StoryboardScene navigation;
    navigation.makeController = makeSupportNavigation;
    definition.scenes.emplace("navigation", std::move(navigation));
    definition.scenes.emplace(SceneIdentifier, ui::StoryboardScene::of<SupportViewController>(loadSupportView));
    ui::Storyboard::registerStoryboard(StoryboardName, std::move(definition));
}

std::optional<std::string> SupportViewController::storedEmail()
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(EmailKey);
}

void SupportViewController::setStoredEmail(const std::optional<std::string>& email)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (email)
        defaults.setString(*email, EmailKey);
    else
        defaults.removeObjectForKey(EmailKey);
    defaults.synchronize();
}

void SupportViewController::registerIdentity()
{
    auto email = storedEmail();
    auto& client = services::helpdesk::HelpDeskClient::shared();
    client.setUserIdentity({ .name = email, .email = email });
    auto& delegate = helpCenterDelegateSlot();
    if (!delegate) {
        delegate = std::make_shared<OrvantaZenDeskHelpCenterDelegate>();
        services::helpdesk::HelpDeskClient::setHelpCenterDelegate(delegate);
    }
}

std::shared_ptr<OrvantaZenDeskHelpCenterDelegate> SupportViewController::helpCenterDelegate()
{
    return helpCenterDelegateSlot();
}

void SupportViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    const auto& bundle = platform::Bundle::mainBundle();
    auto name = bundle.objectForInfoDictionaryKey("CFBundleName");
    auto version = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
    auto build = bundle.objectForInfoDictionaryKey("CFBundleVersion");

    // The footer and the version line are the same in every language, so the
    // help desk can read them.
    services::helpdesk::HelpDeskClient::shared().configureRequests(
        [name, version, build](const services::helpdesk::HelpDeskClient&,
            services::helpdesk::RequestCreationConfig& config) {
            config.setAdditionalRequestInfo(config.contentSeparator() + "-------------\nSent from " + name
                + " - version " + version + " (" + build + ").");
        });
    if (auto label = versionInfo())
        label->setText(name + " Version " + version + " (" + build + ")");
    updateEmailButtons();
}

void SupportViewController::updateEmailButtons()
{
    auto email = storedEmail();
    if (auto label = emailText()) {
        if (email)
            label->setText("Your email: " + *email);
        label->setHidden(!email);
    }
    if (auto button = changeEmailButton())
        button->setHidden(!email);
}

bool SupportViewController::isEmailAddress(const std::string& text)
{
    auto at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos || text.size() > 254)
        return false;
    if (text.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    auto domain = text.substr(at + 1);
    auto dot = domain.rfind('.');
    return dot != std::string::npos && domain.front() != '.' && dot + 1 < domain.size()
        && domain.find("..") == std::string::npos;
}

void SupportViewController::checkEmail(EmailCallback callback, std::optional<std::string> refused)
{
    std::string message = "Please enter your email address so we can reply to you";
    if (refused) {
        message += "\n\n"
            + platform::stringWithTexts(
                platform::localized("\u201c%@\u201d is not an e-mail address. Type one such as name@example.com."),
                { *refused });
    }
    auto alert = ui::AlertController::make("Email address", message, ui::AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([refused](ui::TextField& field) {
        field.setText(refused.value_or(storedEmail().value_or("")));
        field.setKeyboardType(ui::KeyboardType::EmailAddress);
    });
    std::weak_ptr<ui::TextField> field = alert->textFields().front();
    auto weak = std::weak_ptr<SupportViewController>(selfAs<SupportViewController>());
    auto ok = ui::AlertAction::make("OK", ui::AlertActionStyle::Default,
        [weak, field, callback = std::move(callback)](ui::AlertAction&) {
            auto textField = field.lock();
            auto text = textField ? textField->text() : std::string();
            // Spaces around an address are a slip, not part of it.
            auto first = text.find_first_not_of(" \t");
            text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
            auto self = weak.lock();
            if (!text.empty() && !isEmailAddress(text)) {
                // Nothing is stored: the prompt asks again with what was typed.
                if (self)
                    self->checkEmail(callback, text);
                return;
            }
            setStoredEmail(text.empty() ? std::nullopt : std::optional<std::string>(text));
            registerIdentity();
            if (self)
                self->updateEmailButtons();
            if (!text.empty() && self && callback)
                callback();
        });
    alert->addAction(ok);
    alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
    alert->setPreferredAction(ok);
    presentViewController(alert, true);
}

void SupportViewController::showKnowledgebase(const ui::Sender&)
{
    if (auto navigation = navigationController())
        services::helpdesk::HelpDeskClient::shared().pushHelpCenterOverview(*navigation);
}

void SupportViewController::createTicket(const ui::Sender&)
{
    auto weak = std::weak_ptr<SupportViewController>(selfAs<SupportViewController>());
    auto present = [weak] {
        if (auto self = weak.lock())
            services::helpdesk::HelpDeskClient::shared().presentRequestCreationWithViewController(*self);
    };
    if (storedEmail())
        present();
    else
        checkEmail(present);
}

void SupportViewController::showTickets(const ui::Sender&)
{
    auto weak = std::weak_ptr<SupportViewController>(selfAs<SupportViewController>());
    auto push = [weak] {
        auto self = weak.lock();
        auto navigation = self ? self->navigationController() : nullptr;
        if (navigation)
            services::helpdesk::HelpDeskClient::shared().pushRequestListWithNavigationController(*navigation);
    };
    if (storedEmail())
        push();
    else
        checkEmail(push);
}

void SupportViewController::changeEmailPressed(const ui::Sender&)
{
    checkEmail([] {});
}

bool SupportViewController::accessibilityPerformEscape()
{
    // A help-desk screen pushed over this one takes Escape itself.
    if (auto navigation = navigationController(); navigation && navigation->topViewController() != self())
        return false;
    auto presenter = presentingViewController();
    auto shown = presenter ? presenter->presentedViewController() : nullptr;
    if (!shown || shown->isBeingPresented() || shown->isBeingDismissed())
        return false;
    donePressed({});
    return true;
}

void SupportViewController::donePressed(const ui::Sender&)
{
    if (auto presenter = presentingViewController())
        presenter->dismissViewController(true);
}

}  // namespace orvanta
