#include "platform/base/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::MainQueue;

namespace {

MainQueue& queue()
{
    return MainQueue::main();
}

}  // namespace

TEST(MainQueueTest, AsyncRunsOnLaterTurnInOrder)
{
    std::vector<int> order;
    queue().async([&] {
        order.push_back(1);
        queue().async([&] { order.push_back(3); });
    });
    queue().async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "async must never run inside the call";
    queue().runUntilIdle();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE(queue().runUntilIdle());
}

TEST(MainQueueTest, TimersWaitForTheManualClockAndRunInTimeOrder)
{
    std::vector<std::string> order;
    queue().after(0.5, [&] { order.push_back("0.5"); });
    queue().after(0.2, [&] {
        order.push_back("0.2");
        // A timer set by a timer counts from the time its parent ran.
        queue().after(0.2, [&] { order.push_back("0.4 at " + std::to_string(int(queue().now() * 10 + 0.5))); });
    });
    queue().after(0.2, [&] { order.push_back("0.2b"); });
    queue().runUntilIdle();
    EXPECT_TRUE(order.empty());
    queue().advance(0.19);
    EXPECT_TRUE(order.empty());
    queue().advance(0.01);
    EXPECT_EQ(order, (std::vector<std::string> { "0.2", "0.2b" }));
    queue().advance(1);
    EXPECT_EQ(order, (std::vector<std::string> { "0.2", "0.2b", "0.4 at 4", "0.5" }));
    EXPECT_DOUBLE_EQ(queue().now(), 1.2);
    EXPECT_EQ(queue().pendingTimerCount(), 0u);
}

TEST(MainQueueTest, PostFromWorkerThreadsReachesTheMainThread)
{
    std::atomic<int> posted { 0 };
    int ran = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (int j = 0; j < 100; ++j) {
                queue().post([&] { ++ran; });
                ++posted;
            }
        });
    EXPECT_TRUE(queue().runUntil([&] { return ran == 400; }, 10));
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(ran, 400);
}

TEST(MainQueueTest, ResetDropsPendingWorkAndExternalWorkBlocksIdle)
{
    bool ran = false;
    queue().async([&] { ran = true; });
    queue().after(1, [&] { ran = true; });
    queue().reset(MainQueue::ClockMode::Manual);
    queue().advance(2);
    EXPECT_FALSE(ran);

    EXPECT_TRUE(queue().isIdle());
    queue().beginExternalWork();
    EXPECT_FALSE(queue().isIdle());
    queue().endExternalWork();
    EXPECT_TRUE(queue().isIdle());
}

TEST(OnceGuardTest, RunsOnceUntilRearmed)
{
    platform::OnceGuard guard;
    int calls = 0;
    EXPECT_TRUE(guard.callOnce([&] { ++calls; }));
    EXPECT_FALSE(guard.callOnce([&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    guard.rearm();
    EXPECT_FALSE(guard.hasRun());
    EXPECT_TRUE(guard.callOnce([&] { ++calls; }));
    EXPECT_EQ(calls, 2);
}
