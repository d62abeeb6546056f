#include "platform/base/FileManager.h"

#include "platform/base/FailureReason.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

thread_local Error lastFailure = Error::posix(0);

// Keeps why the operation failed and answers failure.
bool fail(int errnum)
{
    lastFailure = Error::posix(errnum);
    return false;
}

bool fail(FileError::Code code)
{
    lastFailure = FileError::make(code);
    return false;
}

bool fail(const std::error_code& error)
{
    return fail(error.value() ? error.value() : EIO);
}

bool itemExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The item itself is a folder (a link to one is not).
bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

// The name of a temporary file that this program links in beside a target
// for the moment before it is renamed over it. Only this program writes names
// of this form, so only they may be swept as its leftovers: a user's own hidden
// files, whatever they look like, are never touched.
constexpr std::string_view TemporaryPrefix = ".~orvanta-save-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t TemporaryChosen = 6;

bool isTemporaryName(std::string_view name)
{
    if (name.size() != TemporaryPrefix.size() + TemporaryChosen + TemporarySuffix.size()
        || !name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix))
        return false;
    auto chosen = name.substr(TemporaryPrefix.size(), TemporaryChosen);
    return std::all_of(chosen.begin(), chosen.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::string randomLetters()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, TemporaryChosen> bytes {};
    if (::getrandom(bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) {
        auto seed = std::uint64_t(::time(nullptr)) ^ (std::uint64_t(::getpid()) << 20) ^ std::uint64_t(::clock());
        for (auto& byte : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string letters;
    for (auto byte : bytes)
        letters += Letters[byte % (sizeof Letters - 1)];
    return letters;
}

std::string temporaryPathIn(const std::string& folder)
{
    return Path::appendingPathComponent(
        folder, std::string(TemporaryPrefix) + randomLetters() + std::string(TemporarySuffix));
}

// A writer that is cut off between linking its temporary file in and renaming
// it leaves it beside the target (the content itself lives in an unnamed file
// until then, and vanishes with the process). A writer in flight holds a lock
// on its temporary file until the rename, and the lock goes with the process,
// so an unlocked one is left over. Files changed in the last seconds are
// spared all the same. Only regular files of this user with a name that only
// this program writes are removed.
void removeStaleTemporaries(const std::string& folder)
{
    constexpr time_t SparedSeconds = 10;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    int folderFd = ::dirfd(dir);
    time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        struct stat named;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && now - info.st_mtim.tv_sec >= SparedSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == info.st_ino
            && named.st_dev == info.st_dev)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The process's file-creation mask, read without changing it.
mode_t processUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (!status)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = mode_t(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// The new content of a target, written first where no name shows it: an
// unnamed file of the target's folder (O_TMPFILE), or where the file system
// has none, a file under a name only this program writes, locked until it is
// renamed over the target.
struct Scratch {
    int fd = -1;
    std::string named;
};

enum class Unnamed { Preferred, No };

bool openScratch(const std::string& folder, Scratch& scratch, Unnamed unnamed = Unnamed::Preferred)
{
    if (unnamed == Unnamed::Preferred) {
        scratch.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (scratch.fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = temporaryPathIn(folder);
        scratch.fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (scratch.fd >= 0) {
            ::flock(scratch.fd, LOCK_EX);
            scratch.named = path;
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

void dropScratch(Scratch& scratch)
{
    if (!scratch.named.empty())
        ::unlink(scratch.named.c_str());
    if (scratch.fd >= 0)
        ::close(scratch.fd);
    scratch = Scratch {};
}

// Gives an unnamed scratch file a name beside the target, under its lock.
bool nameScratch(const std::string& folder, Scratch& scratch)
{
    if (!scratch.named.empty())
        return true;
    ::flock(scratch.fd, LOCK_EX);
    std::string self = "/proc/self/fd/" + std::to_string(scratch.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = temporaryPathIn(folder);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
            || ::linkat(scratch.fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
            scratch.named = path;
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

// What the new content takes over from the file it replaces: its owner where
// this process may keep it, its mode, and its extended attributes (access
// lists among them). A group that cannot be kept gets none of the group's
// rights: they were given to another group.
void takeOverIdentity(int fd, const std::string& replaced, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        mode &= 0777;
        if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            mode &= ~mode_t(070);
    }
    ::fchmod(fd, mode);
    ssize_t size = ::listxattr(replaced.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(std::size_t(size) + 1, '\0');
    size = ::listxattr(replaced.c_str(), names.data(), names.size());
    for (std::size_t at = 0; size > 0 && at < std::size_t(size); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t length = ::getxattr(replaced.c_str(), name, nullptr, 0);
        if (length < 0)
            continue;
        std::vector<char> value(static_cast<std::size_t>(length));
        length = ::getxattr(replaced.c_str(), name, value.data(), value.size());
        if (length >= 0)
            ::fsetxattr(fd, name, value.data(), std::size_t(length), 0);
    }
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

// Links the written scratch file in beside the target and renames it over it.
bool commitScratch(Scratch& scratch, const std::string& target,
    const std::function<void(const std::string&)>& beforeRename)
{
    std::string folder = folderOf(target);
    if (scratch.named.empty() && !nameScratch(folder, scratch)) {
        // Without a way to link an unnamed file in (no /proc, no privilege), the
        // content moves into a named one.
        Scratch named;
        struct stat info;
        bool moved = ::fstat(scratch.fd, &info) == 0 && openScratch(folder, named, Unnamed::No);
        if (moved && ::fchown(named.fd, info.st_uid, info.st_gid) != 0)
            info.st_mode &= 0700;
        moved = moved && ::lseek(scratch.fd, 0, SEEK_SET) == 0 && ::fchmod(named.fd, info.st_mode & 07777) == 0
            && copyDescriptor(scratch.fd, named.fd) && ::fsync(named.fd) == 0;
        if (moved) {
            ::close(scratch.fd);
            scratch = named;
        } else {
            dropScratch(named);
        }
    }
    if (scratch.named.empty()) {
        auto why = lastFailure;
        dropScratch(scratch);
        lastFailure = why;
        return false;
    }
    if (beforeRename)
        beforeRename(scratch.named);
    if (::rename(scratch.named.c_str(), target.c_str()) != 0) {
        int error = errno;
        dropScratch(scratch);
        return fail(error);
    }
    ::close(scratch.fd);
    scratch = Scratch {};
    syncFolder(folder);
    return true;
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
    attributes.modificationNanoseconds = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    attributes.inode = std::uint64_t(info.st_ino);
    attributes.device = std::uint64_t(info.st_dev);
    attributes.permissions = unsigned(info.st_mode & 07777);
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

std::optional<Error> FileManager::whyWritingFails(const std::string& path, std::int64_t size) const
{
    constexpr std::int64_t Margin = 1 << 20;
    if (path.empty())
        return Error::posix(ENOENT);
    std::string folder = folderOf(path);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        return Error::posix(errno);
    if (!S_ISDIR(info.st_mode))
        return Error::posix(ENOTDIR);
    if (auto refusal = refusalToWriteFileAtPath(path))
        return refusal;
    if (::access(folder.c_str(), W_OK) != 0)
        return Error::posix(errno);
    struct statvfs room;
    if (::statvfs(folder.c_str(), &room) == 0) {
        if (room.f_flag & ST_RDONLY)
            return Error::posix(EROFS);
        auto available = std::int64_t(room.f_bavail) * std::int64_t(room.f_frsize);
        if (available < std::max<std::int64_t>(size, 0) + Margin)
            return Error::posix(ENOSPC);
    }
    return std::nullopt;
}

bool FileManager::makeWritableByOwner(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return fail(path.empty() ? ENOENT : errno);
    if (info.st_mode & S_IWUSR)
        return true;
    return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0 ? true : fail(errno);
}

bool FileManager::narrowPermissions(const std::string& path, const std::string& model)
{
    struct stat info;
    struct stat modelInfo;
    if (path.empty() || model.empty() || ::stat(path.c_str(), &info) != 0 || ::stat(model.c_str(), &modelInfo) != 0)
        return fail(errno ? errno : ENOENT);
    mode_t mode = (info.st_mode & modelInfo.st_mode & 0777) | S_IRUSR | S_IWUSR;
    if (mode == (info.st_mode & 07777))
        return true;
    return ::chmod(path.c_str(), mode) == 0 ? true : fail(errno);
}

bool FileManager::restrictToOwner(const std::string& folder)
{
    struct stat info;
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0)
        return fail(folder.empty() ? ENOENT : errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fail(EPERM);
    if ((info.st_mode & 077) == 0)
        return true;
    return ::chmod(folder.c_str(), info.st_mode & 0700) == 0 ? true : fail(errno);
}

std::optional<Error> FileManager::refusalToWriteFileAtPath(const std::string& path) const
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return Error::posix(EISDIR);
    if (!S_ISREG(info.st_mode))
        return FileError::make(FileError::NotRegularFile);
    // Nobody may write a file whose mode has no write bit, not even a process
    // that the system would let through.
    if ((info.st_mode & 0222) == 0 || (info.st_uid == ::geteuid() && !(info.st_mode & S_IWUSR)))
        return FileError::make(FileError::ReadOnlyFile);
    if (::access(path.c_str(), W_OK) != 0)
        return Error::posix(errno);
    return std::nullopt;
}

bool FileManager::copyItemAtPath(const std::string& src, const std::string& dst)
{
    if (src.empty() || dst.empty())
        return fail(ENOENT);
    struct stat source;
    if (::lstat(src.c_str(), &source) != 0)
        return fail(errno);
    if (itemExists(dst))
        return fail(S_ISDIR(source.st_mode) || !isDirectory(dst) ? EEXIST : EISDIR);
    if (isInside(dst, src))
        return fail(EINVAL);
    // Reading a pipe or a device would wait for a writer or never end.
    if (!S_ISREG(source.st_mode) && !S_ISDIR(source.st_mode) && !S_ISLNK(source.st_mode))
        return fail(FileError::NotRegularFile);
    std::error_code ec;
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        if (itemExists(dst))
            fs::remove_all(dst, ignored);
        return fail(ec);
    }
    return true;
}

bool FileManager::moveItemAtPath(const std::string& src, const std::string& dst)
{
    if (src.empty() || dst.empty())
        return fail(ENOENT);
    if (!itemExists(src))
        return fail(errno);
    int error = 0;
    if (renameNoReplace(src, dst, error))
        return true;
    if (error == EEXIST && isDirectory(dst) && !isDirectory(src))
        return fail(EISDIR);
    if (error != EXDEV)
        return fail(error);
    if (!copyItemAtPath(src, dst))
        return false;
    return removeItemAtPath(src);
}

bool FileManager::removeItemAtPath(const std::string& path)
{
    if (path.empty())
        return fail(ENOENT);
    if (!itemExists(path))
        return fail(errno);
    std::error_code ec;
    fs::remove_all(path, ec);
    return ec ? fail(ec) : true;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories)
{
    if (path.empty())
        return fail(ENOENT);
    std::error_code ec;
    if (withIntermediateDirectories) {
        fs::create_directories(path, ec);
        if (ec)
            return fail(ec);
        return fs::is_directory(path, ec) ? true : fail(EEXIST);
    }
    return ::mkdir(path.c_str(), 0777) == 0 ? true : fail(errno);
}

bool FileManager::createFileAtPath(const std::string& path, const std::string& contents)
{
    return createFileAtPath(path, std::vector<std::uint8_t>(contents.begin(), contents.end()));
}

bool FileManager::createFileAtPath(const std::string& path, const std::vector<std::uint8_t>& contents)
{
    if (path.empty())
        return fail(ENOENT);
    if (isDirectory(path))
        return fail(EISDIR);
    // What the program keeps for itself (its archive, settings, thumbnails,
    // working copies) may show what a private document holds: only its owner
    // reads it.
    Scratch scratch;
    if (!openScratch(folderOf(path), scratch))
        return false;
    bool ok = ::fchmod(scratch.fd, 0600) == 0 && writeAll(scratch.fd, contents.data(), contents.size())
        && ::fsync(scratch.fd) == 0;
    if (!ok) {
        int error = errno;
        dropScratch(scratch);
        return fail(error);
    }
    return commitScratch(scratch, path, beforeRename_);
}

std::optional<std::vector<std::uint8_t>> FileManager::contentsAtPath(const std::string& path) const
{
    if (path.empty()) {
        fail(ENOENT);
        return std::nullopt;
    }
    // Not blocking: opening a pipe for reading would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(errno);
        return std::nullopt;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        fail(errno);
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode))
            fail(EISDIR);
        else
            fail(FileError::NotRegularFile);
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
            int error = errno;
            ::close(fd);
            if (got < 0) {
                fail(error);
                return std::nullopt;
            }
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool FileManager::replaceItemAtPathWithCopyOf(const std::string& dst, const std::string& src)
{
    struct stat source;
    if (dst.empty() || src.empty())
        return fail(ENOENT);
    if (::stat(src.c_str(), &source) != 0)
        return fail(errno);
    if (isInside(dst, src))
        return fail(EINVAL);

    if (S_ISREG(source.st_mode)) {
        // A file never takes the place of a folder: the folder and all it holds
        // would be gone.
        if (isDirectory(dst))
            return fail(EISDIR);
        int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fail(errno);
        std::string folder = folderOf(dst);
        removeStaleTemporaries(folder);
        Scratch scratch;
        if (!openScratch(folder, scratch)) {
            ::close(in);
            return false;
        }
        // The file as it is now decides who may read the new content, not the
        // copy it comes from (which may have been taken before a chmod). A new
        // file is never more open than the copy, nor than this process's mask.
        struct stat replaced;
        if (::stat(dst.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
            takeOverIdentity(scratch.fd, dst, replaced);
        else
            ::fchmod(scratch.fd, source.st_mode & 0777 & ~processUmask());
        bool ok = copyDescriptor(in, scratch.fd) && ::fsync(scratch.fd) == 0;
        int error = errno;
        ::close(in);
        if (!ok) {
            dropScratch(scratch);
            return fail(error);
        }
        return commitScratch(scratch, dst, beforeRename_);
    }
    if (!S_ISDIR(source.st_mode))
        return fail(FileError::NotRegularFile);

    // A folder: copy it whole beside the target, then swap it in.
    std::string temporary = temporaryPathIn(folderOf(dst));
    if (::mkdir(temporary.c_str(), 0700) != 0)
        return fail(errno);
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
        return ec ? fail(ec) : true;
    }
    if (!ec && ::rename(temporary.c_str(), dst.c_str()) != 0)
        ec = std::error_code(errno, std::generic_category());
    if (ec) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return fail(ec);
    }
    syncFolder(folderOf(dst));
    return true;
}

Error FileManager::lastError() const
{
    return lastFailure;
}

void FileManager::setBeforeRenameHookForTesting(std::function<void(const std::string&)> hook)
{
    beforeRename_ = std::move(hook);
}

}  // namespace platform
