#pragma once

#include "platform/base/Url.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace orvanta::test {

// Puts a stand-in for the user's browser first on PATH for the program: it
// writes down the address it is asked to open, and the test plays the user
// approving the sign-in there.
class StandInBrowser {
public:
    explicit StandInBrowser(const std::string& folder)
        : bin_(folder + "/bin")
        , opened_(folder + "/opened-url")
        , oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        std::filesystem::create_directories(bin_);
        const auto script = bin_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened_ << ".part' && mv '" << opened_
                              << ".part' '" << opened_ << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
    }
    ~StandInBrowser() { setenv("PATH", oldPath_.c_str(), 1); }
    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;

    // The sign-in page the program opened, once it has.
    std::optional<platform::Url> openedPage() const
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(opened_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(opened_);
        std::stringstream text;
        text << in.rdbuf();
        return platform::Url::parse(text.str());
    }

    // Comes back from the page to its loopback redirect address with the code.
    static bool approve(const platform::Url& page, const std::string& code)
    {
        return comeBack(page, "code=" + platform::Url::percentEncode(code, ""));
    }

    // The user cancels on the page: the service comes back with
    // error=access_denied (RFC 6749, 4.1.2.1).
    static bool cancel(const platform::Url& page) { return comeBack(page, "error=access_denied"); }

    // Forgets the page opened last, so that openedPage waits for the next one.
    void forget() const { std::filesystem::remove(opened_); }

private:
    static bool comeBack(const platform::Url& page, const std::string& query)
    {
        auto redirect = platform::Url::parse(page.queryValue("redirect_uri").value_or(""));
        if (!redirect || redirect->host() != "127.0.0.1")
            return false;
        httplib::Client listener("127.0.0.1", redirect->port().value_or(80));
        auto answer = listener.Get(redirect->path() + "?" + query
            + "&state=" + platform::Url::percentEncode(page.queryValue("state").value_or(""), ""));
        return answer && answer->status == 200;
    }

    std::string bin_;
    std::string opened_;
    std::string oldPath_;
};

}  // namespace orvanta::test
