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

namespace vexo {

// The engine thread and the office it owns. Every office call runs on this
// thread, the office's start first.
class LokEngine : public std::enable_shared_from_this<LokEngine> {
public:
    using Task = std::function<void()>;

    ~LokEngine();

    // Starts the engine thread, whose first task starts the office; tasks
    // posted meanwhile run after it. Returns at once.
    void startOffice(const std::string& installPath, const std::string& profilePath, std::string importPath);

    // Blocks until the office's start has ended.
    void awaitStart();

    std::optional<platform::Exception> failure() const;

    // Runs on the engine thread, in order. The main queue counts it as work in
    // flight until its results have been posted.
    void post(Task task) { post(std::move(task), Awaited::Yes); }

    // The office's start runs without being awaited: nobody waits for it
    // until they open a document, whose own work is awaited then.
    enum class Awaited { No, Yes };
    void post(Task task, Awaited awaited);

    // Whether tasks wait behind the one running.
    bool hasWaitingTasks() const;

    lok::Office* office() const { return office_; }

    // Whether the office asked for a password since the last call (engine thread).
    bool takePasswordRequest() { return passwordRequested_.exchange(false); }

    // A fresh file path for converted imports (engine thread only).
    std::string importFile(const std::string& extension);

    void stop();

    // The engine the process ends with: at exit, the process waits for its
    // thread to finish and then ends before the office's libraries tear down
    // what that thread may still use.
    static void endProcessWith(std::shared_ptr<LokEngine> engine);
    // A folder of the office's own (its temporary files) that goes when the
    // process ends, after the engine thread has finished.
    static void removeAtEnd(std::string folder);

private:
    static void officeCallback(int type, const char* payload, void* data) noexcept;
    void loop();
    void fail(const std::string& reason);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stopped_;
    std::deque<std::pair<Task, Awaited>> tasks_;
    bool stopping_ = false;
    bool finished_ = false;
    std::optional<platform::Exception> failure_;
    bool starting_ = false;
    std::condition_variable startEnded_;
    lok::Office* office_ = nullptr;
    std::atomic<bool> passwordRequested_ { false };
    std::string importPath_;
    int imports_ = 0;
};

}  // namespace vexo
