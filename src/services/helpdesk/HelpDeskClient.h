#pragma once

#include <optional>
#include <string>
#include <utility>

namespace services::helpdesk {

// The help-desk client: its shared configuration (set once at launch) and the
// identity the support screen registers. Its screens arrive with the support
// screen; until then it keeps what it is given and says whether that is usable.
class HelpDeskClient {
public:
    static HelpDeskClient& shared();

    // When on, the client notes its own configuration on standard error (never
    // the identifiers themselves).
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

    // The e-mail address requests are made under; nothing for an anonymous user.
    void setIdentity(std::optional<std::string> email) { identity_ = std::move(email); }
    const std::optional<std::string>& identity() const { return identity_; }

private:
    bool loggingEnabled_ = false;
    bool initialized_ = false;
    std::string appId_;
    std::string url_;
    std::string clientId_;
    std::optional<std::string> identity_;
};

}  // namespace services::helpdesk
