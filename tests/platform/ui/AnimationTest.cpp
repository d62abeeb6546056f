/*
 * Tests Animation against MainQueue's simulated clock. Changes made inside an animate block take
 * effect at once and are recorded, per view and property, in the latest history entry. The
 * completion handler runs only once the duration has passed on the queue, and even a zero duration
 * defers it.
 */
#include "platform/ui/Animation.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(Animation, AppliesAtOnceAndCompletesAfterItsDuration)
{
    // History is cleared so that last() refers to this test's animation.
    Animation::clearHistory();
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    std::vector<bool> done;
    View::animate(0.3, [&] {
        view->setAlpha(0.5);
        view->setFrame(Rect(5, 0, 10, 10));
    }, [&](bool finished) { done.push_back(finished); });
    // The target value is set at once, not reached step by step.
    EXPECT_EQ(view->alpha(), 0.5);
    auto record = Animation::last();
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->duration, 0.3);
    EXPECT_TRUE(record->changed(*view, AnimatedProperty::Alpha));
    EXPECT_TRUE(record->changed(*view, AnimatedProperty::Frame));
    EXPECT_FALSE(record->changed(*view, AnimatedProperty::Hidden));

    auto& queue = platform::MainQueue::main();
    // 0.29 seconds is not enough; the further 0.01 reaches exactly 0.3, the completion handler
    // receives true, and the running list empties.
    queue.runUntilIdle();
    queue.advance(0.29);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(Animation::running().size(), 1u);
    queue.advance(0.01);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_TRUE(Animation::running().empty());
}

TEST(Animation, ZeroDurationCompletesOnALaterTurnAndChangesOutsideAreNotRecorded)
{
    Animation::clearHistory();
    auto view = std::make_shared<View>();
    bool done = false;
    // Even with zero duration, the completion handler is not called during animate itself.
    Animation::animate(0, [] {}, [&](bool) { done = true; });
    EXPECT_FALSE(done);
    view->setAlpha(0.2);
    // A change made after the block returns is not added to the last record.
    EXPECT_TRUE(Animation::last()->changes.empty());
    platform::MainQueue::main().runUntilIdle();
    EXPECT_TRUE(done);
}
