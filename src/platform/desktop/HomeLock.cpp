#include "platform/desktop/HomeLock.h"

#include "platform/base/Directories.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace desktop {

HomeLock::~HomeLock()
{
    release();
}

std::string HomeLock::lockPath()
{
    return platform::Path::appendingPathComponent(platform::Directories::applicationSupport(), "orvanta.lock");
}

HomeLock::Outcome HomeLock::acquire(const std::string& path)
{
    release();
    error_.reset();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = platform::Error::posix(errno);
        return Outcome::Failed;
    }
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::Busy;
        error_ = platform::Error::posix(error);
        return Outcome::Failed;
    }
    fd_ = fd;
    return Outcome::Held;
}

void HomeLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace desktop
