/*
 * Tests how ServiceSettings merges JSON settings files and grades each key. fromFiles reads its
 * paths in order, later files overriding earlier ones key by key. Each key ends with a status of
 * Missing, Placeholder, Malformed or Configured, and it has a value only when Configured.
 * Unparseable files, unknown keys, non-regular files and bad ports or stall limits add messages to
 * problems() while the other files still count. Malformed credentials are instead listed by
 * malformedKeys and describeNotConfigured when their service is used. The fixture writes files
 * into a temporary folder and finds the shipped defaults, and the last test calls check()
 * directly.
 */
#include "services/ServiceSettings.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <iterator>

using services::ServiceSettings;
using Status = ServiceSettings::Status;

namespace {

// An id that passes the Google form: twelve digits, a hyphen, 32 lowercase letters and digits,
// then the fixed suffix.
constexpr const char* GoodGoogleId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";

class ServiceSettingsTest : public testing::Test {
protected:
    // Overwrites name in the temporary folder; the stream closes at the end of its statement, so
    // the file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder.file(name)) << text;
        return folder.file(name);
    }

    // If no defaults path exists, the test fails but goes on with an empty path.
    std::string shipped() const
    {
        auto path = ServiceSettings::defaultsPath();
        EXPECT_TRUE(path.has_value());
        return path.value_or("");
    }

    orvanta::test::TemporaryFolder folder;
};

}  // namespace

TEST_F(ServiceSettingsTest, ShippedFileHasEveryKeyWithPlaceholderCredentialsOfTheRightForms)
{
    auto settings = ServiceSettings::fromFiles({ shipped() });
    EXPECT_TRUE(settings.problems().empty());
    for (auto key : ServiceSettings::keys()) {
        SCOPED_TRACE(std::string(key));
        // Placeholder means the value passed its form check. The services' own
        // addresses are real; the help desk's address is the builder's to give.
        Status expected = key.ends_with("Url") || key.ends_with("redirectPort") || key == ServiceSettings::TransferStallSeconds
            ? Status::Configured
            : Status::Placeholder;
        EXPECT_EQ(settings.status(key), expected);
        // value() yields something only for Configured keys, so a Placeholder credential gives
        // nothing a service could use.
        EXPECT_EQ(settings.value(key).has_value(), expected == Status::Configured);
    }
}

TEST_F(ServiceSettingsTest, UserFileOverridesKeyByKey)
{
    auto user = write("user.json", R"({
        "dropbox": { "appKey": "abcdefghij12345", "apiUrl": "http://127.0.0.1:8080" },
        "google": { "clientId": ")" + std::string(GoodGoogleId) + R"(" }
    })");
    // The user file comes second, so its keys win, and the keys it leaves out keep the shipped
    // values, as the content and Drive URLs show.
    auto settings = ServiceSettings::fromFiles({ shipped(), user });

    EXPECT_EQ(settings.value(ServiceSettings::DropboxAppKey), "abcdefghij12345");
    EXPECT_EQ(settings.value(ServiceSettings::DropboxApiUrl), "http://127.0.0.1:8080");
    EXPECT_EQ(settings.value(ServiceSettings::DropboxContentUrl), "https://content.dropboxapi.com");
    EXPECT_EQ(settings.value(ServiceSettings::GoogleClientId), GoodGoogleId);
    EXPECT_EQ(settings.value(ServiceSettings::GoogleDriveUrl), "https://www.googleapis.com/drive/v3");
    // The user file has no Box entry, so Box keeps its shipped placeholder.
    EXPECT_EQ(settings.status(ServiceSettings::BoxClientId), Status::Placeholder);
    EXPECT_TRUE(settings.problems().empty());
}

TEST_F(ServiceSettingsTest, RedirectPortsHaveDistinctDefaultsAndFollowTheUserFile)
{
    auto user = write("user.json", R"({ "google": { "redirectPort": 50123 }, "box": { "redirectPort": "80" } })");
    // Only the user file is read, so ports it does not set keep their built-in defaults, which
    // differ per service: Dropbox 47811, Box 47812.
    auto settings = ServiceSettings::fromFiles({ user });
    EXPECT_EQ(settings.redirectPort(ServiceSettings::GoogleRedirectPort), 50123);
    // A port of the wrong form leaves the default, and is reported.
    EXPECT_EQ(settings.redirectPort(ServiceSettings::BoxRedirectPort), 47812);
    EXPECT_EQ(settings.problems().size(), 1u);
    EXPECT_EQ(settings.redirectPort(ServiceSettings::DropboxRedirectPort), 47811);
}

TEST_F(ServiceSettingsTest, TheStallLimitOfTransfersFollowsTheUserFileWithinItsBounds)
{
    EXPECT_EQ(ServiceSettings::fromFiles({ shipped() }).stallSeconds(), ServiceSettings::DefaultStallSeconds);
    // 2 is accepted, while 0, 3601, a string and -5 each fall back to DefaultStallSeconds with
    // exactly one problem.
    EXPECT_EQ(ServiceSettings::fromFiles({ write("a.json", R"({ "transfers": { "stallSeconds": 2 } })") }).stallSeconds(), 2);
    for (const char* bad : { "0", "3601", "\"soon\"", "-5" }) {
        auto settings = ServiceSettings::fromFiles(
            { write("b.json", std::string(R"({ "transfers": { "stallSeconds": )") + bad + " } }") });
        EXPECT_EQ(settings.stallSeconds(), ServiceSettings::DefaultStallSeconds) << bad;
        EXPECT_EQ(settings.problems().size(), 1u) << bad;
    }
}

TEST_F(ServiceSettingsTest, MalformedUserValueLeavesTheSettingNotConfiguredAndIsReportedWithoutItsValue)
{
    // A number where a string is expected also counts as Malformed, not as a file problem.
    auto user = write("user.json", R"({ "box": { "clientId": "SECRETVALUE", "clientSecret": 12 } })");
    auto settings = ServiceSettings::fromFiles({ shipped(), user });

    EXPECT_EQ(settings.status(ServiceSettings::BoxClientId), Status::Malformed);
    EXPECT_EQ(settings.status(ServiceSettings::BoxClientSecret), Status::Malformed);
    EXPECT_FALSE(settings.value(ServiceSettings::BoxClientId));
    EXPECT_TRUE(settings.problems().empty()) << "reported when Box is used, not at launch";
    // malformedKeys filters by prefix and returns full key names.
    EXPECT_EQ(settings.malformedKeys("box."), (std::vector<std::string> { "box.clientId", "box.clientSecret" }));
    EXPECT_TRUE(settings.malformedKeys("dropbox.").empty());

    // The message names the service and its malformed keys, never their values; Dropbox, with no
    // malformed keys, gets no sentence about form.
    auto told = settings.describeNotConfigured("Box", "box.");
    EXPECT_NE(told.find("Box is not set up on this computer."), std::string::npos) << told;
    EXPECT_NE(told.find("not of the right form: box.clientId, box.clientSecret."), std::string::npos) << told;
    EXPECT_EQ(told.find("SECRETVALUE"), std::string::npos) << told;
    EXPECT_EQ(settings.describeNotConfigured("Dropbox", "dropbox.").find("right form"), std::string::npos);
}

TEST_F(ServiceSettingsTest, MissingFilesLeaveEverythingNotConfigured)
{
    // Absent files are not a problem: every key stays Missing and problems() stays empty.
    auto settings = ServiceSettings::fromFiles({ folder.file("none.json"), folder.file("neither.json") });
    for (auto key : ServiceSettings::keys())
        EXPECT_EQ(settings.status(key), Status::Missing) << key;
    EXPECT_TRUE(settings.problems().empty());
}

TEST_F(ServiceSettingsTest, UnreadableOrStrangeFileContentIsReportedAndSkipped)
{
    auto broken = write("broken.json", "{ \"dropbox\": ");
    // Keys beginning with an underscore raise nothing, while the misspelled box key and a dropbox
    // entry that is not an object each raise one problem; with the unparseable broken.json that
    // makes three.
    auto strange = write("strange.json", R"({ "_note": 1, "dropbox": "x", "box": { "clientld": "typo", "_c": 2 } })");
    auto good = write("good.json", R"({ "dropbox": { "appKey": "abcdefghij12345" } })");
    auto settings = ServiceSettings::fromFiles({ good, broken, strange });

    // good.json comes first, and its app key survives the two bad files after it.
    EXPECT_EQ(settings.value(ServiceSettings::DropboxAppKey), "abcdefghij12345");
    ASSERT_EQ(settings.problems().size(), 3u);
    // broken.json's message comes first, ahead of both messages from strange.json, which is read
    // after it.
    EXPECT_NE(settings.problems()[0].find("broken.json"), std::string::npos);
    EXPECT_NE(settings.problems()[1].find("box.clientld"), std::string::npos);
    EXPECT_NE(settings.problems()[2].find("\"dropbox\""), std::string::npos);
}

// A pipe or a link to a device in place of a settings file is refused with a
// message naming it, and what the other files say is kept.
TEST_F(ServiceSettingsTest, WhatIsNotARegularFileIsRefusedWithAMessage)
{
    auto good = write("good.json", R"({ "dropbox": { "appKey": "abcdefghij12345" } })");
    // Opening a pipe for reading waits for a writer, and /dev/zero never ends, so both must be
    // refused before any read.
    ASSERT_EQ(mkfifo(folder.file("pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder.file("zero.json"));
    auto settings = ServiceSettings::fromFiles({ good, folder.file("pipe.json"), folder.file("zero.json") });
    EXPECT_EQ(settings.value(ServiceSettings::DropboxAppKey), "abcdefghij12345");
    ASSERT_EQ(settings.problems().size(), 2u);
    EXPECT_NE(settings.problems()[0].find("pipe.json is not a regular file"), std::string::npos) << settings.problems()[0];
    EXPECT_NE(settings.problems()[1].find("zero.json is not a regular file"), std::string::npos) << settings.problems()[1];
}

TEST_F(ServiceSettingsTest, LoadReadsTheUserFileInTheConfigurationFolder)
{
    // The test program's own file gives every program side by side sign-in
    // ports of its own; it is put back for the tests that follow.
    std::string programs;
    {
        // Saves the test program's own user file byte for byte before it is overwritten.
        std::ifstream in(ServiceSettings::userPath(), std::ios::binary);
        programs.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(ServiceSettings::userPath()) << R"({ "helpDesk": { "url": "https://help.example.com" } })";
    auto settings = ServiceSettings::load();
    // The file is put back before any check runs, so a failed EXPECT still leaves it restored.
    std::ofstream(ServiceSettings::userPath(), std::ios::binary | std::ios::trunc) << programs;

    // The user file sets only the help desk URL, so the help desk app id keeps its shipped
    // placeholder.
    EXPECT_EQ(settings.value(ServiceSettings::HelpDeskUrl), "https://help.example.com");
    EXPECT_EQ(settings.status(ServiceSettings::HelpDeskAppId), Status::Placeholder);
    // userPath lies in Config under the test environment's home folder.
    EXPECT_EQ(ServiceSettings::userPath(), orvanta::test::TestEnvironment::home() + "/Config/services.json");
}

TEST(ServiceSettingsForms, EachKeyChecksItsForm)
{
    // The first case is exactly 48 hex digits with both cases; one more digit, or a "g" in last
    // place, makes it Malformed.
    const std::string hex48(48, 'a');
    // The client id is the fixed prefix followed by all 20 of these characters, so dropping one
    // makes it Malformed.
    const std::string hex20 = "0123456789abcdefABCD";
    struct Case {
        std::string_view key;
        std::string value;
        Status expected;
    } cases[] = {
        { ServiceSettings::HelpDeskAppId, "0123456789abcdefABCDEF0123456789abcdef0123456789", Status::Configured },
        { ServiceSettings::HelpDeskAppId, hex48 + "0", Status::Malformed },
        { ServiceSettings::HelpDeskAppId, std::string(47, 'a') + "g", Status::Malformed },
        { ServiceSettings::HelpDeskClientId, "mobile_sdk_client_" + hex20, Status::Configured },
        { ServiceSettings::HelpDeskClientId, "mobile_sdk_client_" + hex20.substr(1), Status::Malformed },
        { ServiceSettings::HelpDeskClientId, "other_sdk_client__" + hex20, Status::Malformed },
        { ServiceSettings::BoxClientId, "abcdefghijklmnopqrstuvwxyz012345", Status::Configured },
        { ServiceSettings::BoxClientId, "Abcdefghijklmnopqrstuvwxyz012345", Status::Malformed },
        { ServiceSettings::BoxClientSecret, "AbcdefghijklmnopqrstuvwxyZ012345", Status::Configured },
        { ServiceSettings::BoxClientSecret, "Abcdefghijklmnopqrstuvwxy-012345", Status::Malformed },
        { ServiceSettings::DropboxAppKey, "abcdefghij12345", Status::Configured },
        { ServiceSettings::DropboxAppKey, "abcdefghij1234", Status::Malformed },
        { ServiceSettings::DropboxAppKey, "ABCDEFGHIJ12345", Status::Malformed },
        { ServiceSettings::DropboxAppKey, "", Status::Missing },
        { ServiceSettings::GoogleClientId, GoodGoogleId, Status::Configured },
        { ServiceSettings::GoogleClientId, "12345678901-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com", Status::Malformed },
        { ServiceSettings::GoogleClientId, "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example.com", Status::Malformed },
        { ServiceSettings::GoogleClientId, "123456789012_abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com", Status::Malformed },
        { ServiceSettings::GoogleClientId, "000000000000-00000000000000000000000000000000.apps.googleusercontent.com", Status::Placeholder },
        { ServiceSettings::HelpDeskUrl, "https://help.example.com/hc", Status::Configured },
        { ServiceSettings::HelpDeskUrl, "http://help.example.com", Status::Malformed },
        { ServiceSettings::HelpDeskUrl, "https://support.invalid", Status::Placeholder },
        { ServiceSettings::DropboxApiUrl, "http://127.0.0.1:4000", Status::Configured },
        { ServiceSettings::DropboxApiUrl, "http://localhost:4000/base", Status::Configured },
        { ServiceSettings::DropboxApiUrl, "http://[::1]:4000", Status::Configured },
        { ServiceSettings::DropboxApiUrl, "http://127.0.0.2", Status::Malformed },
        { ServiceSettings::DropboxApiUrl, "ftp://127.0.0.1", Status::Malformed },
        { ServiceSettings::DropboxApiUrl, "https:///nohost", Status::Malformed },
        { ServiceSettings::DropboxApiUrl, "not a url", Status::Malformed },
        { ServiceSettings::GoogleClientSecret, "GOCSPX-abcdefghijklmnopqrstuvwxyz01", Status::Configured },
        { ServiceSettings::GoogleClientSecret, "abc def ghi jkl mno pqr", Status::Malformed },
        { ServiceSettings::GoogleClientSecret, "short-secret", Status::Malformed },
        { ServiceSettings::GoogleClientSecret, std::string(24, '0'), Status::Placeholder },
        { ServiceSettings::DropboxRedirectPort, "47811", Status::Configured },
        { ServiceSettings::BoxRedirectPort, "80", Status::Malformed },
        { ServiceSettings::GoogleRedirectPort, "65536", Status::Malformed },
        { ServiceSettings::GoogleRedirectPort, "4781a", Status::Malformed },
        { "dropbox.unknown", "abcdefghij12345", Status::Missing },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceSettings::check(c.key, c.value), c.expected) << c.key << " = " << c.value;
}
