#include "platform/base/FileManager.h"

#include "platform/base/Path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool itemExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string folderOf(const std::string& path)
{
    std::string folder = Path::deletingLastPathComponent(path);
    return folder.empty() ? std::string(".") : folder;
}

std::size_t nameLimit(const std::string& folder)
{
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
}

// A hidden name beside the target that no other writer picks, with the
// target's name shortened when a full one would not fit.
std::string temporaryPattern(const std::string& target)
{
    constexpr std::string_view Prefix = ".";
    constexpr std::string_view Suffix = ".tmp-XXXXXX";
    std::string folder = folderOf(target);
    std::string name = Path::lastPathComponent(target);
    std::size_t room = nameLimit(folder) - Prefix.size() - Suffix.size();
    if (name.size() > room)
        name.resize(room);
    return Path::appendingPathComponent(folder, std::string(Prefix) + name + std::string(Suffix));
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool copyDescriptor(int from, int to)
{
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(to, buffer.data(), std::size_t(got)))
            return false;
    }
}

// Makes a rename durable: the folder's entry must reach the disk too.
void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Renames without replacing. Falls back to a check and a plain rename on file
// systems that cannot refuse by themselves.
bool renameNoReplace(const std::string& from, const std::string& to, int& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return false;
    if (itemExists(to)) {
        error = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

bool isInside(const std::string& child, const std::string& parent)
{
    std::error_code ec;
    std::string c = fs::weakly_canonical(child, ec).string();
    std::string p = fs::weakly_canonical(parent, ec).string();
    return !ec && (c == p || c.starts_with(p + "/"));
}

}  // namespace

FileManager& FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

std::size_t FileManager::maximumNameLength(const std::string& folder) const
{
    return nameLimit(folder);
}

bool FileManager::fileExistsAtPath(const std::string& path) const
{
    bool ignored = false;
    return fileExistsAtPath(path, ignored);
}

bool FileManager::fileExistsAtPath(const std::string& path, bool& isDirectory) const
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    isDirectory = S_ISDIR(info.st_mode);
    return true;
}

std::optional<FileAttributes> FileManager::attributesOfItemAtPath(const std::string& path, FollowLinks follow) const
{
    struct stat info;
    if (path.empty() || (follow == FollowLinks::Yes ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
        return std::nullopt;
    FileAttributes attributes;
    if (S_ISREG(info.st_mode))
        attributes.type = FileAttributes::Type::Regular;
    else if (S_ISDIR(info.st_mode))
        attributes.type = FileAttributes::Type::Directory;
    else if (S_ISLNK(info.st_mode))
        attributes.type = FileAttributes::Type::SymbolicLink;
    attributes.size = std::int64_t(info.st_size);
    attributes.modificationDate
        = Date::fromSecondsSince1970(double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9);
    return attributes;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(const std::string& path) const
{
    if (path.empty())
        return std::nullopt;
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(folder);
    return names;
}

bool FileManager::isWritableFileAtPath(const std::string& path) const
{
    return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

bool FileManager::copyItemAtPath(const std::string& src, const std::string& dst)
{
    if (src.empty() || dst.empty() || !itemExists(src) || itemExists(dst) || isInside(dst, src))
        return false;
    std::error_code ec;
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(dst, ignored);
        return false;
    }
    return true;
}

bool FileManager::moveItemAtPath(const std::string& src, const std::string& dst)
{
    if (src.empty() || dst.empty() || !itemExists(src))
        return false;
    int error = 0;
    if (renameNoReplace(src, dst, error))
        return true;
    if (error != EXDEV)
        return false;
    if (!copyItemAtPath(src, dst))
        return false;
    return removeItemAtPath(src);
}

bool FileManager::removeItemAtPath(const std::string& path)
{
    if (path.empty() || !itemExists(path))
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories)
{
    if (path.empty())
        return false;
    std::error_code ec;
    if (withIntermediateDirectories) {
        fs::create_directories(path, ec);
        return !ec && fs::is_directory(path, ec);
    }
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool FileManager::createFileAtPath(const std::string& path, const std::string& contents)
{
    return createFileAtPath(path, std::vector<std::uint8_t>(contents.begin(), contents.end()));
}

bool FileManager::createFileAtPath(const std::string& path, const std::vector<std::uint8_t>& contents)
{
    if (path.empty())
        return false;
    std::string temporary = temporaryPattern(path);
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, contents.data(), contents.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    return commitTemporary(temporary, path);
}

std::optional<std::vector<std::uint8_t>> FileManager::contentsAtPath(const std::string& path) const
{
    if (path.empty())
        return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(info.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0)
                return std::nullopt;
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool FileManager::replaceItemAtPathWithCopyOf(const std::string& dst, const std::string& src)
{
    struct stat source;
    if (dst.empty() || src.empty() || ::stat(src.c_str(), &source) != 0 || isInside(dst, src))
        return false;

    if (S_ISREG(source.st_mode)) {
        int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        std::string temporary = temporaryPattern(dst);
        int out = ::mkstemp(temporary.data());
        if (out < 0) {
            ::close(in);
            return false;
        }
        bool ok = ::fchmod(out, source.st_mode & 07777) == 0 && copyDescriptor(in, out) && ::fsync(out) == 0;
        ::close(in);
        ok = ::close(out) == 0 && ok;
        if (!ok) {
            ::unlink(temporary.c_str());
            return false;
        }
        struct stat existing;
        if (::lstat(dst.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
            // A file cannot be renamed over a folder: swap them, then drop the folder.
            if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, dst.c_str(), RENAME_EXCHANGE) != 0) {
                ::unlink(temporary.c_str());
                return false;
            }
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
            syncFolder(folderOf(dst));
            return true;
        }
        return commitTemporary(temporary, dst);
    }

    // A folder: copy it whole beside the target, then swap it in.
    std::string temporary = temporaryPattern(dst);
    if (!::mkdtemp(temporary.data()))
        return false;
    ::chmod(temporary.c_str(), source.st_mode & 07777);
    std::error_code ec;
    fs::copy(src, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec && itemExists(dst)) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, dst.c_str(), RENAME_EXCHANGE) != 0)
            ec = std::error_code(errno, std::generic_category());
        else
            syncFolder(folderOf(dst));
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return !ec;
    }
    if (ec || ::rename(temporary.c_str(), dst.c_str()) != 0) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return false;
    }
    syncFolder(folderOf(dst));
    return true;
}

void FileManager::setBeforeRenameHookForTesting(std::function<void(const std::string&)> hook)
{
    beforeRename_ = std::move(hook);
}

bool FileManager::commitTemporary(const std::string& temporary, const std::string& target)
{
    if (beforeRename_)
        beforeRename_(temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

}  // namespace platform
