#include "support/TestEnvironment.h"

#include "platform/base/MainQueue.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace orvanta::test {

namespace {

std::string& homePath()
{
    static std::string path;
    return path;
}

std::string makeTemporaryFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

}  // namespace

void TestEnvironment::SetUp()
{
    homePath() = makeTemporaryFolder("orvanta-test-home-");
    setenv("ORVANTA_HOME", homePath().c_str(), 1);
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Manual);
    testing::UnitTest::GetInstance()->listeners().Append(new MainQueueReset);
}

void TestEnvironment::TearDown()
{
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Manual);
    std::error_code ignored;
    std::filesystem::remove_all(homePath(), ignored);
}

const std::string& TestEnvironment::home()
{
    return homePath();
}

void MainQueueReset::OnTestStart(const testing::TestInfo&)
{
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Manual);
}

void MainQueueReset::OnTestEnd(const testing::TestInfo&)
{
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Manual);
}

TemporaryFolder::TemporaryFolder()
    : path_(makeTemporaryFolder("orvanta-test-"))
{
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace orvanta::test
