#include "e2e/AutomatedProgram.h"
#include "e2e/BusyMachine.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvanta::test {
namespace {

// A name typed into a CSV below a column that holds a longer one starting
// the same way is saved as typed, not completed from the column, also when
// typing starts at once on a busy machine.
TEST(CsvTypingTest, TypedCellIsNotCompletedFromTheColumn)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    BusyMachine busy;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TemporaryFolder home;
        std::filesystem::create_directories(home.file("Documents"));
        const std::string original = "Name,City\nAnna,Oslo\nBob,Rome\n";
        auto path = home.file("Documents/Names.csv");
        std::ofstream(path, std::ios::binary) << original;
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.openDocument("Names.csv"));
        for (int row = 0; row < 3; ++row)
            ASSERT_EQ(app.send({ { "cmd", "key" }, { "key", "Down" } })["ok"], true);
        ASSERT_TRUE(app.type("An\tOs\n"));
        ASSERT_EQ(app.send({ { "cmd", "tap" }, { "target", { { "id", "saveButton" } } } })["ok"], true);
        std::string saved = original;
        for (int attempt = 0; attempt < 100 && saved == original; ++attempt) {
            app.idle();
            saved = readFile(path);
            if (saved == original)
                app.send({ { "cmd", "wait" }, { "seconds", 0.1 } });
        }
        EXPECT_EQ(saved, original + "An,Os\n");
        ASSERT_TRUE(app.tap({ { "id", "doneButton" } }));
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);
    }
}

}  // namespace
}  // namespace orvanta::test
