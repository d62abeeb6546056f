#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvanta::test {
namespace {

// With the keyboard alone, a block of CSV cells is copied and pasted, a row
// is cut and pasted, and Ctrl+Z takes that last paste back; the saved file
// holds the blocks where they went, codes with leading zeros still as they
// were.
TEST(SheetBlocksTest, BlocksAreCopiedCutPastedAndTheLastPasteUndone)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    const std::string original = "a,b\n1,007\n2,x\n";
    auto path = home.file("Documents/Block.csv");
    std::ofstream(path, std::ios::binary) << original;
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Block.csv"));
    // The cell cursor stays where a selection began.
    for (std::string key : { "Down", "Shift+Down", "Shift+Right", "Ctrl+C", "Down", "Down", "Ctrl+V", "Up", "Up",
             "Shift+Right", "Ctrl+X", "Down", "Down", "Down", "Down", "Ctrl+V", "Ctrl+Z" }) {
        ASSERT_EQ(app.send({ { "cmd", "key" }, { "key", key } })["ok"], true) << key;
        ASSERT_TRUE(app.idle());
    }
    ASSERT_EQ(app.send({ { "cmd", "tap" }, { "target", { { "id", "saveButton" } } } })["ok"], true);
    std::string saved = original;
    for (int attempt = 0; attempt < 100 && saved == original; ++attempt) {
        app.idle();
        saved = readFile(path);
        if (saved == original)
            app.send({ { "cmd", "wait" }, { "seconds", 0.1 } });
    }
    EXPECT_EQ(saved, "a,b\n,\n2,x\n1,007\n2,x\n");
    ASSERT_TRUE(app.tap({ { "id", "doneButton" } }));
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
