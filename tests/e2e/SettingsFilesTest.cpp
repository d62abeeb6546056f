#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// Settings files that are a pipe or a link to an endless device do not hold
// up the start: the program, run as an ordinary user, comes up on its
// defaults. A damaged defaults file is kept aside, not written over.
TEST(SettingsFilesTest, APipeOrADeviceAsSettingsDoesNotHoldUpTheStart)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    auto user = AutomatedProgram::unprivilegedUser();
    for (bool pipe : { true, false }) {
        SCOPED_TRACE(pipe ? "a pipe" : "a link to /dev/zero");
        TemporaryFolder home;
        fs::create_directories(home.file("Config"));
        fs::create_directories(home.file("Documents"));
        if (pipe)
            ASSERT_EQ(mkfifo(home.file("Config/services.json").c_str(), 0644), 0);
        else
            fs::create_symlink("/dev/zero", home.file("Config/services.json"));
        std::ofstream(home.file("Config/defaults.json")) << "{\"VEXOSortOrderKey\": ";
        if (user) {
            ASSERT_EQ(chown(home.path().c_str(), *user, *user), 0);
            for (const auto& entry : fs::recursive_directory_iterator(home.path()))
                ASSERT_EQ(lchown(entry.path().c_str(), *user, *user), 0);
        }

        AutomatedProgram app(program, home.path(), {}, user);
        ASSERT_TRUE(app.idle());
        EXPECT_TRUE(app.tap({{"label", "Device Files"}}));
        EXPECT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(home.file("Config"))) {
            if (entry.path().filename().string().starts_with("defaults.json.unread-")) {
                std::ifstream in(entry.path());
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"VEXOSortOrderKey\": ");
                ++kept;
            }
        }
        EXPECT_EQ(kept, 1);
    }
}

}  // namespace
}  // namespace orvanta::test
