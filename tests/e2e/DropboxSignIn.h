#pragma once

#include "e2e/StandInBrowser.h"

#include "services/dropbox/FakeDropboxService.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace orvanta::test {

// The stand-in browser of a test against the fake Dropbox: approving answers
// with the code the fake accepts.
class DropboxBrowser : public StandInBrowser {
public:
    using StandInBrowser::StandInBrowser;
    bool approve()
    {
        auto page = openedPage();
        return page && StandInBrowser::approve(*page, "good-code");
    }
};

// Points the program's Dropbox at the fake in the home's settings; `more`
// adds settings of its own.
inline void configureDropbox(
    const TemporaryFolder& home, const FakeDropboxService& dropbox, const nlohmann::json& more = {})
{
    nlohmann::json settings { { "dropbox",
        { { "appKey", FakeDropboxService::AppKey }, { "authorizeUrl", dropbox.server.url("/oauth2/authorize") },
            { "apiUrl", dropbox.server.url() }, { "contentUrl", dropbox.server.url() },
            { "redirectPort", FakeHttpServer::unusedPort() } } } };
    if (!more.is_null())
        settings.update(more);
    std::filesystem::create_directories(home.path() + "/Config");
    std::ofstream(home.path() + "/Config/services.json") << settings.dump();
}

}  // namespace orvanta::test
