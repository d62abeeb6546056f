#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vexo {

class LokDocument;

// What the office's callbacks for one view may touch, from the office's own
// threads: a weak link back to the document, which hears of them on the main
// queue, and what the engine thread waits on.
class LokCallbackBridge {
public:
    using Clock = std::chrono::steady_clock;

    // The office's callback for a view; data is its bridge. Runs on the
    // office's own thread: nothing may leave it. A failure here is the
    // document's engine error.
    static void callback(int type, const char* payload, void* data) noexcept;

    static std::int64_t nowMs();

    // Waits until done() holds (checked under the lock) or the time is up.
    template <typename Done>
    bool waitUntil(Clock::time_point deadline, Done done)
    {
        std::unique_lock lock(mutex);
        return reported.wait_until(lock, deadline, done);
    }

    std::weak_ptr<LokDocument> document;
    std::atomic<std::int64_t> lastCallbackMs { 0 };
    std::mutex mutex;
    std::condition_variable reported;
    // The latest cell cursor, and how many have been reported.
    std::string cellCursor;
    int cellReports = 0;
    // The latest cell or text selection.
    std::string selection;
    // What input did: where the text or cell cursor was last reported, and
    // how many times part of the pages was redrawn.
    std::string cursor;
    int redraws = 0;
    // In a presentation: the selected shape ("EMPTY" for none, guarded by
    // mutex), and whether text is being edited with its cursor shown.
    std::string shapeSelection = "EMPTY";
    std::atomic<int> shapeReports { 0 };
    std::atomic<bool> textCursorShown { false };

private:
    void take(int type, const char* payload);
};

}  // namespace vexo
