#include "platform/desktop/Process.h"

#include "platform/base/MainQueue.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktop {

namespace {

pid_t start(const std::vector<std::string>& argv, int errorsTo = -1)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Helpers must not write into the automation answers on standard output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (errorsTo >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorsTo, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

bool Process::spawnDetached(const std::vector<std::string>& argv)
{
    // A short-lived middle process lets the helper outlive us without leaving zombies.
    std::vector<std::string> wrapped{"setsid", "-f"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return run(wrapped);
}

bool Process::run(const std::vector<std::string>& argv)
{
    pid_t pid = start(argv);
    if (pid < 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Process::runInBackground(const std::vector<std::string>& argv, Ended ended)
{
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        platform::MainQueue::main().async([ended] { ended(-1, std::string()); });
        return;
    }
    pid_t pid = start(argv, errors[1]);
    close(errors[1]);
    if (pid < 0) {
        close(errors[0]);
        platform::MainQueue::main().async([ended] { ended(-1, std::string()); });
        return;
    }
    // The waiting thread is left to itself: the program may stay open for as
    // long as the user keeps it (a mail program), and this process may end first.
    std::thread([pid, fd = errors[0], ended = std::move(ended)] {
        std::string text;
        char buffer[512];
        for (;;) {
            auto got = read(fd, buffer, sizeof buffer);
            if (got > 0 && text.size() < 4096)
                text.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (got < 0 && errno != EINTR))
                break;
        }
        close(fd);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        platform::MainQueue::main().post([ended, code, text] { ended(code, text); });
    }).detach();
}

bool Process::isOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        auto end = paths.find(':', start);
        std::string dir = paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

}  // namespace desktop
