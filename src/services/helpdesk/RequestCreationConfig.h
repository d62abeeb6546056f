#pragma once

#include <string>

namespace services::helpdesk {

// How a new request is put together: the client supplies the separator that
// sets added information apart from what the user typed, and the application
// supplies that added information (appended to every request).
class RequestCreationConfig {
public:
    static constexpr const char* DefaultContentSeparator = "\n\n";

    const std::string& contentSeparator() const { return contentSeparator_; }
    const std::string& additionalRequestInfo() const { return additionalRequestInfo_; }
    void setAdditionalRequestInfo(std::string info) { additionalRequestInfo_ = std::move(info); }

    // The text the help desk receives for a request with this description.
    std::string commentFor(const std::string& description) const { return description + additionalRequestInfo_; }

private:
    std::string contentSeparator_ = DefaultContentSeparator;
    std::string additionalRequestInfo_;
};

}  // namespace services::helpdesk
