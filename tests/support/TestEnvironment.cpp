#include "support/TestEnvironment.h"

#include "platform/base/MainQueue.h"
#include "support/FakeHttpServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // Sign-ins listen on fixed ports; each test program gets ports of its own,
    // so programs running side by side never contend for them.
    std::filesystem::create_directories(homePath() + "/Config");
    std::ofstream(homePath() + "/Config/services.json")
        << "{ \"dropbox\": { \"redirectPort\": " << FakeHttpServer::unusedPort() << " },"
        << " \"box\": { \"redirectPort\": " << FakeHttpServer::unusedPort() << " },"
        << " \"google\": { \"redirectPort\": " << FakeHttpServer::unusedPort() << " } }";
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
