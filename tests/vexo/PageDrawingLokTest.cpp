#include "vexo/FakeFileState.h"

#include "vexo/BackendDocument.h"
#include "vexo/PageTiling.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "support/OfficeFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

// What the document screen asks of the office to draw: tiles of any part of
// a page of any size, the regions it redrew, the cell cursor where the cells
// are drawn, and the office's own double and triple click.

namespace vexo::test {
namespace {

class PageDrawingLokTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new orvanta::test::TemporaryFolder;
        TULKSettings settings;
        settings.setTemporaryPath(folder->file("VEXOLib"));
        std::filesystem::create_directories(settings.temporaryPath());
        VEXOLib::setBackendFactory(VEXOLib::libreOfficeKitFactory());
        lib = std::make_shared<VEXOLib>(settings);
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void TearDown() override
    {
        waitFor([] { return platform::MainQueue::main().isIdle(); });
    }

    static bool waitFor(const std::function<bool()>& done) { return platform::MainQueue::main().runUntil(done, 60); }
    static std::string file(const std::string& name) { return folder->file(name); }

    struct Opened {
        std::shared_ptr<VEXODocSession> session;
        bool loaded = false;
        std::optional<int> error;
        BackendDocument& document() { return session->doc()->backendDocument(); }
    };

    static std::unique_ptr<Opened> open(const std::string& name)
    {
        auto opened = std::make_unique<Opened>();
        auto state = std::make_shared<FakeFileState>(file(name), VEXODoc::docTypeFromFileExtension(name));
        opened->session = VEXODocSession::sessionForFileState(state, lib, nullptr);
        auto* raw = opened.get();
        opened->session->setProgressBlock([raw](std::int64_t, bool loaded) { raw->loaded = loaded; });
        opened->session->setErrorBlock([raw](int code) { raw->error = code; });
        waitFor([raw] { return raw->loaded || raw->error; });
        return opened;
    }

    static std::shared_ptr<platform::Image> render(BackendDocument& document, std::int64_t page, PageRect region,
        int width, int height)
    {
        std::optional<std::shared_ptr<platform::Image>> image;
        document.renderRegion(page, region, width, height, [&](std::shared_ptr<platform::Image> drawn) { image = drawn; });
        waitFor([&] { return image.has_value(); });
        return image.value_or(nullptr);
    }

    static std::optional<std::string> copy(BackendDocument& document)
    {
        std::optional<std::optional<std::string>> text;
        document.copyText([&](std::optional<std::string> copied) { text = copied; });
        waitFor([&] { return text.has_value(); });
        return text.value_or(std::nullopt);
    }

    static inline orvanta::test::TemporaryFolder* folder = nullptr;
    static inline std::shared_ptr<VEXOLib> lib;
};

int inkIn(const platform::Image& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) >> 24) < 128)
                ++dark;
        }
    }
    return dark;
}

// A sheet of 100,000 rows opens whole, and any tile of it draws, the last
// rows as well as the first; an image past what one image may hold is
// refused rather than drawn.
TEST_F(PageDrawingLokTest, ATallSheetDrawsInTilesAnywhereAndNoImageIsUnbounded)
{
    {
        std::ofstream csv(file("Tall.csv"));
        for (int row = 1; row <= 100000; ++row)
            csv << row << ",Row " << row << "\n";
    }
    auto opened = open("Tall.csv");
    ASSERT_TRUE(opened->loaded) << opened->error.value_or(0);
    auto& document = opened->document();
    EXPECT_TRUE(document.isSpreadsheet());
    auto size = *document.pageSize(0);
    EXPECT_GE(size.height, 100000 * 12.75 - 1) << "every row can be shown";
    document.setDrawingScale(96.0 / 72, 256);
    double tile = 256 / (96.0 / 72);
    for (double top : { 0.0, 50000 * 12.75, size.height - tile }) {
        SCOPED_TRACE(top);
        auto image = render(document, 0, { 0, top, tile, tile }, 256, 256);
        ASSERT_TRUE(image);
        EXPECT_GT(inkIn(*image), 100) << "numbers drawn";
    }
    EXPECT_FALSE(render(document, 0, { 0, 0, size.width, size.height }, 400, 40000));
    EXPECT_FALSE(render(document, 0, { 0, 0, size.width, size.height }, 20000, 20000));
}

// The cell cursor sits where its cell is drawn at the screen's scale: the
// frame's top and left edges fall on the grid lines of the tile the screen
// draws there, thirty rows and seven columns down the sheet, where a frame
// placed at the office's own zoom drifts off by several pixels; so at once
// when a sheet opens with its cursor there, and after the keys took it there.
TEST_F(PageDrawingLokTest, TheCellCursorSitsOnItsDrawnCell)
{
    {
        std::ofstream csv(file("Grid.csv"));
        for (int row = 1; row <= 40; ++row)
            csv << row << ",2,3,4,5,6,7,8,9,10\n";
    }
    ASSERT_TRUE(orvanta::test::OfficeFixtures::writeSheetWithCursor(file("Far.xlsx"), 7, 30));
    struct Case {
        const char* file;
        bool keys;
        double scale;  // device pixels a point
    };
    // A sheet at its own size on a plain screen, and zoomed on a dense one.
    for (auto& c : { Case { "Grid.csv", true, 96.0 / 72 }, Case { "Grid.csv", true, 2.3 }, Case { "Far.xlsx", false, 2.3 } }) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.scale));
        double scale = c.scale;
        auto opened = open(c.file);
        ASSERT_TRUE(opened->loaded);
        auto& document = opened->document();
        EditMarks marks;
        opened->session->setEditMarksHandler([&](const EditMarks& reported) { marks = reported; });
        document.setDrawingScale(scale, PageTiling::TilePixels);
        if (c.keys) {
            for (int i = 0; i < 7; ++i)
                document.pressKey(EditKey::Right, false);
            for (int i = 0; i < 30; ++i)
                document.pressKey(EditKey::Down, false);
        }
        ASSERT_TRUE(waitFor([&] { return marks.cellCursor && marks.cellCursor->rect.y > 29 * 12 && marks.cellCursor->rect.x > 6 * 50; }));
        // The office's word on the cell at the new scale may follow its first.
        waitFor([] { return platform::MainQueue::main().isIdle(); });
        auto cell = marks.cellCursor->rect;
        // The tile the screen draws the cell's top left corner in, as it draws it.
        auto size = *document.pageSize(0);
        PageTiling tiling({ size.width * 2, size.height * 2 }, 1, scale);
        auto tiles = tiling.tilesMeeting({ cell.x + 1, cell.y + 1, 0.5, 0.5 });
        ASSERT_EQ(tiles.size(), 1u);
        auto& tile = tiles[0];
        auto image = render(document, 0, tile.region, tile.pixelWidth, tile.pixelHeight);
        ASSERT_TRUE(image);
        // Grid lines: rows (or columns) of pixels mostly grey.
        auto lines = [&](bool rows) {
            std::vector<int> found;
            int along = rows ? image->height() : image->width(), across = rows ? image->width() : image->height();
            for (int at = 0; at < along; ++at) {
                int grey = 0;
                for (int i = 0; i < across; ++i) {
                    auto pixel = rows ? image->pixel(i, at) : image->pixel(at, i);
                    if ((pixel >> 24) < 235)
                        ++grey;
                }
                if (grey > across * 6 / 10)
                    found.push_back(at);
            }
            return found;
        };
        auto distance = [](const std::vector<int>& found, double at) {
            double best = 1e9;
            for (int line : found)
                best = std::min(best, std::abs(line - at));
            return best;
        };
        EXPECT_LE(distance(lines(true), (cell.y - tile.region.y) * scale), 1.5) << "top edge on the row's line";
        EXPECT_LE(distance(lines(false), (cell.x - tile.region.x) * scale), 1.5) << "left edge on the column's line";
    }
}

// The office's region of a redrawing is passed on, in the page's points, so
// that only what changed is drawn again.
TEST_F(PageDrawingLokTest, RedrawnRegionsAreReportedOnTheirPage)
{
    {
        std::ofstream text(file("Region.txt"));
        for (int line = 0; line < 120; ++line)
            text << "Line " << line << " of a plain text document\n";
    }
    auto opened = open("Region.txt");
    ASSERT_TRUE(opened->loaded);
    std::vector<std::optional<PageMark>> regions;
    opened->session->setRedrawHandler([&](std::optional<PageMark> region) { regions.push_back(region); });
    auto& document = opened->document();
    document.tap(1, 80, 100);
    document.typeText("zebra");
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(regions.begin(), regions.end(), [](auto& region) { return region && region->page == 1; });
    }));
    for (auto& region : regions) {
        if (!region || region->page != 1)
            continue;
        EXPECT_LT(region->rect.y, 100 + 20);
        EXPECT_GT(region->rect.y + region->rect.height, 100 - 20);
    }
}

// A double click selects the word under it, a triple click its sentence or
// paragraph, as the office does for its own clicks.
TEST_F(PageDrawingLokTest, DoubleClickSelectsAWordAndTripleClickMore)
{
    {
        std::ofstream text(file("Words.txt"));
        text << "Alpha bravo charlie delta echo foxtrot golf hotel india juliet\n";
    }
    auto opened = open("Words.txt");
    ASSERT_TRUE(opened->loaded);
    auto& document = opened->document();
    EditMarks marks;
    opened->session->setEditMarksHandler([&](const EditMarks& reported) { marks = reported; });
    // The line's start: the caret at the start of the text.
    document.pressKey(EditKey::DocumentEnd, false);
    document.pressKey(EditKey::DocumentStart, false);
    ASSERT_TRUE(waitFor([&] { return marks.caret && marks.caret->rect.x < 100; }));
    auto line = marks.caret->rect;
    // A text file shows in a fixed-width font of about six points a
    // character: "Alpha " before, "bravo" after.
    PagePoint inBravo { 0, line.x + 9 * 6, line.y + line.height / 2 };
    document.tap(0, inBravo.x, inBravo.y);
    document.multiClick(inBravo, 2);
    ASSERT_TRUE(waitFor([&] { return !marks.selection.empty(); }));
    EXPECT_EQ(copy(document).value_or("").substr(0, 5), "bravo");
    document.multiClick(inBravo, 3);
    auto words = copy(document).value_or("");
    EXPECT_NE(words.find("Alpha bravo charlie"), std::string::npos) << words;
}

}  // namespace
}  // namespace vexo::test
