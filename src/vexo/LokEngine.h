#pragma once

#include "vexo/LokKit.h"

#include "platform/base/Exception.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexo {

// The engine thread and the office it owns. The office's own loop runs on this
// thread, and every office call runs on it between turns of that loop, when the
// loop has nothing left to do: a task that posted input (a key, a click) is
// followed by the office taking it before the next task runs. So whatever a
// task reads of a document (to save it, copy from it, measure it) holds every
// edit posted before it.
class LokEngine : public std::enable_shared_from_this<LokEngine> {
public:
    using Task = std::function<void()>;

    // What a task does to the office.
    enum class Kind {
        // Reads or draws the documents, or opens or closes one.
        Office,
        // Posts input (keys, clicks, commands): the office takes it, and
        // reports what it did, before anything else runs.
        Input,
        // Writes a file: the process does not end while one is queued or running.
        Write,
    };
    // Whether the main queue counts the task as work in flight until its
    // results have been posted (for Input, until the office has taken it).
    enum class Awaited { No, Yes };

    LokEngine() = default;
    LokEngine(const LokEngine&) = delete;
    LokEngine& operator=(const LokEngine&) = delete;

    // Starts the engine thread, which starts the office and then runs its
    // loop; tasks posted meanwhile run once the office is ready. Returns at once.
    void startOffice(const std::string& installPath, const std::string& profilePath, std::string importPath);

    std::optional<platform::Exception> failure() const;

    void post(Task task, Kind kind = Kind::Office, Awaited awaited = Awaited::Yes);
    // From a task on the engine thread: runs after it, before every task
    // queued, in the order of such calls. When the current task is of kind
    // Input, the office has taken its input by then.
    void then(Task task, Kind kind = Kind::Office);

    // Whether a write is queued or running.
    bool isWriting() const;
    // Blocks until no write is queued or running, however long that takes:
    // the office must never be cut off while it writes someone's work.
    void awaitWrites();

    lok::Office* office() const { return office_; }

    // Whether the office asked for a password since the last call (engine thread).
    bool takePasswordRequest() { return passwordRequested_.exchange(false); }

    // A fresh file path for converted imports (engine thread only).
    std::string importFile(const std::string& extension);

    // The engine the process ends with: see endProcess.
    static void endProcessWith(std::shared_ptr<LokEngine> engine);
    // A folder of the office's own (its temporary files) that goes when the
    // process ends, once nothing is written any more.
    static void removeAtEnd(std::string folder);
    // Ends the process with status once no write is in flight, before the
    // office's libraries tear down what its thread may still use. Returns
    // only when no engine was made.
    static void endProcess(int status);

private:
    struct Entry {
        Task task;
        Kind kind = Kind::Office;
        bool awaited = true;
    };

    static void officeCallback(int type, const char* payload, void* data) noexcept;
    static int pollOffice(void* data, int timeoutMicroseconds);
    static void wakeOffice(void* data);
    int poll(int timeoutMicroseconds);
    // Runs queued tasks until one posts input; true when it ran any.
    bool runTasks(bool& postedInput);
    void run(Entry& entry);
    void startEnded();
    // Without an office: tasks run one after another, as they come.
    void runWithoutOffice();
    void fail(const std::string& reason);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> tasks_;
    // Continuations of the running task, in order (engine thread only).
    std::vector<Entry> continuations_;
    int writes_ = 0;
    bool woken_ = false;
    // Awaited input tasks whose input the office has not taken yet (engine thread only).
    int inputInFlight_ = 0;
    std::optional<platform::Exception> failure_;
    bool starting_ = false;
    // Whether the office's loop runs (engine thread only).
    bool looping_ = false;
    // Whether a task runs (engine thread only).
    bool inTask_ = false;
    lok::Office* office_ = nullptr;
    std::atomic<bool> passwordRequested_ { false };
    std::string importPath_;
    int imports_ = 0;
};

}  // namespace vexo
