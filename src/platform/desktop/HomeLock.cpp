#include "platform/desktop/HomeLock.h"

#include "platform/base/Directories.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace desktop {

namespace {

void wakeUp(int) {}

timespec toTimespec(double seconds)
{
    timespec time {};
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>((seconds - static_cast<double>(time.tv_sec)) * 1e9);
    return time;
}

// The lock, waiting for it at most seconds: 0 once held, EWOULDBLOCK when
// the time is up, or why it cannot be taken. flock has no timeout of its own,
// so a timer of this thread interrupts the blocking wait.
int lockWithin(int fd, double seconds)
{
    struct sigaction action {};
    action.sa_handler = wakeUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the signal ends the wait
    struct sigaction previousAction {};
    if (sigaction(SIGALRM, &action, &previousAction) != 0)
        return errno;
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigset_t previousMask;
    pthread_sigmask(SIG_UNBLOCK, &alarm, &previousMask);

    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid();
    timer_t timer {};
    int result = 0;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        result = errno;
    } else {
        // It keeps firing after the first time, so that one that came just
        // before the wait began does not leave the wait without an end.
        itimerspec spec {};
        spec.it_value = toTimespec(seconds);
        spec.it_interval = toTimespec(0.05);
        timer_settime(timer, 0, &spec, nullptr);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (::flock(fd, LOCK_EX) == 0) {
                result = 0;
                break;
            }
            if (errno != EINTR) {
                result = errno;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                result = EWOULDBLOCK;
                break;
            }
        }
        // A last signal raised meanwhile reaches the handler as this call returns.
        timer_delete(timer);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGALRM, &previousAction, nullptr);
    return result;
}

}  // namespace

HomeLock::~HomeLock()
{
    release();
}

std::string HomeLock::lockPath()
{
    return platform::Path::appendingPathComponent(platform::Directories::applicationSupport(), "orvanta.lock");
}

HomeLock::Outcome HomeLock::acquire(const std::string& path, double waitSeconds)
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
    int error = result == 0 ? 0 : errno;
    if (error == EWOULDBLOCK && waitSeconds > 0)
        error = lockWithin(fd, waitSeconds);
    if (error != 0) {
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
