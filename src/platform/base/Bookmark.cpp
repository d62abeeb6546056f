#include "platform/base/Bookmark.h"

#include "platform/base/Base64.h"
#include "platform/base/FileManager.h"
#include "platform/base/Path.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace platform {

namespace {

constexpr const char* Kind = "orvanta.bookmark";
constexpr int Version = 1;

}  // namespace

std::optional<std::vector<std::uint8_t>> Bookmark::dataForURL(const Url& url)
{
    if (!url.isFileURL())
        return std::nullopt;
    // Only an existing item gets a bookmark. The links of its folder are
    // resolved; a link itself stays the item, identified by what it points to.
    struct stat info;
    if (::stat(url.path().c_str(), &info) != 0)
        return std::nullopt;
    std::string path = url.resolvingSymlinksInFolder().path();
    nlohmann::json record = {
        { "kind", Kind },
        { "version", Version },
        { "path", path },
        { "device", std::uint64_t(info.st_dev) },
        { "inode", std::uint64_t(info.st_ino) },
    };
    std::string text;
    try {
        text = record.dump();
    } catch (const nlohmann::json::type_error&) {
        // A path that is not valid UTF-8 keeps its bytes in base64.
        record.erase("path");
        record["pathBytes"] = Base64::encode(std::vector<std::uint8_t>(path.begin(), path.end()));
        text = record.dump();
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<Url> Bookmark::resolve(const std::vector<std::uint8_t>& data)
{
    auto record = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    auto kind = record.find("kind");
    auto version = record.find("version");
    auto device = record.find("device");
    auto inode = record.find("inode");
    if (kind == record.end() || *kind != Kind || version == record.end() || *version != Version
        || device == record.end() || !device->is_number_unsigned() || inode == record.end()
        || !inode->is_number_unsigned())
        return std::nullopt;
    std::string stored;
    if (auto path = record.find("path"); path != record.end() && path->is_string()) {
        stored = path->get<std::string>();
    } else if (auto encoded = record.find("pathBytes"); encoded != record.end() && encoded->is_string()) {
        auto bytes = Base64::decode(encoded->get<std::string>());
        if (bytes)
            stored.assign(bytes->begin(), bytes->end());
    }
    if (!Path::isAbsolute(stored))
        return std::nullopt;

    auto& files = FileManager::defaultManager();
    if (files.fileExistsAtPath(stored))
        return Url::fileURLWithPath(stored).resolvingSymlinksInFolder();

    // The file may have been renamed within its folder: look for its identity there.
    std::string folder = Path::deletingLastPathComponent(stored);
    auto names = files.contentsOfDirectoryAtPath(folder);
    if (!names)
        return std::nullopt;
    auto wantedDevice = device->get<std::uint64_t>();
    auto wantedInode = inode->get<std::uint64_t>();
    for (const auto& name : *names) {
        std::string candidate = Path::appendingPathComponent(folder, name);
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && std::uint64_t(info.st_dev) == wantedDevice
            && std::uint64_t(info.st_ino) == wantedInode)
            return Url::fileURLWithPath(candidate).resolvingSymlinksInFolder();
    }
    return std::nullopt;
}

}  // namespace platform
