#include "platform/desktop/InstanceChannel.h"

#include "platform/base/MainQueue.h"

#include <gtest/gtest.h>

using desktop::InstanceChannel;

// A second start hears that the running program took its files; with no
// program listening it learns that none answers.
TEST(InstanceChannelTest, TheRunningProgramAnswersAHandOver)
{
    EXPECT_FALSE(InstanceChannel::forward({ "/tmp/a.docx" }, 1));

    std::vector<std::string> received;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&received](const std::string& file) { received.push_back(file); }));
    EXPECT_TRUE(InstanceChannel::forward({ "/tmp/a.docx", "/tmp/b c.docx" }));
    EXPECT_TRUE(InstanceChannel::forward({}));
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(received, (std::vector<std::string> { "/tmp/a.docx", "/tmp/b c.docx" }));
    channel.stop();
    EXPECT_FALSE(InstanceChannel::forward({}, 1));
}
