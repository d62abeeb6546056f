#pragma once

#include "platform/base/Url.h"
#include "platform/ui/DocumentHandoff.h"

#include <utility>
#include <vector>

namespace ui {

// Offers a settable list of applications for every file and remembers what it
// was asked to send.
class RecordingDocumentHandoff : public DocumentHandoff {
public:
    std::vector<std::string> applicationsForUrl(const platform::Url&) override { return applications_; }
    bool send(const platform::Url& url, const std::string& application) override
    {
        sent_.emplace_back(url, application);
        return true;
    }

    void setApplications(std::vector<std::string> applications) { applications_ = std::move(applications); }
    const std::vector<std::pair<platform::Url, std::string>>& sent() const { return sent_; }

private:
    std::vector<std::string> applications_{"Text Editor"};
    std::vector<std::pair<platform::Url, std::string>> sent_;
};

}  // namespace ui
