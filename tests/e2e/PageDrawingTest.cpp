#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "platform/base/Image.h"
#include "support/OfficeFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

// The document screen in a window: sheets of any length drawn in tiles, the
// view following the cell cursor, and a double click selecting a word.

namespace orvanta::test {
namespace {

using Frame = std::vector<double>;

// Dark pixels of a screenshot below the toolbar: text that was drawn.
int darkPixels(const platform::Image& image)
{
    int dark = 0;
    for (int y = 60; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            auto pixel = image.pixel(x, y);
            if ((pixel >> 24) < 128 && ((pixel >> 16) & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128)
                ++dark;
        }
    }
    return dark;
}

std::optional<Frame> frameOf(AutomatedProgram& app, const std::string& id)
{
    std::optional<Frame> found;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"], [&](const nlohmann::json& node) {
        if (!found && node.value("id", "") == id)
            found = node["frame"].get<Frame>();
    });
    return found;
}

bool inside(const Frame& inner, const Frame& outer)
{
    return inner[0] >= outer[0] - 0.5 && inner[1] >= outer[1] - 0.5 && inner[0] + inner[2] <= outer[0] + outer[2] + 0.5
        && inner[1] + inner[3] <= outer[1] + outer[3] + 0.5;
}

// Waits until the cell cursor's frame passes the test; its last frame.
std::optional<Frame> waitForCell(AutomatedProgram& app, const std::function<bool(const Frame&)>& test)
{
    std::optional<Frame> last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        app.idle();
        last = frameOf(app, "cellCursor");
        if (last && test(*last))
            return last;
        app.send({{"cmd", "wait"}, {"seconds", 0.1}});
    }
    return last;
}

void keys(AutomatedProgram& app, const std::string& name, int times = 1)
{
    for (int i = 0; i < times; ++i)
        ASSERT_EQ(app.send({{"cmd", "key"}, {"key", name}})["ok"], true) << name;
}

std::shared_ptr<platform::Image> screenshot(AutomatedProgram& app, TemporaryFolder& home, const std::string& name)
{
    app.idle();
    auto path = home.file(name);
    EXPECT_EQ(app.send({{"cmd", "screenshot"}, {"path", path}})["ok"], true);
    return platform::Image::fromPngFile(path);
}

// Saves with the toolbar's Save; the file once it differs from before.
std::string save(AutomatedProgram& app, const std::string& path, const std::string& before)
{
    EXPECT_EQ(app.send({{"cmd", "tap"}, {"target", {{"id", "saveButton"}}}})["ok"], true);
    std::string saved = before;
    for (int attempt = 0; attempt < 300 && saved == before; ++attempt) {
        app.idle();
        saved = readFile(path);
        if (saved == before)
            app.send({{"cmd", "wait"}, {"seconds", 0.1}});
    }
    return saved;
}

std::string lastLine(const std::string& text)
{
    auto end = text.find_last_not_of("\r\n");
    auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// A sheet of 100,000 rows (which used to crash the program at its first
// drawing) opens in a window, shows its cells wherever it is scrolled, goes
// to its last cell with the cell in view, and takes typing there.
TEST(PageDrawingTest, AHundredThousandRowSheetOpensScrollsAndTakesTyping)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Tall.csv");
    {
        std::ofstream csv(path);
        for (int row = 1; row <= 100000; ++row)
            csv << row << "," << row * 2 << "\n";
    }
    auto before = readFile(path);
    AutomatedProgram app(program, home.path(), { "--size", "1280x800" });
    ASSERT_TRUE(app.openDocument("Tall.csv"));
    ASSERT_TRUE(waitForCell(app, [](const Frame& cell) { return cell[2] > 5; }));
    auto top = screenshot(app, home, "top.png");
    ASSERT_TRUE(top);
    EXPECT_GT(darkPixels(*top), 300) << "the first rows are drawn";

    ASSERT_EQ(app.send({{"cmd", "scroll"}, {"target", {{"id", "documentPages"}}}, {"dy", 700000}})["ok"], true);
    auto middle = screenshot(app, home, "middle.png");
    ASSERT_TRUE(middle);
    EXPECT_GT(darkPixels(*middle), 300) << "rows far down are drawn";

    keys(app, "Ctrl+End");
    auto pages = frameOf(app, "documentPages");
    ASSERT_TRUE(pages);
    auto last = waitForCell(app, [&](const Frame& cell) { return inside(cell, *pages) && cell[1] > 200; });
    ASSERT_TRUE(last && inside(*last, *pages)) << "the last cell is not in view";
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "77"}})["ok"], true);
    keys(app, "Return");
    auto bottom = screenshot(app, home, "bottom.png");
    ASSERT_TRUE(bottom);
    EXPECT_GT(darkPixels(*bottom), 300);
    auto saved = save(app, path, before);
    EXPECT_EQ(lastLine(saved), "100000,77");
    EXPECT_EQ(saved.substr(0, 8), "1,2\n2,4\n");
    EXPECT_EQ(app.stop(), 0);
}

// At 1280 wide, the cell cursor moved seven cells right and thirty down from
// A1 stays in view all the way, and what is typed lands in the cell shown.
TEST(PageDrawingTest, TheSheetFollowsTheCellCursorAndTypingLandsInTheCellShown)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Small.csv");
    std::ofstream(path) << "a,b,c,d,e\n1,2,3,4,5\n6,7,8,9,10\n";
    auto before = readFile(path);
    AutomatedProgram app(program, home.path(), { "--size", "1280x800" });
    ASSERT_TRUE(app.openDocument("Small.csv"));
    auto start = waitForCell(app, [](const Frame& cell) { return cell[2] > 5; });
    ASSERT_TRUE(start);
    auto pages = frameOf(app, "documentPages");
    ASSERT_TRUE(pages);
    std::optional<Frame> cell = start;
    for (int step = 0; step < 7; ++step) {
        keys(app, "Right");
        auto previous = *cell;
        cell = waitForCell(app, [&](const Frame& now) { return now != previous && inside(now, *pages); });
        ASSERT_TRUE(cell && inside(*cell, *pages)) << "out of view after Right " << step + 1;
    }
    for (int step = 0; step < 30; ++step) {
        keys(app, "Down");
        auto previous = *cell;
        cell = waitForCell(app, [&](const Frame& now) { return now != previous && inside(now, *pages); });
        ASSERT_TRUE(cell && inside(*cell, *pages)) << "out of view after Down " << step + 1;
    }
    EXPECT_NEAR((*cell)[2], (*start)[2], 1) << "cells keep their size as the cursor moves";
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "99"}})["ok"], true);
    keys(app, "Return");
    auto saved = save(app, path, before);
    // H31: row 31 is the 31st line, column H its eighth value.
    std::istringstream lines(saved);
    std::string line;
    for (int row = 0; row < 31 && std::getline(lines, line);)
        ++row;
    EXPECT_EQ(line.substr(line.find_last_of(',') + 1), "99") << saved;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
    EXPECT_EQ(app.stop(), 0);
}

// A double click on a word of a document selects it: cut, the word leaves
// the document and Save writes what remains.
TEST(PageDrawingTest, ADoubleClickSelectsAWordThatCutRemoves)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Words.txt");
    std::ofstream(path) << "alpha bravo charlie\n";
    auto before = readFile(path);
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Words.txt"));
    ASSERT_TRUE(app.idle());
    // The caret inside "bravo"; the double click lands on it.
    keys(app, "Right", 8);
    ASSERT_TRUE(app.idle());
    auto clicked = app.send({{"cmd", "doubletap"}, {"target", {{"id", "caret"}}}});
    ASSERT_EQ(clicked["ok"], true) << clicked.dump();
    std::optional<Frame> selection;
    for (int attempt = 0; attempt < 50 && !selection; ++attempt) {
        app.idle();
        selection = frameOf(app, "selection");
        if (!selection)
            app.send({{"cmd", "wait"}, {"seconds", 0.1}});
    }
    ASSERT_TRUE(selection) << "the double click selected nothing";
    keys(app, "Ctrl+X");
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(save(app, path, before), "alpha  charlie\n");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test

namespace orvanta::test {
namespace {

// At 420 wide, Ctrl with plus makes the page larger (its text as large as the
// rest of the screen's after a few steps), Ctrl with zero brings back the
// width that fits; typing still goes where the caret shows.
TEST(PageDrawingTest, CtrlPlusAndZeroZoomTheDocument)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Zoom.txt");
    std::ofstream(path) << "alpha bravo charlie\n";
    auto before = readFile(path);
    AutomatedProgram app(program, home.path(), { "--size", "420x760" });
    ASSERT_TRUE(app.openDocument("Zoom.txt"));
    ASSERT_TRUE(app.idle());
    auto fitting = frameOf(app, "page0");
    ASSERT_TRUE(fitting);
    keys(app, "Ctrl+Plus", 3);
    ASSERT_TRUE(app.idle());
    auto zoomed = frameOf(app, "page0");
    ASSERT_TRUE(zoomed);
    EXPECT_NEAR((*zoomed)[2], (*fitting)[2] * 1.25 * 1.25 * 1.25, 2);
    auto caret = frameOf(app, "caret");
    auto pages = frameOf(app, "documentPages");
    ASSERT_TRUE(caret && pages);
    EXPECT_TRUE(inside(*caret, *pages)) << "the caret stays in view";
    EXPECT_GT((*caret)[3], 12) << "a line of text is as tall as the screen's own";
    keys(app, "Ctrl+0");
    ASSERT_TRUE(app.idle());
    auto reset = frameOf(app, "page0");
    ASSERT_TRUE(reset);
    EXPECT_NEAR((*reset)[2], (*fitting)[2], 1);
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Z"}})["ok"], true);
    EXPECT_EQ(save(app, path, before), "Zalpha bravo charlie\n");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test

namespace orvanta::test {
namespace {

// A sheet saved by the program keeps its cell cursor: the next opening
// starts where the user left off, not at A1.
TEST(PageDrawingTest, ASavedSheetKeepsItsCellCursor)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Budget.xlsx");
    ASSERT_TRUE(OfficeFixtures::writeSheetWithCursor(path, 2, 4));
    auto before = readFile(path);
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Budget.xlsx"));
    ASSERT_TRUE(waitForCell(app, [](const Frame& cell) { return cell[2] > 5; }));
    // From C5: one right, two down, a value, and Return to the cell below.
    keys(app, "Right");
    keys(app, "Down", 2);
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "7"}})["ok"], true);
    keys(app, "Return");
    ASSERT_TRUE(app.idle());
    save(app, path, before);
    auto sheet = readZipEntry(path, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->find("activeCell=\"D8\""), std::string::npos) << sheet->substr(0, 800);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
