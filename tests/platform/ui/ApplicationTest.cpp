#include "platform/ui/Application.h"

#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The user defaults still waiting for their write reach the disk when the
// program may be ended: on going to the background and on terminating.
TEST(ApplicationTest, PendingUserDefaultsAreWrittenOnBackgroundAndTermination)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    auto& application = ui::Application::shared();
    application.reset();
    application.launch();
    const std::function<void()> events[] = {
        [&] { application.enterBackground(); },
        [&] { application.terminate(); },
    };
    for (const auto& event : events) {
        defaults.resetForTesting();
        std::filesystem::remove(defaults.filePath());
        defaults.setInteger(3, "VEXOSortOrderKey");
        event();
        defaults.resetForTesting();
        EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 3);
        application.enterForeground();
    }
    defaults.resetForTesting();
    application.reset();
}

}  // namespace
