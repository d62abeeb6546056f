#include "platform/base/Bookmark.h"

#include "platform/base/Base64.h"
#include "platform/base/FileManager.h"
#include "platform/base/Path.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* Kind = "orvanta.bookmark";
constexpr int Version = 1;

// What tells one file from another on a disk. The inode number is reused for
// the next new file as soon as a file is deleted; the birth time, or where the
// file system keeps none the generation number, is what a newcomer does not share.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::int64_t> birthSeconds;
    std::optional<std::uint32_t> birthNanoseconds;
    std::optional<std::uint32_t> generation;

    bool provesSameFile() const { return birthSeconds || generation; }
};

// The generation number is read from the file itself: only regular files and
// folders are opened for it, since opening a device or a pipe can block or act.
std::optional<std::uint32_t> generationOf(const std::string& path, std::uint32_t mode)
{
    if (!S_ISREG(mode) && !S_ISDIR(mode))
        return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    int generation = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return static_cast<std::uint32_t>(generation);
}

// Links are followed: a link is known by what it points to. Compared with a
// wanted identity, a file on another inode is not opened for its generation.
std::optional<Identity> identityOf(const std::string& path, const Identity* wanted = nullptr)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    Identity identity;
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        identity.birthSeconds = info.stx_btime.tv_sec;
        identity.birthNanoseconds = info.stx_btime.tv_nsec;
    } else if (!wanted || (wanted->device == identity.device && wanted->inode == identity.inode)) {
        identity.generation = generationOf(path, info.stx_mode);
    }
    return identity;
}

// The identity a bookmark holds; nothing when its fields are not of their types.
// A bookmark written before birth times and generations were kept has neither.
std::optional<Identity> storedIdentity(const nlohmann::json& record)
{
    auto device = record.find("device");
    auto inode = record.find("inode");
    if (device == record.end() || !device->is_number_unsigned() || inode == record.end() || !inode->is_number_unsigned())
        return std::nullopt;
    Identity identity;
    identity.device = device->get<std::uint64_t>();
    identity.inode = inode->get<std::uint64_t>();
    auto seconds = record.find("birthSeconds");
    auto nanoseconds = record.find("birthNanoseconds");
    if (seconds != record.end() || nanoseconds != record.end()) {
        if (seconds == record.end() || !seconds->is_number_integer() || nanoseconds == record.end()
            || !nanoseconds->is_number_unsigned())
            return std::nullopt;
        identity.birthSeconds = seconds->get<std::int64_t>();
        identity.birthNanoseconds = nanoseconds->get<std::uint32_t>();
    }
    if (auto generation = record.find("generation"); generation != record.end()) {
        if (!generation->is_number_unsigned())
            return std::nullopt;
        identity.generation = generation->get<std::uint32_t>();
    }
    return identity;
}

bool isSameFile(const Identity& wanted, const Identity& candidate)
{
    return wanted.provesSameFile() && candidate.device == wanted.device && candidate.inode == wanted.inode
        && (!wanted.birthSeconds
            || (candidate.birthSeconds == wanted.birthSeconds && candidate.birthNanoseconds == wanted.birthNanoseconds))
        && (!wanted.generation || candidate.generation == wanted.generation);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Bookmark::dataForURL(const Url& url)
{
    if (!url.isFileURL())
        return std::nullopt;
    // Only an existing item gets a bookmark. The links of its folder are
    // resolved; a link itself stays the item, identified by what it points to.
    auto identity = identityOf(url.path());
    if (!identity)
        return std::nullopt;
    std::string path = url.resolvingSymlinksInFolder().path();
    nlohmann::json record = {
        { "kind", Kind },
        { "version", Version },
        { "path", path },
        { "device", identity->device },
        { "inode", identity->inode },
    };
    if (identity->birthSeconds) {
        record["birthSeconds"] = *identity->birthSeconds;
        record["birthNanoseconds"] = *identity->birthNanoseconds;
    }
    if (identity->generation)
        record["generation"] = *identity->generation;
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
    if (kind == record.end() || *kind != Kind || version == record.end() || *version != Version)
        return std::nullopt;
    auto wanted = storedIdentity(record);
    if (!wanted)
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

    // The file may have been renamed within its folder: look for the same file
    // there, never for a newcomer that took its inode.
    if (!wanted->provesSameFile())
        return std::nullopt;
    std::string folder = Path::deletingLastPathComponent(stored);
    auto names = files.contentsOfDirectoryAtPath(folder);
    if (!names)
        return std::nullopt;
    for (const auto& name : *names) {
        std::string candidate = Path::appendingPathComponent(folder, name);
        auto identity = identityOf(candidate, &*wanted);
        if (identity && isSameFile(*wanted, *identity))
            return Url::fileURLWithPath(candidate).resolvingSymlinksInFolder();
    }
    return std::nullopt;
}

}  // namespace platform
