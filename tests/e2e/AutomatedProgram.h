#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvanta::test {

// A program started with --automation, headless, with ORVANTA_HOME in a
// folder of the test's. Commands go in as JSON lines and each answer comes
// back as JSON. Stopping (or destroying) sends "quit" and, if the program
// does not end in time, kills it.
class AutomatedProgram {
public:
    // With user, the program runs as that user and group, as an ordinary
    // account would (a test running as root uses it where file modes matter:
    // root passes every permission check).
    AutomatedProgram(const std::string& program, const std::string& home, std::vector<std::string> extraArguments = {},
        std::optional<uid_t> user = std::nullopt);
    ~AutomatedProgram();
    AutomatedProgram(const AutomatedProgram&) = delete;
    AutomatedProgram& operator=(const AutomatedProgram&) = delete;

    // The answer, or {"ok":false,"error":"no answer"} after timeout seconds.
    nlohmann::json send(const nlohmann::json& command, double timeoutSeconds = 20);
    // Sends "quit" and waits; the exit status (-1 when killed).
    int stop();
    // Sends "quit" and waits up to seconds for the program to end by itself
    // while its input stays open; the exit status, or -1 when it had to be killed.
    int quit(double seconds);
    // Ends the program at once, as a crash would: nothing of its own runs.
    void crash();

    // Waiting for the program to go idle, and tapping a view; true when it
    // answered so. Long answer timeouts: the office starts on the main thread,
    // which answers nothing meanwhile.
    bool idle();
    bool tap(const nlohmann::json& target);
    // Types the text where the keyboard focus is; true when it was taken.
    bool type(const std::string& text);
    // The view tree once it holds the text, or the last tree seen within a minute.
    std::string treeHolding(const std::string& text);
    // Whether a view with the identifier shows now (neither it nor a parent hidden).
    bool shows(const std::string& id);
    // Polls until a view with the identifier shows (with shown false: until
    // none does), then waits for idle; false when that never came.
    bool waitForShown(const std::string& id, bool shown = true);

    // A file of the Documents folder ("Letters/Letter.docx") opened as a user
    // does: Device Files, each folder's row, then the file's row; true once
    // the preview's first page shows.
    bool openPreview(const std::string& pathInDocuments);
    // The same, then the first page in the document screen; true once it shows.
    bool openDocument(const std::string& pathInDocuments);

    // A program built beside this test program (the build's tests folder), or
    // in the build's source folder for the application itself.
    static std::string builtProgram(const std::string& name);
    // Whether LibreOffice is there for the program to use.
    static bool hasOffice();
    // Why a test of this program with the office cannot run here (the program is
    // not built, or LibreOffice is missing), or nothing when it can.
    static std::optional<std::string> missingForOfficeTest(const std::string& program);
    // The unprivileged account that tests run the program as when they run as
    // root, or nothing when they do not run as root (and so are ordinary already).
    static std::optional<uid_t> unprivilegedUser();
    // A document the program ships with, by file name.
    static std::string builtInDocument(const std::string& name);
    // Every node of a view tree that is shown (not hidden, nor inside a
    // hidden one), parents first.
    static void visitShown(const nlohmann::json& node, const std::function<void(const nlohmann::json&)>& each);

private:
    int waitForEnd(double seconds);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace orvanta::test
