#include "platform/base/SettingsFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

SettingsFile::Contents SettingsFile::read(const std::string& path, std::size_t maximumBytes, FollowLinks follow)
{
    Contents contents;
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow == FollowLinks::No ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        contents.missing = errno == ENOENT;
        if (errno == ELOOP)
            contents.problem = "is a link, not a file";
        else if (!contents.missing)
            contents.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return contents;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        contents.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else if (!S_ISREG(status.st_mode)) {
        contents.problem = S_ISDIR(status.st_mode) ? "is a folder, not a file" : "is not a regular file";
    } else if (static_cast<unsigned long long>(status.st_size) > maximumBytes) {
        contents.problem = "is larger than " + std::to_string(maximumBytes) + " bytes";
    } else {
        // The size may grow while it is read: never past the bound.
        std::string text;
        text.resize(maximumBytes + 1);
        std::size_t done = 0;
        for (;;) {
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                contents.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
                break;
            }
            done += static_cast<std::size_t>(n);
            if (n == 0 || done == text.size())
                break;
        }
        if (contents.problem.empty() && done > maximumBytes)
            contents.problem = "is larger than " + std::to_string(maximumBytes) + " bytes";
        else if (contents.problem.empty())
            contents.text = text.substr(0, done);
    }
    ::close(fd);
    return contents;
}

}  // namespace platform
