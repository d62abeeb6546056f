#pragma once

#include "services/helpdesk/AnonymousIdentity.h"
#include "services/helpdesk/RequestCreationConfig.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class NavigationController;
class ViewController;
}

namespace services::helpdesk {

class HelpCenterDelegate;

// The help-desk client: its shared configuration (set once at launch), the
// user identity requests are made under, and its three screens (help centre,
// new request, the user's requests).
//
// The hosted service is not reached from this program. The help centre shows
// the articles shipped with the program, a new request is kept on this
// computer (HelpDeskRequestStore), and every screen says so; when the
// configuration is missing or the shipped placeholders, the screens say that
// the help desk is not set up.
class HelpDeskClient {
public:
    // Receives the client (the account) and a fresh request configuration to fill.
    using RequestConfiguration = std::function<void(const HelpDeskClient& account, RequestCreationConfig& config)>;

    static HelpDeskClient& shared();

    // When on, a client that is not configured says so on standard error when
    // one of its screens is first shown (never the identifiers themselves).
    void setLoggingEnabled(bool enabled) { loggingEnabled_ = enabled; }
    bool loggingEnabled() const { return loggingEnabled_; }

    // The application identifier (48 hexadecimal digits), the help desk's
    // address and the client identifier (the fixed prefix and 20 hexadecimal
    // digits). All three are kept as given; isConfigured() tells whether they
    // are of their forms and not the shipped placeholders.
    void initializeWithAppId(const std::string& appId, const std::string& url, const std::string& clientId);
    bool isInitialized() const { return initialized_; }
    bool isConfigured() const;
    const std::string& appId() const { return appId_; }
    const std::string& url() const { return url_; }
    const std::string& clientId() const { return clientId_; }

    // The user identity of the shared configuration.
    void setUserIdentity(AnonymousIdentity identity) { identity_ = std::move(identity); }
    const AnonymousIdentity& userIdentity() const { return identity_; }

    // Class level: one delegate for every help centre shown. Held weakly; the
    // application keeps it.
    static void setHelpCenterDelegate(const std::shared_ptr<HelpCenterDelegate>& delegate);
    static std::shared_ptr<HelpCenterDelegate> helpCenterDelegate();

    // Replaces the request configuration; it runs for each new request screen.
    void configureRequests(RequestConfiguration configuration) { requestConfiguration_ = std::move(configuration); }
    // A fresh configuration with the application's configuration applied.
    RequestCreationConfig requestCreationConfig() const;

    // The help centre's overview with its default content, pushed.
    void pushHelpCenterOverview(ui::NavigationController& navigationController, bool animated = true);
    // The new-request form in its own navigation stack, presented modally.
    void presentRequestCreationWithViewController(ui::ViewController& presenter);
    // The list of the user's requests, pushed.
    void pushRequestListWithNavigationController(ui::NavigationController& navigationController, bool animated = true);

private:
    void noteConfigurationOnFirstUse();

    bool loggingEnabled_ = false;
    bool configurationNoted_ = false;
    bool initialized_ = false;
    std::string appId_;
    std::string url_;
    std::string clientId_;
    AnonymousIdentity identity_;
    RequestConfiguration requestConfiguration_;
};

}  // namespace services::helpdesk
