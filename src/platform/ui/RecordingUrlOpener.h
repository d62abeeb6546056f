#pragma once

#include "platform/base/Url.h"
#include "platform/ui/UrlOpener.h"

#include <set>
#include <string>
#include <vector>

namespace ui {

// Opens nothing: remembers what it was asked to open. URLs whose scheme is in
// openableSchemes can be opened (by default http, https and mailto).
class RecordingUrlOpener : public UrlOpener {
public:
    bool canOpenURL(const platform::Url& url) override;
    void openURL(const platform::Url& url, Completion completion) override;

    std::set<std::string>& openableSchemes() { return schemes_; }
    const std::vector<platform::Url>& openedUrls() const { return opened_; }

private:
    std::set<std::string> schemes_{"http", "https", "mailto"};
    std::vector<platform::Url> opened_;
};

}  // namespace ui
