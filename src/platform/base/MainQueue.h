#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <deque>

namespace platform {

// The one queue of the main thread. Everything the application does runs as a
// task on it. Tasks added with async run on a later turn, in the order they were
// added; tasks added with after run once their time has come on the queue's clock.
//
// The clock is either the real monotonic clock (the program) or a manual clock
// that only moves when a test calls advance(), so that no test sleeps.
//
// Worker threads (engine, HTTP) hand results back with post(), the only member
// that may be called from another thread.
class MainQueue {
public:
    using Task = std::function<void()>;
    enum class ClockMode { Real, Manual };

    static MainQueue& main();

    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    void async(Task task);
    void after(double seconds, Task task);
    // Thread-safe; wakes a waiting loop.
    void post(Task task);

    // Seconds on the queue's clock since it was last reset.
    double now() const;
    ClockMode clockMode() const;

    // Drops every pending task and restarts the clock in the given mode.
    void reset(ClockMode mode);

    // Runs the tasks that are ready now, including ones they add, until none is.
    // Returns whether any task ran.
    bool runUntilIdle();

    // Manual clock only: moves time forward by seconds, running each timer at its
    // own time, in order, with the ready tasks it causes.
    void advance(double seconds);

    // Runs ready tasks, and waits (real time) for tasks posted by other threads,
    // until done() holds or the timeout passes. Timers run when due on the real
    // clock; on the manual clock only advance() makes them due. Returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

    // Blocks until a task is ready or the timeout passes; returns whether a task is ready.
    bool waitForWork(double timeoutSeconds);

    // Seconds until the next timer is due, if there is one.
    std::optional<double> nextTimerDelay() const;
    bool hasReadyTasks() const;
    std::size_t pendingTimerCount() const;

    // Work in flight outside the main thread (an engine call, a transfer) keeps the
    // queue from counting as idle, so automation can wait for it.
    void beginExternalWork();
    void endExternalWork();
    bool isIdle() const;

    // Called from post() on the posting thread, so a front-end blocked in its own
    // event wait can wake up.
    void setWakeUpHandler(std::function<void()> handler);

private:
    MainQueue();
    double clockNow() const;  // requires lock
    bool takeReady(Task& out);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> ready_;
    std::multimap<std::pair<double, std::uint64_t>, Task> timers_;
    std::uint64_t sequence_ = 0;
    ClockMode mode_ = ClockMode::Real;
    double manualNow_ = 0;
    double realEpoch_ = 0;
    int externalWork_ = 0;
    std::function<void()> wakeUpHandler_;
};

// A once-only guard that can be re-armed, for objects made once per process that
// may be thrown away and made again.
class OnceGuard {
public:
    // Runs fn unless it already ran since the guard was made or re-armed.
    // Returns whether fn ran.
    bool callOnce(const std::function<void()>& fn);
    void rearm();
    bool hasRun() const;

private:
    mutable std::mutex mutex_;
    bool done_ = false;
};

}  // namespace platform
