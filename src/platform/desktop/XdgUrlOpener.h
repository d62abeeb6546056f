#pragma once

#include "platform/ui/UrlOpener.h"

namespace desktop {

// Web and mail links (and files) go to the user's programs through xdg-open.
class XdgUrlOpener : public ui::UrlOpener {
public:
    bool canOpenURL(const platform::Url& url) override;
    void openURL(const platform::Url& url, Completion completion) override;
};

}  // namespace desktop
