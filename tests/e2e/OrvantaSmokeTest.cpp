#include "e2e/AutomatedProgram.h"

#include "platform/base/Image.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

// The real program starts headless, settles on its first screen, shows a
// window tree and draws it.
TEST(OrvantaSmokeTest, StartsHeadlessShowsItsTreeAndDrawsIt)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    AutomatedProgram app(program, home.path());
    auto idle = app.send({{"cmd", "idle"}, {"timeout", 20}}, 30);
    EXPECT_EQ(idle["ok"], true) << idle.dump();
    auto tree = app.send({{"cmd", "tree"}});
    ASSERT_EQ(tree["ok"], true) << tree.dump();
    EXPECT_EQ(tree["tree"]["class"], "Window");
    EXPECT_FALSE(tree["tree"]["children"].empty());
    auto shot = home.file("first.png");
    EXPECT_EQ(app.send({{"cmd", "screenshot"}, {"path", shot}})["ok"], true);
    auto image = platform::Image::fromPngFile(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 1024);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
