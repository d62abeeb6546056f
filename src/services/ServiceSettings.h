#pragma once

#include "platform/base/Error.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// The credentials and addresses of the online services, read from JSON files so
// that no credential is ever written into the program.
//
// Two files are read, the second overlaying the first key by key:
//   - the defaults shipped in the resources folder, config/services.json, which
//     hold placeholders for every credential and the services' real addresses;
//   - the user's own services.json in the configuration folder
//     (~/.config/orvanta/services.json, or $ORVANTA_HOME/Config/services.json).
//
// A file holds one JSON object with one object per service; a setting's key is
// "<service>.<name>":
//
//   helpDesk.appId         48 hexadecimal digits
//   helpDesk.url           the help desk's address
//   helpDesk.clientId      "mobile_sdk_client_" and 20 hexadecimal digits
//   box.clientId           32 lower-case letters and digits
//   box.clientSecret       32 letters and digits
//   box.authorizeUrl       Box's sign-in page
//   box.apiUrl             Box's API (tokens and content)
//   box.uploadUrl          Box's upload API
//   dropbox.appKey         15 lower-case letters and digits
//   dropbox.authorizeUrl   Dropbox's sign-in page
//   dropbox.apiUrl         Dropbox's RPC API (tokens, folders, files)
//   dropbox.contentUrl     Dropbox's content API (downloads, uploads)
//   google.clientId        12 digits, "-", 32 lower-case letters and digits,
//                          then ".apps.googleusercontent.com"
//   google.authorizeUrl    Google's OAuth 2 sign-in page
//   google.tokenUrl        Google's OAuth 2 token endpoint
//   google.driveUrl        the Drive API
//   google.driveUploadUrl  the Drive upload API
//   google.clientSecret    the client secret of the Desktop app client (20 to
//                          64 letters, digits, "-" and "_")
//   dropbox.redirectPort,  the port of the sign-in redirect on this computer,
//   box.redirectPort,      http://127.0.0.1:<port>/oauth2/callback (a number
//   google.redirectPort    from 1024 to 65535, in quotes or not)
//   transfers.stallSeconds how long a transfer may go (almost) without a byte
//                          before it is given up as the service not answering
//                          (1 to 3600; 30 when not given)
//
// Every address is an https URL; plain http is accepted only for this computer
// (127.0.0.1, ::1, localhost), so that tests can point a client at a local server.
// Keys starting with "_" are comments. A value that is missing, of the wrong form,
// or one of the shipped placeholders (credentials whose digits are all zero, an
// address under ".invalid") leaves that setting not configured; nothing fails.
class ServiceSettings {
public:
    enum class Status { Configured, Missing, Malformed, Placeholder };
    static constexpr const char* ErrorDomain = "OrvantaServiceSettingsErrorDomain";
    static constexpr long NotConfigured = 1;

    static constexpr std::string_view HelpDeskAppId = "helpDesk.appId";
    static constexpr std::string_view HelpDeskUrl = "helpDesk.url";
    static constexpr std::string_view HelpDeskClientId = "helpDesk.clientId";
    static constexpr std::string_view BoxClientId = "box.clientId";
    static constexpr std::string_view BoxClientSecret = "box.clientSecret";
    static constexpr std::string_view BoxAuthorizeUrl = "box.authorizeUrl";
    static constexpr std::string_view BoxApiUrl = "box.apiUrl";
    static constexpr std::string_view BoxUploadUrl = "box.uploadUrl";
    static constexpr std::string_view DropboxAppKey = "dropbox.appKey";
    static constexpr std::string_view DropboxAuthorizeUrl = "dropbox.authorizeUrl";
    static constexpr std::string_view DropboxApiUrl = "dropbox.apiUrl";
    static constexpr std::string_view DropboxContentUrl = "dropbox.contentUrl";
    static constexpr std::string_view GoogleClientId = "google.clientId";
    static constexpr std::string_view GoogleAuthorizeUrl = "google.authorizeUrl";
    static constexpr std::string_view GoogleTokenUrl = "google.tokenUrl";
    static constexpr std::string_view GoogleDriveUrl = "google.driveUrl";
    static constexpr std::string_view GoogleDriveUploadUrl = "google.driveUploadUrl";
    static constexpr std::string_view GoogleClientSecret = "google.clientSecret";
    static constexpr std::string_view DropboxRedirectPort = "dropbox.redirectPort";
    static constexpr std::string_view BoxRedirectPort = "box.redirectPort";
    static constexpr std::string_view GoogleRedirectPort = "google.redirectPort";
    static constexpr std::string_view TransferStallSeconds = "transfers.stallSeconds";
    static constexpr double DefaultStallSeconds = 30;

    static constexpr std::string_view HelpDeskClientIdPrefix = "mobile_sdk_client_";
    static constexpr std::string_view FileName = "services.json";

    // Every key above, in that order.
    static const std::vector<std::string_view>& keys();

    // The form check alone, for a value given to a client directly: Missing for
    // an empty value or an unknown key.
    static Status check(std::string_view key, const std::string& value);

    // The shipped defaults overlaid by the user's file. Problems (an unreadable
    // file, a malformed value) are written to standard error by key, never with
    // the value.
    static ServiceSettings load();
    // A settings file larger than this is refused.
    static constexpr std::size_t MaximumFileBytes = 1 << 20;
    // The given files in order, each overlaying the ones before it; a missing
    // file adds nothing. Reports nothing.
    static ServiceSettings fromFiles(const std::vector<std::string>& paths);

    // Where load() reads: the shipped file (nothing when the resources lack it)
    // and the user's file (which need not exist).
    static std::optional<std::string> defaultsPath();
    static std::string userPath();
    // What a place tells the user when its service has no usable credentials:
    // the service's name, the settings file to put them in and, when the file
    // holds values of the wrong form for the service (keys starting with
    // settingsPrefix, as "box."), which keys those are. Said when the user first
    // uses the service, so a launch stays quiet.
    std::string describeNotConfigured(const std::string& serviceName, std::string_view settingsPrefix) const;
    // The same for the running program's settings.
    static std::string notConfiguredDescription(const std::string& serviceName, std::string_view settingsPrefix);
    static platform::Error notConfiguredError(const std::string& serviceName, std::string_view settingsPrefix);

    // The settings of the running program: load() on first use.
    static const ServiceSettings& shared();
    // Reads the files again for shared(); for tests and for a changed user file.
    static void reloadShared();

    // The value when it is configured, otherwise nothing.
    std::optional<std::string> value(std::string_view key) const;
    Status status(std::string_view key) const;
    // A service's sign-in redirect port: the configured one, or its default.
    int redirectPort(std::string_view key) const;
    static int defaultRedirectPort(std::string_view key);
    // The configured stall limit of transfers, or DefaultStallSeconds.
    double stallSeconds() const;

    // One line per problem that no use of a service would tell (a file that is
    // not JSON, an unknown setting, a bad port), naming the file or key; values
    // are never included.
    const std::vector<std::string>& problems() const { return problems_; }
    // The keys under this prefix whose value is of the wrong form.
    std::vector<std::string> malformedKeys(std::string_view settingsPrefix) const;

private:
    void overlay(const std::string& path);

    // The winning value of each key given; nothing when it was not a string.
    std::map<std::string, std::optional<std::string>, std::less<>> raw_;
    std::vector<std::string> problems_;
};

}  // namespace services
