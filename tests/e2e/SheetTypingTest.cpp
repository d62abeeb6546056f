#include "e2e/AutomatedProgram.h"
#include "e2e/BusyMachine.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "platform/base/Image.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace orvanta::test {
namespace {

bool send(AutomatedProgram& app, const nlohmann::json& command)
{
    return app.send(command)["ok"] == true;
}

bool keys(AutomatedProgram& app, const char* name, int times)
{
    for (int i = 0; i < times; ++i) {
        if (!send(app, {{"cmd", "key"}, {"key", name}}))
            return false;
    }
    return app.idle();
}

// Where the cell cursor stands on the screen, in points.
std::optional<std::vector<double>> cellCursor(AutomatedProgram& app)
{
    std::optional<std::vector<double>> found;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"], [&](const nlohmann::json& node) {
        if (!found && node.value("id", "") == "cellCursor")
            found = node["frame"].get<std::vector<double>>();
    });
    return found;
}

std::shared_ptr<platform::Image> screenshot(AutomatedProgram& app, TemporaryFolder& home, const std::string& name)
{
    app.idle();
    auto path = home.file(name);
    EXPECT_TRUE(send(app, {{"cmd", "screenshot"}, {"path", path}}));
    return platform::Image::fromPngFile(path);
}

// Pixels that differ between two screenshots inside a frame given in points,
// kept clear of the frame's edges where the cell cursor is drawn.
int changedPixels(const platform::Image& a, const platform::Image& b, const std::vector<double>& frame)
{
    double scale = a.width() / a.pointWidth();
    int changed = 0;
    for (int y = int((frame[1] + 4) * scale); y < int((frame[1] + frame[3] - 4) * scale); ++y) {
        for (int x = int((frame[0] + 4) * scale); x < int((frame[0] + frame[2] - 4) * scale); ++x) {
            if (x < a.width() && y < a.height() && x < b.width() && y < b.height() && a.pixel(x, y) != b.pixel(x, y))
                ++changed;
        }
    }
    return changed;
}

// A person types a cell's text a key at a time, and the program redraws and
// measures the workbook between keys. In a workbook of several sheets every
// key must still add to the cell being typed, never start it afresh: the other
// sheets are drawn and measured without leaving the cell's edit.
TEST(SheetTypingTest, KeysTypedOneAtATimeAllReachTheCellInAWorkbookOfSeveralSheets)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Budget.xlsx");
    // Three sheets, each drawn as a page of its own.
    std::filesystem::copy_file(AutomatedProgram::builtInDocument("spreadsheet-expense-budget.xlsx"), path);
    auto before = readFile(path);
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Budget.xlsx"));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_TRUE(app.idle());
    // Below everything on the first sheet, in an empty cell.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(send(app, {{"cmd", "key"}, {"key", "Down"}}));
    ASSERT_TRUE(app.idle());
    for (const char* key : { "Q", "w", "z", "7" }) {
        ASSERT_TRUE(app.type(key));
        ASSERT_TRUE(app.idle());
    }
    ASSERT_TRUE(send(app, {{"cmd", "key"}, {"key", "Return"}}));
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
    std::string saved = before;
    for (int attempt = 0; attempt < 300 && saved == before; ++attempt) {
        ASSERT_TRUE(app.idle());
        saved = readFile(path);
        if (saved == before)
            send(app, {{"cmd", "wait"}, {"seconds", 0.1}});
    }
    ASSERT_NE(saved, before) << "Save wrote nothing";
    auto strings = readZipEntry(path, "xl/sharedStrings.xml").value_or("")
        + readZipEntry(path, "xl/worksheets/sheet1.xml").value_or("");
    EXPECT_NE(strings.find(">Qwz7<"), std::string::npos) << "every key reached the cell: " << strings.substr(0, 2000);
    EXPECT_EQ(app.stop(), 0);
}

// A total that sums a column is drawn anew once a cell it sums is typed a key
// at a time and ended with Return, in a workbook of several sheets (where the
// other sheets are drawn without the user's view leaving the shown one).
TEST(SheetTypingTest, ATotalIsDrawnAnewAfterACellItSumsIsTypedInAWorkbookOfSeveralSheets)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    // On a loaded machine too: the result must be drawn anew however late
    // the office gets to it.
    BusyMachine busy;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TemporaryFolder home;
        std::filesystem::create_directories(home.file("Documents"));
        auto path = home.file("Documents/Budget.xlsx");
        // C17 holds =SUM(C5:C16), drawn 2,805.00.
        std::filesystem::copy_file(AutomatedProgram::builtInDocument("spreadsheet-expense-budget.xlsx"), path);
        AutomatedProgram app(program, home.path(), { "--size", "420x760" });
        ASSERT_TRUE(app.openDocument("Budget.xlsx"));
        ASSERT_TRUE(app.idle());
        // From A1 to C5, the first cell the total sums.
        ASSERT_TRUE(keys(app, "Down", 4));
        ASSERT_TRUE(keys(app, "Right", 2));
        auto before = screenshot(app, home, "before.png");
        ASSERT_TRUE(before);
        for (const char* key : { "1", "2", "3" }) {
            ASSERT_TRUE(app.type(key));
            ASSERT_TRUE(app.idle());
        }
        ASSERT_TRUE(keys(app, "Return", 1));
        auto after = screenshot(app, home, "after.png");
        ASSERT_TRUE(after);
        // Only now to the total, to learn where it is drawn.
        ASSERT_TRUE(keys(app, "Down", 11));
        auto total = cellCursor(app);
        ASSERT_TRUE(total);
        EXPECT_GT(changedPixels(*before, *after, *total), 20) << "the total is drawn with its old result";
        EXPECT_EQ(app.stop(), 0);
    }
}

}  // namespace
}  // namespace orvanta::test
