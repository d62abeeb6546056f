/*
 * Runs a separately built program in headless automation mode for end-to-end tests. The
 * constructor forks it with stdin and stdout on pipes, optionally under another account, and send
 * writes one JSON command per line and reads back one JSON answer per line. The helpers idle, tap,
 * type, treeHolding, shows and waitForShown build on send, and openPreview and openDocument chain
 * them to move through the UI. An answer left unread stays in buffer_ and is returned to a later
 * call, so commands and answers must stay in step. stop, quit and crash end the child through
 * waitForEnd, and StagedProgram copies the program first when the account cannot reach it.
 */
#include "e2e/AutomatedProgram.h"

#include "platform/base/Bundle.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvanta::test {

namespace {

namespace fs = std::filesystem;

// Whether the account can run the program and read the resources where they
// are: asked of the account itself, in a child that takes its identity.
bool reachableBy(uid_t user, const std::string& program, const std::string& resources)
{
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Supplementary groups and the group are dropped before the user id, because once the user
        // id changes the child can no longer change them; any non-zero exit reads as unreachable.
        if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)
            _exit(2);
        bool ok = access(program.c_str(), X_OK) == 0
            && (resources.empty() || access((resources + "/documents").c_str(), R_OK | X_OK) == 0);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of the program and its resources in a folder every account may
// enter, made once per test program, for a checkout that only its owner may
// enter (a root home is 0700). Removed when the test program ends.
class StagedProgram {
public:
    static StagedProgram& shared()
    {
        // A function-local static, so its destructor removes the staged folder when the test
        // program exits.
        static StagedProgram staged;
        return staged;
    }

    // The staged program and resources, or why they could not be made.
    struct Place {
        std::string program;
        std::string resources;
        std::string failure;
    };

    Place placeFor(const std::string& program, const std::string& resources)
    {
        // Failed places are cached as well, so a program that could not be staged is not retried.
        auto found = places_.find(program);
        if (found != places_.end())
            return found->second;
        Place place;
        std::error_code ec;
        if (folder_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "orvanta-e2e-program-XXXXXX").string();
            // mkdtemp fills in the XXXXXX in place and creates the folder once; later programs
            // share it.
            if (mkdtemp(pattern.data()))
                folder_ = pattern;
        }
        // Each program gets a numbered subfolder: the first staged program uses 0, the second 1.
        auto where = fs::path(folder_) / std::to_string(places_.size());
        if (folder_.empty() || !fs::create_directories(where / "bin", ec)) {
            place.failure = "no folder for a copy of the program: " + ec.message();
        } else {
            place.program = (where / "bin" / fs::path(program).filename()).string();
            fs::copy_file(program, place.program, ec);
            if (!ec && !resources.empty()) {
                place.resources = (where / "resources").string();
                fs::copy(resources, place.resources, fs::copy_options::recursive, ec);
            }
            if (!ec) {
                // Permissions are set again over the whole folder, including places staged
                // earlier.
                for (auto& entry : fs::recursive_directory_iterator(folder_, ec)) {
                    fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0755), ec);
                    if (ec)
                        break;
                }
                // mkdtemp creates the folder readable only by its owner, so the top folder is
                // opened last.
                fs::permissions(folder_, fs::perms(0755), ec);
            }
            if (ec)
                place.failure = "the program could not be copied where another account can run it: " + ec.message();
        }
        places_.emplace(program, place);
        return place;
    }

    ~StagedProgram()
    {
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
    std::map<std::string, Place> places_;
};

}  // namespace

AutomatedProgram::AutomatedProgram(const std::string& program, const std::string& home,
    std::vector<std::string> extraArguments, std::optional<uid_t> user)
{
    std::signal(SIGPIPE, SIG_IGN);  // a program that already ended must not end the test
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    // Another account may not reach the checkout the program was built in
    // (a root home is 0700): it runs a copy that it can reach.
    std::string run = program;
    std::string resources;
    std::string failure;
    // Reachability is only checked when running as another account; otherwise resources stays
    // empty and ORVANTA_RESOURCES is not set.
    if (user) {
        std::string built = platform::Bundle::mainBundle().resourcePath();
        if (!reachableBy(*user, program, built)) {
            auto place = StagedProgram::shared().placeFor(program, built);
            run = place.program;
            resources = place.resources;
            failure = place.failure;
        }
    }
    // A failure can only be set when user holds a value, so dereferencing it here is sound.
    if (!failure.empty()) {
        std::fprintf(stderr, "AutomatedProgram: %s cannot run as user %u: %s\n", program.c_str(), unsigned(*user),
            failure.c_str());
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        return;
    }
    std::vector<std::string> args{run, "--headless", "--automation", "--home", home};
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    pid_ = fork();
    if (pid_ == 0) {
        // The pipes are close-on-exec, but the dup2 copies are not, so only stdin and stdout carry
        // them into the executed program.
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("ORVANTA_HOME", home.c_str(), 1);
        if (!resources.empty())
            setenv("ORVANTA_RESOURCES", resources.c_str(), 1);
        if (user) {
            setenv("HOME", home.c_str(), 1);
            // Exit codes 126 and 127 let the parent tell a failed identity change from a failed
            // exec, and waitForEnd returns them.
            if (setgroups(0, nullptr) != 0 || setresgid(*user, *user, *user) != 0 || setresuid(*user, *user, *user) != 0) {
                std::fprintf(stderr, "AutomatedProgram: cannot take the identity of user %u\n", unsigned(*user));
                _exit(126);
            }
        }
        execv(run.c_str(), argv.data());
        std::fprintf(stderr, "AutomatedProgram: cannot run %s%s: %s\n", run.c_str(),
            user ? (" as user " + std::to_string(*user)).c_str() : "", std::strerror(errno));
        _exit(127);
    }
    // The parent closes the child's ends so that reading out_ reaches end-of-file once the child
    // exits.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

std::optional<uid_t> AutomatedProgram::unprivilegedUser()
{
    // Switching accounts needs root, so a test run by an ordinary user keeps its own identity.
    if (geteuid() != 0)
        return std::nullopt;
    return uid_t(65534);
}

AutomatedProgram::~AutomatedProgram()
{
    stop();
}

nlohmann::json AutomatedProgram::send(const nlohmann::json& command, double timeoutSeconds)
{
    if (pid_ <= 0)
        return {{"ok", false}, {"error", "not running"}};
    std::string line = command.dump() + "\n";
    // A partial write counts as failure; the command is not resent.
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return {{"ok", false}, {"error", "cannot write"}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // The buffer is checked first because an earlier read may already hold a whole answer.
        auto newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string answer = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            // Parsing does not throw; text that is not JSON yields a discarded value.
            return nlohmann::json::parse(answer, nullptr, false);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {{"ok", false}, {"error", "no answer"}};
        pollfd p{out_, POLLIN, 0};
        // A poll timeout or interruption loops back, and the deadline check above ends the wait.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[65536];
        ssize_t n = read(out_, chunk, sizeof chunk);
        // Zero bytes means end-of-file, which happens when the child exits and its end of the pipe
        // closes.
        if (n <= 0)
            return {{"ok", false}, {"error", "the program ended"}};
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

int AutomatedProgram::stop()
{
    if (pid_ <= 0)
        return -1;
    // The input is closed after the quit command, so the program also sees end of input while stop
    // waits.
    send({{"cmd", "quit"}}, 5);
    close(in_);
    // A program quit soon after its launch ends once the office it is starting
    // in the background has started, which takes seconds on a busy machine.
    return waitForEnd(30);
}

int AutomatedProgram::quit(double seconds)
{
    if (pid_ <= 0)
        return -1;
    send({{"cmd", "quit"}}, 5);
    // Unlike stop, the input stays open until the program has ended or been killed.
    int status = waitForEnd(seconds);
    close(in_);
    return status;
}

void AutomatedProgram::crash()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitForEnd(30);
    close(in_);
}

int AutomatedProgram::waitForEnd(double seconds)
{
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pid_t done = 0;
    // The child is polled every 10 ms until it is reaped or the deadline passes.
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool killed = done == 0;
    if (killed) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    close(out_);
    pid_ = -1;
    // A clean exit with code 3 returns 3; a kill after the deadline, or an end by signal, returns
    // -1.
    return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AutomatedProgram::idle()
{
    // The program is asked to wait up to 30 seconds for idleness, and its answer gets up to 120.
    return send({{"cmd", "idle"}, {"timeout", 30}}, 120)["ok"] == true;
}

bool AutomatedProgram::tap(const nlohmann::json& target)
{
    return send({{"cmd", "tap"}, {"target", target}}, 60)["ok"] == true;
}

bool AutomatedProgram::type(const std::string& text)
{
    return send({{"cmd", "type"}, {"text", text}})["ok"] == true;
}

std::string AutomatedProgram::treeHolding(const std::string& text)
{
    std::string tree;
    // Up to 120 attempts with half-second waits between them; the text is searched in the whole
    // dumped answer, and the last tree is returned even when it never matched.
    for (int attempt = 0; attempt < 120; ++attempt) {
        tree = send({{"cmd", "tree"}}, 120).dump();
        if (tree.find(text) != std::string::npos)
            break;
        send({{"cmd", "wait"}, {"seconds", 0.5}}, 120);
    }
    return tree;
}

bool AutomatedProgram::shows(const std::string& id)
{
    bool found = false;
    visitShown(send({{"cmd", "tree"}}, 120)["tree"],
        [&](const nlohmann::json& node) { found = found || node.value("id", "") == id; });
    return found;
}

bool AutomatedProgram::waitForShown(const std::string& id, bool shown)
{
    for (int attempt = 0; attempt < 120; ++attempt) {
        // Long answer timeouts: the office may be starting on the main
        // thread, and a missed answer would shift the ones after it.
        send({{"cmd", "wait"}, {"seconds", 0.25}}, 120);
        // Once the state matches, success also requires the program to become idle.
        if (shows(id) == shown)
            return idle();
    }
    return false;
}

bool AutomatedProgram::openPreview(const std::string& pathInDocuments)
{
    if (!idle() || !tap({{"label", "Device Files"}}))
        return false;
    std::size_t start = 0;
    // For "a/b/c.pdf" the loop taps "a" and then "b", and the last component "c.pdf" is tapped
    // below.
    for (auto slash = pathInDocuments.find('/'); slash != std::string::npos; slash = pathInDocuments.find('/', start)) {
        if (!idle() || !tap({{"label", pathInDocuments.substr(start, slash - start)}}))
            return false;
        start = slash + 1;
    }
    return idle() && tap({{"label", pathInDocuments.substr(start)}}) && waitForShown("previewPage0");
}

bool AutomatedProgram::openDocument(const std::string& pathInDocuments)
{
    // Tapping the first preview page opens the document, shown by the node with id page0.
    return openPreview(pathInDocuments) && tap({{"id", "previewPage0"}}) && waitForShown("page0");
}

bool AutomatedProgram::hasOffice()
{
    const char* path = std::getenv("ORVANTA_LOK_PATH");
    // ORVANTA_LOK_PATH is used when it is set and non-empty; otherwise the default install path is
    // checked.
    return std::filesystem::exists(path && *path ? path : "/usr/lib/libreoffice/program");
}

std::optional<std::string> AutomatedProgram::missingForOfficeTest(const std::string& program)
{
    if (program.empty())
        return "the orvanta program is not built";
    if (!hasOffice())
        return "LibreOffice is not installed";
    return std::nullopt;
}

std::string AutomatedProgram::builtInDocument(const std::string& name)
{
    return platform::Path::appendingPathComponent(
        platform::Path::appendingPathComponent(platform::Bundle::mainBundle().resourcePath(), "documents"), name);
}

void AutomatedProgram::visitShown(const nlohmann::json& node, const std::function<void(const nlohmann::json&)>& each)
{
    // A missing answer has no tree: nothing shows.
    if (!node.is_object() || node.value("hidden", false))
        return;
    each(node);
    // Children are visited depth-first, in order; a missing or non-array children entry ends the
    // walk at this node.
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const auto& child : *children)
            visitShown(child, each);
    }
}

std::string AutomatedProgram::builtProgram(const std::string& name)
{
    // The running test binary is resolved through /proc, and the program is searched beside it,
    // then in a src folder one level up; an empty result is reported by missingForOfficeTest as
    // not built.
    auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (auto candidate : {self / name, self.parent_path() / "src" / name}) {
        if (std::filesystem::exists(candidate))
            return candidate.string();
    }
    return {};
}

}  // namespace orvanta::test
