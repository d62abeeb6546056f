#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::test {
namespace {

bool send(AutomatedProgram& app, const nlohmann::json& command)
{
    return app.send(command)["ok"] == true;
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

}  // namespace
}  // namespace orvanta::test
