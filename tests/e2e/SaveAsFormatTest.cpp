#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvanta::test {
namespace {

// A CSV saved as Converted.xlsx is a workbook of that name: its codes with
// leading zeros and its long ID are text cells, its amounts numbers; the CSV
// itself stays as it was and stays the document's file.
TEST(SaveAsFormatTest, ACsvSavedAsXlsxIsAWorkbookWithItsTextKept)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    const std::string original = "id,amount\n007,1.50\n12345678901234567890,2\n";
    auto csv = home.file("Documents/Ids.csv");
    std::ofstream(csv, std::ios::binary) << original;
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Ids.csv"));
    ASSERT_TRUE(app.tap({ { "id", "saveAsButton" } }) && app.idle());
    ASSERT_NE(app.treeHolding("textFieldLabel").find("textFieldLabel"), std::string::npos) << "no Save As dialog";
    ASSERT_TRUE(app.tap({ { "label", "Device Files" } }) && app.idle());
    ASSERT_TRUE(app.tap({ { "id", "textField" } }));
    ASSERT_EQ(app.send({ { "cmd", "key" }, { "key", "Ctrl+A" } })["ok"], true);
    ASSERT_EQ(app.send({ { "cmd", "type" }, { "text", "Converted.xlsx" } })["ok"], true);
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }) && app.idle());

    auto workbook = home.file("Documents/Converted.xlsx");
    for (int attempt = 0; attempt < 100 && !std::filesystem::exists(workbook); ++attempt)
        app.send({ { "cmd", "wait" }, { "seconds", 0.1 } });
    EXPECT_FALSE(std::filesystem::exists(home.file("Documents/Converted.xlsx.csv")));
    auto strings = readZipEntry(workbook, "xl/sharedStrings.xml");
    ASSERT_TRUE(strings) << "not a workbook";
    EXPECT_NE(strings->find(">007<"), std::string::npos) << *strings;
    EXPECT_NE(strings->find(">12345678901234567890<"), std::string::npos) << *strings;
    auto sheet = readZipEntry(workbook, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->find("<v>1.5</v>"), std::string::npos) << "the amount is a number";
    EXPECT_EQ(readFile(csv), original);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
