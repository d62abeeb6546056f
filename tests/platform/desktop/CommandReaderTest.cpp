#include "platform/desktop/CommandReader.h"

#include "platform/base/MainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class CommandReaderTest : public testing::Test {
protected:
    CommandReaderTest()
    {
        platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Manual);
        EXPECT_EQ(pipe(fds), 0);
    }

    ~CommandReaderTest() override
    {
        for (int fd : fds) {
            if (fd >= 0)
                close(fd);
        }
    }

    void write(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size())); }

    bool runUntil(const std::function<bool()>& done) { return platform::MainQueue::main().runUntil(done, 5); }

    int fds[2] = { -1, -1 };
    std::vector<std::string> lines;
    int ends = 0;
};

// Lines arrive on the main queue whole, however the input is cut; a last line
// without its newline counts, and the end comes after it.
TEST_F(CommandReaderTest, PostsWholeLinesThenTheEnd)
{
    desktop::CommandReader reader;
    ASSERT_TRUE(reader.start(fds[0], [this](const std::string& line) { lines.push_back(line); }, [this] { ++ends; }));
    write("{\"cmd\":\"tr");
    write("ee\"}\n{\"cmd\":\"idle\"}\n{\"cmd\":");
    write("\"quit\"}");
    close(fds[1]);
    fds[1] = -1;
    EXPECT_TRUE(runUntil([this] { return ends == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string> { "{\"cmd\":\"tree\"}", "{\"cmd\":\"idle\"}", "{\"cmd\":\"quit\"}" }));
}

// A line past the bound is dropped up to its newline and told as one too
// long; the lines around it arrive whole.
TEST_F(CommandReaderTest, ALineTooLongIsDroppedAndTold)
{
    desktop::CommandReader reader;
    ASSERT_TRUE(reader.start(fds[0], [this](const std::string& line) { lines.push_back(line); }, [this] { ++ends; }));
    std::thread writer([this] {
        write("before\n");
        write(std::string(desktop::CommandReader::MaximumLineBytes + 1, 'x') + "\nafter\n");
        write(std::string(desktop::CommandReader::MaximumLineBytes + 1, 'y'));
        close(fds[1]);
        fds[1] = -1;
    });
    EXPECT_TRUE(runUntil([this] { return ends == 1; }));
    writer.join();
    EXPECT_EQ(lines, (std::vector<std::string> { "before", desktop::CommandReader::TooLongLine, "after",
                         desktop::CommandReader::TooLongLine }));
}

// Quitting must not wait for input that never comes: stopping ends the reader
// while the input is still open, and nothing is posted after it.
TEST_F(CommandReaderTest, StopsWhileTheInputStaysOpen)
{
    desktop::CommandReader reader;
    ASSERT_TRUE(reader.start(fds[0], [this](const std::string& line) { lines.push_back(line); }, [this] { ++ends; }));
    write("first\n");
    EXPECT_TRUE(runUntil([this] { return lines.size() == 1; }));
    reader.stop();
    write("second\n");
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(lines, (std::vector<std::string> { "first" }));
    EXPECT_EQ(ends, 0);
}

}  // namespace
