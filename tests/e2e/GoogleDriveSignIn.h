#pragma once

#include "e2e/StandInBrowser.h"

#include "services/google/FakeGoogleDriveService.h"
#include "services/google/FakeGoogleTokenEndpoint.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace orvanta::test {

// Points the program's Google Drive at the fakes in the home's settings, with
// the sign-in redirect on that port.
inline void configureDrive(const TemporaryFolder& home, const FakeGoogleTokenEndpoint& google,
    const FakeGoogleDriveService& drive, int port)
{
    std::filesystem::create_directories(home.path() + "/Config");
    std::ofstream(home.path() + "/Config/services.json") << nlohmann::json { { "google",
        { { "clientId", FakeGoogleTokenEndpoint::ClientId }, { "clientSecret", FakeGoogleTokenEndpoint::ClientSecret },
            { "authorizeUrl", google.server.url("/o/oauth2/v2/auth") }, { "tokenUrl", google.url() },
            { "driveUrl", drive.endpoints().driveUrl }, { "driveUploadUrl", drive.endpoints().uploadUrl },
            { "redirectPort", port } } } }
                                                                .dump();
}

// The user approves on the consent page the program opened.
inline bool approveSignIn(StandInBrowser& browser, FakeGoogleTokenEndpoint& google)
{
    auto page = browser.openedPage();
    if (!page)
        return false;
    const std::string redirect = page->queryValue("redirect_uri").value_or("");
    return StandInBrowser::approve(*page, google.grant(page->queryValue("code_challenge").value_or(""), redirect));
}

}  // namespace orvanta::test
