#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
}

namespace orvanta {

class OrvantaZenDeskHelpCenterDelegate;

// The support screen: leads to the help desk's help centre, new request and
// request list, keeps the user's contact e-mail address and registers it with
// the help-desk client as the user's identity. It must sit in a navigation
// stack, since the help centre and the request list are pushed onto it; the
// storyboard "Support" gives it one.
class SupportViewController : public ui::ViewController {
public:
    static constexpr const char* StoryboardName = "Support";
    static constexpr const char* SceneIdentifier = "support";
    static constexpr const char* EmailKey = "email";

    using EmailCallback = std::function<void()>;

    // Registers the storyboard "Support": its initial controller is a
    // navigation stack whose root is this screen.
    static void registerStoryboard();

    // The address under "email" in the standard user defaults.
    static std::optional<std::string> storedEmail();
    // Stores the address as typed, or removes it when there is none, and writes
    // through at once.
    static void setStoredEmail(const std::optional<std::string>& email);
    // Sets the help-desk client's user identity from the stored address, and
    // hands the client the one help-centre delegate of the process.
    static void registerIdentity();
    // The process-wide help-centre delegate; null before the first registerIdentity.
    static std::shared_ptr<OrvantaZenDeskHelpCenterDelegate> helpCenterDelegate();

    std::string className() const override { return "SupportViewController"; }

    void viewDidLoad() override;
    void updateEmailButtons();
    // The e-mail prompt; the callback runs after the user has entered an
    // address. A text that is not one brings the prompt back, saying so.
    void checkEmail(EmailCallback callback, std::optional<std::string> refused = std::nullopt);
    // Whether the text has the form of an e-mail address: name@domain.tld,
    // without spaces.
    static bool isEmailAddress(const std::string& text);

    void showKnowledgebase(const ui::Sender& sender);
    void createTicket(const ui::Sender& sender);
    void showTickets(const ui::Sender& sender);
    void changeEmailPressed(const ui::Sender& sender);
    void donePressed(const ui::Sender& sender);
    // Escape is Done.
    bool accessibilityPerformEscape() override;

    std::shared_ptr<ui::Label> versionInfo() const { return versionInfo_.lock(); }
    void setVersionInfo(const std::shared_ptr<ui::Label>& label) { versionInfo_ = label; }
    std::shared_ptr<ui::Label> emailText() const { return emailText_.lock(); }
    void setEmailText(const std::shared_ptr<ui::Label>& label) { emailText_ = label; }
    std::shared_ptr<ui::Button> changeEmailButton() const { return changeEmailButton_.lock(); }
    void setChangeEmailButton(const std::shared_ptr<ui::Button>& button) { changeEmailButton_ = button; }

private:
    std::weak_ptr<ui::Label> versionInfo_;
    std::weak_ptr<ui::Label> emailText_;
    std::weak_ptr<ui::Button> changeEmailButton_;
};

}  // namespace orvanta
