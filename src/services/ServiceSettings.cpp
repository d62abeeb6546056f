/*
 * Reads service credentials, addresses and numbers from a bundled defaults file and then a user
 * file, and checks each value's form on demand. Values are stored raw under "service.name" keys,
 * with entries from the later file replacing earlier ones. status runs check on every call, and
 * value hands back only values whose status is Configured, so callers never receive malformed or
 * placeholder text. File problems and bad ports or stall times are gathered while loading and
 * printed to standard error. The shared instance is loaded on first use and replaced by
 * reloadShared.
 */
#include "services/ServiceSettings.h"

#include "platform/base/Bundle.h"
#include "platform/base/Directories.h"
#include "platform/base/Localization.h"
#include "platform/base/Path.h"
#include "platform/base/SettingsFile.h"
#include "platform/base/Url.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <system_error>

namespace services {

namespace {

using Status = ServiceSettings::Status;

constexpr std::string_view GoogleClientIdSuffix = ".apps.googleusercontent.com";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z'); }
bool isAlnum(char c) { return isLowerAlnum(c) || (c >= 'A' && c <= 'Z'); }

template <typename Predicate>
bool allOf(std::string_view text, std::size_t length, Predicate predicate)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), predicate);
}

// The shipped placeholders keep every variable character at zero.
Status credential(bool wellFormed, std::string_view variablePart)
{
    if (!wellFormed)
        return Status::Malformed;
    // Only variablePart is tested, so a fixed prefix or suffix does not keep a zeroed value from
    // counting as a placeholder.
    bool zero = std::all_of(variablePart.begin(), variablePart.end(), [](char c) { return c == '0' || c == '-'; });
    return zero ? Status::Placeholder : Status::Configured;
}

Status address(const std::string& text)
{
    auto url = platform::Url::parse(text);
    if (!url || url->host().empty())
        return Status::Malformed;
    const std::string& host = url->host();
    // Plain http is allowed only for these loopback hosts; both the bare and the bracketed IPv6
    // spellings are accepted.
    bool loopback = host == "127.0.0.1" || host == "::1" || host == "[::1]" || host == "localhost";
    if (url->scheme() != "https" && !(url->scheme() == "http" && loopback))
        return Status::Malformed;
    // A host under ".invalid" never resolves, so such an address marks an unfilled setting rather
    // than a malformed one.
    if (host == "invalid" || host.ends_with(".invalid"))
        return Status::Placeholder;
    return Status::Configured;
}

bool isPortKey(std::string_view key)
{
    // Any key ending in redirectPort is treated as a port.
    return key.ends_with("redirectPort");
}

Status port(const std::string& text)
{
    // At most five digits keeps stoi in range. Example: "80" is malformed (below 1024), and so is
    // "65536" (above 65535).
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit))
        return Status::Malformed;
    const int number = std::stoi(text);
    return number >= 1024 && number <= 65535 ? Status::Configured : Status::Malformed;
}

bool isAddressKey(std::string_view key)
{
    return key == ServiceSettings::HelpDeskUrl || key.ends_with("Url");
}

}  // namespace

const std::vector<std::string_view>& ServiceSettings::keys()
{
    // The full set of known keys: overlay reports any other key as unknown, and check gives
    // Missing for it.
    static const std::vector<std::string_view> all {
        HelpDeskAppId, HelpDeskUrl, HelpDeskClientId,
        BoxClientId, BoxClientSecret, BoxAuthorizeUrl, BoxApiUrl, BoxUploadUrl,
        DropboxAppKey, DropboxAuthorizeUrl, DropboxApiUrl, DropboxContentUrl,
        GoogleClientId, GoogleAuthorizeUrl, GoogleTokenUrl, GoogleDriveUrl, GoogleDriveUploadUrl,
        GoogleClientSecret, DropboxRedirectPort, BoxRedirectPort, GoogleRedirectPort, TransferStallSeconds,
    };
    return all;
}

ServiceSettings::Status ServiceSettings::check(std::string_view key, const std::string& value)
{
    // Unknown keys and empty values are Missing, never Malformed.
    if (value.empty() || std::find(keys().begin(), keys().end(), key) == keys().end())
        return Status::Missing;
    std::string_view text = value;
    // The suffix tests for addresses and ports run before the exact-key tests below.
    if (isAddressKey(key))
        return address(value);
    if (isPortKey(key))
        return port(value);
    if (key == TransferStallSeconds) {
        // Four digits at most, in the range 1 to 3600: "0" and "3601" are both malformed.
        const bool number = text.size() <= 4 && std::all_of(text.begin(), text.end(), isDigit);
        return number && std::stoi(value) >= 1 && std::stoi(value) <= 3600 ? Status::Configured : Status::Malformed;
    }
    if (key == GoogleClientSecret) {
        const bool wellFormed = text.size() >= 20 && text.size() <= 64
            && std::all_of(text.begin(), text.end(), [](char c) { return isAlnum(c) || c == '-' || c == '_'; });
        return credential(wellFormed, text);
    }
    if (key == HelpDeskAppId)
        return credential(allOf(text, 48, isHex), text);
    if (key == HelpDeskClientId) {
        // The prefix is required, and only the 20 hex digits after it are tested for being zeroed.
        bool prefixed = text.starts_with(HelpDeskClientIdPrefix);
        std::string_view digits = prefixed ? text.substr(HelpDeskClientIdPrefix.size()) : text;
        return credential(prefixed && allOf(digits, 20, isHex), digits);
    }
    if (key == BoxClientId)
        return credential(allOf(text, 32, isLowerAlnum), text);
    if (key == BoxClientSecret)
        return credential(allOf(text, 32, isAlnum), text);
    if (key == DropboxAppKey)
        return credential(allOf(text, 15, isLowerAlnum), text);
    // The Google client identifier.
    if (!text.ends_with(GoogleClientIdSuffix))
        return Status::Malformed;
    // Reached only for the client id, since every other known key returns above. Its shape is 12
    // digits, a hyphen and 32 lower-case letters or digits, 45 characters before the suffix.
    std::string_view head = text.substr(0, text.size() - GoogleClientIdSuffix.size());
    bool wellFormed = head.size() == 45 && head[12] == '-' && allOf(head.substr(0, 12), 12, isDigit)
        && allOf(head.substr(13), 32, isLowerAlnum);
    return credential(wellFormed, head);
}

ServiceSettings ServiceSettings::load()
{
    std::vector<std::string> paths;
    // Defaults come first and the user file second, so the user's entries replace defaults key by
    // key.
    if (auto defaults = defaultsPath())
        paths.push_back(*defaults);
    paths.push_back(userPath());
    ServiceSettings settings = fromFiles(paths);
    for (const auto& problem : settings.problems())
        std::cerr << "orvanta: " << problem << "\n";
    return settings;
}

ServiceSettings ServiceSettings::fromFiles(const std::vector<std::string>& paths)
{
    ServiceSettings settings;
    for (const auto& path : paths)
        settings.overlay(path);
    // A bad credential or address is told when its service is first used; a bad
    // port leaves the service working on its default one, so it is told here.
    for (auto key : keys()) {
        if (isPortKey(key) && settings.status(key) == Status::Malformed)
            settings.problems_.push_back(std::string(key) + " is malformed; the default port is used");
        if (key == TransferStallSeconds && settings.status(key) == Status::Malformed)
            settings.problems_.push_back(std::string(key) + " is malformed; the default is used");
    }
    return settings;
}

std::optional<std::string> ServiceSettings::defaultsPath()
{
    return platform::Bundle::mainBundle().pathForResource("services", "json");
}

std::string ServiceSettings::userPath()
{
    return platform::Path::appendingPathComponent(platform::Directories::configuration(), std::string(FileName));
}

std::vector<std::string> ServiceSettings::malformedKeys(std::string_view settingsPrefix) const
{
    std::vector<std::string> found;
    for (auto key : keys()) {
        if (key.starts_with(settingsPrefix) && status(key) == Status::Malformed)
            found.emplace_back(key);
    }
    return found;
}

std::string ServiceSettings::describeNotConfigured(const std::string& serviceName, std::string_view settingsPrefix) const
{
    std::string text = platform::localized("%1 is not set up on this computer. Put your own %1 credentials in %2.");
    auto malformed = malformedKeys(settingsPrefix);
    if (!malformed.empty()) {
        std::string list;
        for (const auto& key : malformed)
            list += (list.empty() ? "" : ", ") + key;
        text += " " + platform::localized("These settings there are not of the right form: %3.");
        text.replace(text.find("%3"), 2, list);
    }
    for (const auto& [marker, value] : { std::pair<std::string, std::string> { "%1", serviceName }, { "%2", userPath() } }) {
        // The search resumes past the inserted value, so a value that itself contains the marker
        // is not replaced again.
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
            text.replace(at, marker.size(), value);
    }
    return text;
}

std::string ServiceSettings::notConfiguredDescription(const std::string& serviceName, std::string_view settingsPrefix)
{
    return shared().describeNotConfigured(serviceName, settingsPrefix);
}

platform::Error ServiceSettings::notConfiguredError(const std::string& serviceName, std::string_view settingsPrefix)
{
    return platform::Error(ErrorDomain, NotConfigured, notConfiguredDescription(serviceName, settingsPrefix));
}

namespace {

std::unique_ptr<ServiceSettings>& sharedSettings()
{
    static std::unique_ptr<ServiceSettings> settings;
    return settings;
}

}  // namespace

const ServiceSettings& ServiceSettings::shared()
{
    auto& settings = sharedSettings();
    // Loaded on first use only; after that only reloadShared rereads the files.
    if (!settings)
        settings = std::make_unique<ServiceSettings>(load());
    return *settings;
}

void ServiceSettings::reloadShared()
{
    sharedSettings() = std::make_unique<ServiceSettings>(load());
}

std::optional<std::string> ServiceSettings::value(std::string_view key) const
{
    if (status(key) != Status::Configured)
        return std::nullopt;
    // The entry is present and non-null here, because status gives Configured only for such an
    // entry.
    return *raw_.find(key)->second;
}

int ServiceSettings::defaultRedirectPort(std::string_view key)
{
    if (key == DropboxRedirectPort)
        return 47811;
    if (key == BoxRedirectPort)
        return 47812;
    // Any key other than the two named above gets this third port.
    return 47813;
}

int ServiceSettings::redirectPort(std::string_view key) const
{
    auto configured = value(key);
    // A Configured port is a digit string from 1024 to 65535, so stoi accepts it.
    return configured ? std::stoi(*configured) : defaultRedirectPort(key);
}

double ServiceSettings::stallSeconds() const
{
    auto configured = value(TransferStallSeconds);
    // A Configured stall time is a whole number of seconds from 1 to 3600.
    return configured ? std::stod(*configured) : DefaultStallSeconds;
}

ServiceSettings::Status ServiceSettings::status(std::string_view key) const
{
    auto it = raw_.find(key);
    if (it == raw_.end())
        return Status::Missing;
    // A null entry records a value of the wrong JSON type, which counts as Malformed rather than
    // Missing.
    if (!it->second)
        return Status::Malformed;
    return check(key, *it->second);
}

void ServiceSettings::overlay(const std::string& path)
{
    // A settings file is a few hundred bytes; a pipe or a link to a device at
    // its name must not hold up or swamp the start.
    auto contents = platform::SettingsFile::read(path, MaximumFileBytes);
    // A missing file is passed over silently; any other read failure is reported with the reader's
    // own reason.
    if (contents.missing)
        return;
    if (!contents.text) {
        problems_.push_back(path + " " + contents.problem + "; it is ignored");
        return;
    }
    // Without exceptions, bad JSON parses to a discarded value, which fails the is_object test
    // below.
    auto json = nlohmann::json::parse(*contents.text, nullptr, /* allow_exceptions */ false);
    if (!json.is_object()) {
        problems_.push_back(path + " is not a JSON object; it is ignored");
        return;
    }
    for (const auto& [service, entries] : json.items()) {
        // Names starting with an underscore are skipped, at both levels, without a problem being
        // reported.
        if (service.starts_with("_"))
            continue;
        if (!entries.is_object()) {
            problems_.push_back(path + ": \"" + service + "\" is not an object; it is ignored");
            continue;
        }
        for (const auto& [name, entry] : entries.items()) {
            if (name.starts_with("_"))
                continue;
            std::string key = service + "." + name;
            // The key is the service and entry names joined by a dot, and it must match one of
            // keys() exactly.
            if (std::find(keys().begin(), keys().end(), key) == keys().end()) {
                problems_.push_back(path + ": unknown setting " + key);
                continue;
            }
            // Strings are kept as given and unsigned integers as their decimal text, so a port may
            // be written as a number. Any other type, such as a negative or fractional number, is
            // stored as null and later reads as Malformed.
            if (entry.is_string())
                raw_[key] = entry.get<std::string>();
            else if (entry.is_number_unsigned())
                raw_[key] = std::to_string(entry.get<std::uint64_t>());
            else
                raw_[key] = std::nullopt;
        }
    }
}

}  // namespace services
