#include "platform/base/MainQueue.h"

#include <chrono>

namespace platform {

namespace {

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MainQueue& MainQueue::main()
{
    static MainQueue queue;
    return queue;
}

MainQueue::MainQueue()
    : realEpoch_(monotonicSeconds())
{
}

double MainQueue::clockNow() const
{
    return mode_ == ClockMode::Manual ? manualNow_ : monotonicSeconds() - realEpoch_;
}

double MainQueue::now() const
{
    std::lock_guard lock(mutex_);
    return clockNow();
}

MainQueue::ClockMode MainQueue::clockMode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void MainQueue::async(Task task)
{
    post(std::move(task));
}

void MainQueue::after(double seconds, Task task)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        double due = clockNow() + (seconds > 0 ? seconds : 0);
        timers_.emplace(std::make_pair(due, sequence_++), std::move(task));
        wake = wakeUpHandler_;
    }
    wake_.notify_all();
    if (wake)
        wake();
}

void MainQueue::post(Task task)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(task));
        wake = wakeUpHandler_;
    }
    wake_.notify_all();
    if (wake)
        wake();
}

void MainQueue::reset(ClockMode mode)
{
    std::deque<Task> droppedReady;
    std::multimap<std::pair<double, std::uint64_t>, Task> droppedTimers;
    {
        std::lock_guard lock(mutex_);
        droppedReady.swap(ready_);
        droppedTimers.swap(timers_);
        mode_ = mode;
        manualNow_ = 0;
        realEpoch_ = monotonicSeconds();
        externalWork_ = 0;
        wakeUpHandler_ = nullptr;
    }
    // The dropped tasks are destroyed here, outside the lock, since their captures
    // may post again while they go.
}

bool MainQueue::takeReady(Task& out)
{
    std::lock_guard lock(mutex_);
    double current = clockNow();
    // A due timer goes behind the tasks that were already waiting.
    while (!timers_.empty() && timers_.begin()->first.first <= current) {
        ready_.push_back(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
    }
    if (ready_.empty())
        return false;
    out = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

bool MainQueue::runUntilIdle()
{
    bool ran = false;
    Task task;
    while (takeReady(task)) {
        ran = true;
        Task running = std::move(task);
        task = nullptr;
        running();
    }
    return ran;
}

void MainQueue::advance(double seconds)
{
    runUntilIdle();
    double target;
    {
        std::lock_guard lock(mutex_);
        if (mode_ != ClockMode::Manual)
            return;
        target = manualNow_ + (seconds > 0 ? seconds : 0);
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (timers_.empty() || timers_.begin()->first.first > target) {
                manualNow_ = target;
                break;
            }
            manualNow_ = std::max(manualNow_, timers_.begin()->first.first);
        }
        runUntilIdle();
    }
    runUntilIdle();
}

bool MainQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    double deadline = monotonicSeconds() + timeoutSeconds;
    for (;;) {
        runUntilIdle();
        if (done())
            return true;
        double left = deadline - monotonicSeconds();
        if (left <= 0)
            return done();
        waitForWork(std::min(left, 0.05));
    }
}

bool MainQueue::waitForWork(double timeoutSeconds)
{
    std::unique_lock lock(mutex_);
    auto hasWork = [this] {
        return !ready_.empty() || (!timers_.empty() && timers_.begin()->first.first <= clockNow());
    };
    if (hasWork())
        return true;
    double wait = timeoutSeconds;
    if (mode_ == ClockMode::Real && !timers_.empty())
        wait = std::min(wait, timers_.begin()->first.first - clockNow());
    if (wait > 0)
        wake_.wait_for(lock, std::chrono::duration<double>(wait), hasWork);
    return hasWork();
}

std::optional<double> MainQueue::nextTimerDelay() const
{
    std::lock_guard lock(mutex_);
    if (timers_.empty())
        return std::nullopt;
    return std::max(0.0, timers_.begin()->first.first - clockNow());
}

bool MainQueue::hasReadyTasks() const
{
    std::lock_guard lock(mutex_);
    return !ready_.empty() || (!timers_.empty() && timers_.begin()->first.first <= clockNow());
}

std::size_t MainQueue::pendingTimerCount() const
{
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void MainQueue::beginExternalWork()
{
    std::lock_guard lock(mutex_);
    ++externalWork_;
}

void MainQueue::endExternalWork()
{
    std::lock_guard lock(mutex_);
    if (externalWork_ > 0)
        --externalWork_;
}

bool MainQueue::isIdle() const
{
    std::lock_guard lock(mutex_);
    bool timerDue = !timers_.empty() && timers_.begin()->first.first <= clockNow();
    return ready_.empty() && !timerDue && externalWork_ == 0;
}

void MainQueue::setWakeUpHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    wakeUpHandler_ = std::move(handler);
}

bool OnceGuard::callOnce(const std::function<void()>& fn)
{
    {
        std::lock_guard lock(mutex_);
        if (done_)
            return false;
        done_ = true;
    }
    fn();
    return true;
}

void OnceGuard::rearm()
{
    std::lock_guard lock(mutex_);
    done_ = false;
}

bool OnceGuard::hasRun() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

}  // namespace platform
