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

namespace orvanta::test {
namespace {

// Dark pixels in the page's part of the screenshot: text that was drawn.
int darkPixels(const platform::Image& image, int top, int bottom)
{
    int dark = 0;
    for (int y = top; y < std::min(bottom, image.height()); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            auto pixel = image.pixel(x, y);
            if (((pixel >> 24) & 0xFF) < 128 && ((pixel >> 16) & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128)
                ++dark;
        }
    }
    return dark;
}

// Every view with the identifier in an automation tree, in tree order.
void collect(const nlohmann::json& node, const std::string& id, std::vector<nlohmann::json>& found)
{
    if (node.value("id", "") == id && !node.value("hidden", false))
        found.push_back(node);
    for (auto& child : node.value("children", nlohmann::json::array()))
        collect(child, id, found);
}

std::vector<nlohmann::json> viewsWithId(AutomatedProgram& app, const std::string& id)
{
    std::vector<nlohmann::json> found;
    collect(app.send({{"cmd", "tree"}}, 60)["tree"], id, found);
    return found;
}

// Polls the tree until the view's frame satisfies the test, or gives up.
std::optional<std::vector<double>> waitForFrame(AutomatedProgram& app, const std::string& id,
    const std::function<bool(const std::vector<double>&)>& test)
{
    std::optional<std::vector<double>> last;
    for (int attempt = 0; attempt < 40; ++attempt) {
        app.idle();
        auto views = viewsWithId(app, id);
        if (!views.empty()) {
            last = views.front()["frame"].get<std::vector<double>>();
            if (test(*last))
                return last;
        }
        app.send({{"cmd", "wait"}, {"seconds", 0.1}});
    }
    return std::nullopt;
}

void key(AutomatedProgram& app, const std::string& name, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        auto answer = app.send({{"cmd", "key"}, {"key", name}});
        ASSERT_EQ(answer["ok"], true) << name << ": " << answer.dump();
    }
}

// Typing, moving with the arrows, selecting with Shift, cutting and pasting
// edit a document as in any editor; the caret's frame in the tree moves with
// it, the selection shows, and Save writes the text to the file.
TEST(DocumentScreenTest, KeysMoveTheCaretSelectCutPasteAndSave)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto notes = home.file("Documents/Notes.txt");
    std::ofstream(notes) << "alpha beta\ngamma\n";
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Notes.txt"));

    // The caret shows at the start of the text once the screen is up.
    auto start = waitForFrame(app, "caret", [](auto& frame) { return frame[3] > 4; });
    ASSERT_TRUE(start);
    key(app, "End");
    auto end = waitForFrame(app, "caret", [&](auto& frame) { return frame[0] > (*start)[0] + 20; });
    ASSERT_TRUE(end) << "the caret did not move to the end of the line";
    EXPECT_NEAR((*end)[1], (*start)[1], 1);

    key(app, "Shift+Left", 4);
    auto selected = waitForFrame(app, "selection", [&](auto& frame) { return frame[2] > 5; });
    ASSERT_TRUE(selected) << "no selection shows";
    EXPECT_NEAR((*selected)[0] + (*selected)[2], (*end)[0], 2);
    key(app, "Ctrl+X");
    ASSERT_TRUE(waitForFrame(app, "caret", [&](auto& frame) { return frame[0] < (*end)[0] - 10; }));
    EXPECT_TRUE(viewsWithId(app, "selection").empty());

    key(app, "Down");
    key(app, "End");
    auto below = waitForFrame(app, "caret", [&](auto& frame) { return frame[1] > (*start)[1] + 5; });
    ASSERT_TRUE(below) << "the caret did not go down a line";
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", " "}})["ok"], true);
    key(app, "Ctrl+V");
    key(app, "Home");
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "<"}})["ok"], true);
    ASSERT_TRUE(app.idle());

    auto tapped = app.send({{"cmd", "tap"}, {"target", {{"id", "saveButton"}}}});
    ASSERT_EQ(tapped["ok"], true) << tapped.dump() << app.send({{"cmd", "tree"}}).dump();
    ASSERT_TRUE(app.idle());
    std::string saved;
    for (int attempt = 0; attempt < 50 && saved.find("gamma") == std::string::npos; ++attempt) {
        app.send({{"cmd", "wait"}, {"seconds", 0.1}});
        saved = readFile(notes);
    }
    // No byte order mark is added to a file that had none.
    EXPECT_EQ(saved, "alpha \n<gamma beta\n");

    // A drag from the middle of the page up to the first line's start selects.
    auto page = viewsWithId(app, "page0").front()["frame"].get<std::vector<double>>();
    double centreX = page[0] + page[2] / 2, centreY = page[1] + page[3] / 2;
    auto dragged = app.send({{"cmd", "drag"}, {"target", {{"id", "page0"}}}, {"dx", (*start)[0] + 1 - centreX},
        {"dy", (*start)[1] + (*start)[3] / 2 - centreY}});
    ASSERT_EQ(dragged["ok"], true) << dragged.dump();
    EXPECT_TRUE(waitForFrame(app, "selection", [&](auto& frame) { return frame[2] > 5; })) << "the drag selected nothing";
    EXPECT_EQ(app.stop(), 0);
}

// Escape in a cell being edited cancels the edit: the frame stays on the cell
// while it is edited, the document is unchanged again (Save is not offered),
// and Save keeps the cell's old value (the value typed next, in another
// cell, is saved).
TEST(DocumentScreenTest, EscapeCancelsACellEditAndSaveKeepsTheOldValue)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto prices = home.file("Documents/Prices.csv");
    std::ofstream(prices) << "10,20\n30,40\n";
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Prices.csv"));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    auto cell = waitForFrame(app, "cellCursor", [](auto& frame) { return frame[2] > 5; });
    ASSERT_TRUE(cell);
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "55"}})["ok"], true);
    ASSERT_TRUE(waitForFrame(app, "caret", [](auto& frame) { return frame[3] > 4; })) << "no text cursor in the cell";
    auto edited = viewsWithId(app, "cellCursor");
    ASSERT_EQ(edited.size(), 1u) << "the cell being edited has no frame";
    EXPECT_EQ(edited.front()["frame"].get<std::vector<double>>(), *cell);

    key(app, "Escape");
    ASSERT_TRUE(app.idle());
    auto save = viewsWithId(app, "saveButton");
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(save.front().value("enabled", true), false) << "Save offered for a cancelled cell edit";
    key(app, "Return");
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "77"}})["ok"], true);
    key(app, "Return");
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
    ASSERT_TRUE(app.idle());
    std::string saved;
    for (int attempt = 0; attempt < 50 && saved.find("77") == std::string::npos; ++attempt) {
        app.send({{"cmd", "wait"}, {"seconds", 0.1}});
        saved = readFile(prices);
    }
    EXPECT_NE(saved.find("77"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("55"), std::string::npos) << saved;
    EXPECT_EQ(saved.rfind("10,20", 0), 0u) << saved;
    EXPECT_EQ(app.stop(), 0);
}

// A spreadsheet opens with its cell cursor where the file keeps it: measuring
// the sheet's cells with content does not move it.
TEST(DocumentScreenTest, ASheetOpensWithTheCellCursorItWasSavedWith)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    ASSERT_TRUE(OfficeFixtures::writeSheetWithCursor(home.file("Documents/Budget.xlsx"), 2, 4));
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Budget.xlsx"));
    auto cell = waitForFrame(app, "cellCursor", [](auto& frame) { return frame[2] > 5; });
    ASSERT_TRUE(cell);
    auto page = viewsWithId(app, "page0").front()["frame"].get<std::vector<double>>();
    // C5: two cells' widths right of the page's edge, four cells' heights down.
    EXPECT_NEAR((*cell)[0] - page[0], 2 * (*cell)[2], 3);
    EXPECT_NEAR((*cell)[1] - page[1], 4 * (*cell)[3], 3);
    EXPECT_EQ(app.stop(), 0);
}

// The preview of a thirty-row sheet shows its cells with content at a size
// that can be read: thirty lines of text in the page, each line some ten
// pixels or more apart, not the sheet's whole empty area with the data in a
// corner.
TEST(DocumentScreenTest, SheetPreviewShowsItsDataReadably)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    {
        std::ofstream rows(home.file("Documents/Rows.csv"));
        for (int row = 0; row < 30; ++row)
            rows << "Item " << row << "," << row * 3 << "\n";
    }
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openPreview("Rows.csv"));
    auto page = viewsWithId(app, "previewPage0").front()["frame"].get<std::vector<double>>();
    auto shot = home.file("preview.png");
    ASSERT_EQ(app.send({{"cmd", "screenshot"}, {"path", shot}})["ok"], true);
    auto image = platform::Image::fromPngFile(shot);
    ASSERT_TRUE(image);
    // Lines of dark text down the page's left half, each a band of rows.
    std::vector<int> bandStarts;
    bool inBand = false;
    for (int y = int(page[1]); y < std::min(int(page[1] + page[3]), image->height()); ++y) {
        bool dark = false;
        for (int x = int(page[0]); x < int(page[0] + page[2] / 2) && !dark; ++x) {
            auto pixel = image->pixel(x, y);
            dark = ((pixel >> 24) & 0xFF) < 110 && ((pixel >> 16) & 0xFF) < 110 && ((pixel >> 8) & 0xFF) < 110;
        }
        if (dark && !inBand)
            bandStarts.push_back(y);
        inBand = dark;
    }
    ASSERT_GE(bandStarts.size(), 30u) << "page " << page[0] << "," << page[1] << " " << page[2] << "x" << page[3];
    double pitch = double(bandStarts[29] - bandStarts[0]) / 29;
    EXPECT_GE(pitch, 10) << "rows stand " << pitch << " pixels apart";
    EXPECT_EQ(app.stop(), 0);
}

// A document that cannot be opened gives the engine's alert with a reason the
// user can act on; its OK leaves no document screen behind.
TEST(DocumentScreenTest, DamagedAndProtectedDocumentsSayWhyAndLeaveNoEmptyScreen)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    auto damaged = home.file("Letter.docx");
    auto protectedFile = home.file("Minutes.odt");
    ASSERT_TRUE(OfficeFixtures::writeTruncated(damaged));
    ASSERT_TRUE(OfficeFixtures::writePasswordProtected(protectedFile));
    AutomatedProgram app(program, home.path());
    for (auto [path, reason] : { std::pair { damaged, "The document is damaged" },
             std::pair { protectedFile, "The document is protected by a password" } }) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(app.idle());
        ASSERT_EQ(app.send({{"cmd", "open"}, {"path", path}})["ok"], true);
        auto tree = app.treeHolding("Document error");
        EXPECT_NE(tree.find(reason), std::string::npos) << tree;
        // Once the alert has come in: a button of an alert still arriving
        // takes no tap.
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"label", "OK"}}));
        ASSERT_TRUE(app.idle());
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_EQ(tree.find("documentScreen"), std::string::npos) << tree;
        EXPECT_NE(tree.find("My Documents"), std::string::npos);
    }
    EXPECT_EQ(app.stop(), 0);
}

// A handed-in .docx opens on the document screen with its pages drawn without
// anything else drawing first; a tap on a page and typing edit the document,
// so that Done asks about the changes.
TEST(DocumentScreenTest, HandedInDocumentShowsItsPagesAndTakesTyping)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto document = AutomatedProgram::builtInDocument("document-letter.docx");
    ASSERT_TRUE(std::filesystem::exists(document)) << document;
    TemporaryFolder home;
    AutomatedProgram app(program, home.path());
    ASSERT_EQ(app.send({{"cmd", "idle"}, {"timeout", 30}}, 40)["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "open"}, {"path", document}})["ok"], true);
    // The page views exist once the document has loaded; their renders are
    // work in flight that idle waits for.
    std::string tree;
    for (int attempt = 0; attempt < 120 && tree.find("\"page0\"") == std::string::npos; ++attempt) {
        // Long answer timeouts: the office starts on the main thread, which
        // answers nothing meanwhile, and a missed answer would shift the rest.
        app.send({{"cmd", "wait"}, {"seconds", 0.5}}, 120);
        tree = app.send({{"cmd", "tree"}}, 120).dump();
    }
    ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
    ASSERT_EQ(app.send({{"cmd", "idle"}, {"timeout", 30}}, 40)["ok"], true);

    auto shot = home.file("document.png");
    ASSERT_EQ(app.send({{"cmd", "screenshot"}, {"path", shot}})["ok"], true);
    auto image = platform::Image::fromPngFile(shot);
    ASSERT_TRUE(image);
    // Below the toolbar the page of a letter shows plenty of text.
    EXPECT_GT(darkPixels(*image, 60, image->height()), 500);

    auto tapped = app.send({{"cmd", "tap"}, {"target", {{"id", "page0"}}}});
    ASSERT_EQ(tapped["ok"], true) << tapped.dump();
    auto typed = app.send({{"cmd", "type"}, {"text", "Zebra"}});
    ASSERT_EQ(typed["ok"], true) << typed.dump();
    ASSERT_EQ(app.send({{"cmd", "key"}, {"key", "Return"}})["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "idle"}, {"timeout", 30}}, 40)["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "tap"}, {"target", {{"id", "doneButton"}}}})["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "idle"}, {"timeout", 30}}, 40)["ok"], true);
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("Save changes?"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

// Saves with the toolbar's Save and waits until the file differs from what
// it held; what it holds then.
std::string saveAndRead(AutomatedProgram& app, const std::string& path, const std::string& before)
{
    EXPECT_EQ(app.send({{"cmd", "tap"}, {"target", {{"id", "saveButton"}}}})["ok"], true);
    std::string saved = before;
    for (int attempt = 0; attempt < 100 && saved == before; ++attempt) {
        app.idle();
        saved = readFile(path);
        if (saved == before)
            app.send({{"cmd", "wait"}, {"seconds", 0.1}});
    }
    return saved;
}

// One cell of a UTF-8 and of a Windows-1252 comma-separated file, a line of a
// CRLF text file, and a line added to a text file with mixed line ends, edited
// and saved: every other byte of the file stays as it was (encoding, byte
// order mark or none, each line's end, delimiter, number-like text), and the
// saved file opens again.
TEST(DocumentScreenTest, EditedCsvAndTextFilesKeepEveryOtherByte)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> keys;
        std::string typed;
        std::string expected;
    };
    const std::string head = "\xEF\xBB\xBFName,Code,Amount\r\n\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1,00123,";
    const std::string tail = "\r\n\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80,+4930123456,1.50\r\n"
                             "\"\xE2\x82\xAC, \"\"quoted\"\"\",0x1A,1e3\r\n";
    const std::vector<Case> cases {
        { "Utf8.csv", head + "12345678901234567890" + tail, { "Down", "Right", "Right" }, "42", head + "42" + tail },
        { "Latin.csv", "Caf\xE9;Menge\nCr\xE8me br\xFBl\xE9\x65;0012\nNa\xEFve;3\n", { "Down", "Down", "Right" }, "7",
            "Caf\xE9;Menge\nCr\xE8me br\xFBl\xE9\x65;0012\nNa\xEFve;7\n" },
        { "Notes.txt", "alpha beta\r\ngamma\r\n", { "Down", "End" }, " delta", "alpha beta\r\ngamma delta\r\n" },
        // Each line keeps its own end; the new line takes the one used most.
        { "Mixed.txt", "one\rtwo\nthree\r\nfour\r\nfive", { "Down", "End", "Return" }, "new",
            "one\rtwo\nnew\r\nthree\r\nfour\r\nfive" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder home;
        std::filesystem::create_directories(home.file("Documents"));
        auto path = home.file("Documents/" + c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.openDocument(c.name));
        for (auto& name : c.keys)
            key(app, name);
        ASSERT_EQ(app.send({{"cmd", "type"}, {"text", c.typed}})["ok"], true);
        if (c.name.ends_with(".csv"))
            key(app, "Return");
        EXPECT_EQ(saveAndRead(app, path, c.bytes), c.expected);
        // Closed, so that the next launch does not reopen it by itself.
        ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);

        AutomatedProgram again(program, home.path());
        EXPECT_TRUE(again.openDocument(c.name)) << "the saved file does not open";
        EXPECT_EQ(again.stop(), 0);
    }
}

// Typing after a tap on an empty slide goes nowhere: Save stays as it was.
// A tap inside a text box but away from its one line of text, then typing,
// puts the text into the box, draws it and saves it, also while other slides
// are drawn beside it.
TEST(DocumentScreenTest, TypingAfterATapInsideASlidesTextBoxReachesTheBox)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Box.odp");
    // The box covers the first slide's middle, where the tap lands, and has
    // no fill: the office by itself takes a tap there for a tap on nothing.
    // The second slide is empty.
    const std::string styles = R"(
  <style:style style:name="box" style:family="graphic"><style:graphic-properties draw:fill="none" draw:stroke="none"
   draw:textarea-vertical-align="top" draw:auto-grow-height="false"/></style:style>
)";
    const std::string pages = R"(
  <draw:page draw:name="One"><draw:frame draw:style-name="box" svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="14cm">
   <draw:text-box><text:p>First slide</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="Two"/>
)";
    ASSERT_TRUE(OfficeFixtures::writePresentation(path, styles, pages));
    auto original = readFile(path);
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Box.odp"));
    ASSERT_EQ(app.send({{"cmd", "tap"}, {"target", {{"id", "page1"}}}})["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Lost"}})["ok"], true);
    ASSERT_TRUE(app.idle());
    auto save = viewsWithId(app, "saveButton");
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(save.front().value("enabled", true), false) << "Save offered for typing that went nowhere";

    auto page = viewsWithId(app, "page0").front()["frame"].get<std::vector<double>>();
    auto shot = home.file("slide.png");
    ASSERT_EQ(app.send({{"cmd", "screenshot"}, {"path", shot}})["ok"], true);
    int before = darkPixels(*platform::Image::fromPngFile(shot), int(page[1]), int(page[1] + page[3]));
    ASSERT_EQ(app.send({{"cmd", "tap"}, {"target", {{"id", "page0"}}}})["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Zebra"}})["ok"], true);
    ASSERT_TRUE(app.idle());
    ASSERT_EQ(app.send({{"cmd", "screenshot"}, {"path", shot}})["ok"], true);
    EXPECT_GT(darkPixels(*platform::Image::fromPngFile(shot), int(page[1]), int(page[1] + page[3])), before + 20)
        << "the typing is not drawn";
    saveAndRead(app, path, original);
    auto saved = readZipEntry(path, "content.xml");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("First slideZebra"), std::string::npos);
    EXPECT_EQ(saved->find("Lost"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// In a narrow window that shows several slides, a tap inside the middle
// slide's text box, keys typed one at a time, then a drag in the box (which
// places the cursor, as a tap does) and a key: every key reaches the box, is
// drawn there only, and is saved.
TEST(DocumentScreenTest, KeysTypedOneAtATimeIntoASlidesBoxAmongOtherSlidesAllArrive)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Three.odp");
    const std::string styles = R"(
  <style:style style:name="box" style:family="graphic"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#eeeeee" draw:stroke="none" draw:textarea-vertical-align="top" draw:auto-grow-height="false"/>
  </style:style>
)";
    const std::string pages = R"(
  <draw:page draw:name="One"/>
  <draw:page draw:name="Two"><draw:frame draw:style-name="box" svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="14cm">
   <draw:text-box><text:p>Middle slide</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="Three"/>
)";
    ASSERT_TRUE(OfficeFixtures::writePresentation(path, styles, pages));
    auto original = readFile(path);
    AutomatedProgram app(program, home.path(), {"--size", "420x760"});
    ASSERT_TRUE(app.openDocument("Three.odp"));
    ASSERT_TRUE(app.shows("page2")) << "the window shows one slide only";
    auto frame = [&](const std::string& id) { return viewsWithId(app, id).front()["frame"].get<std::vector<double>>(); };
    auto shot = home.file("slides.png");
    auto ink = [&](const std::vector<double>& page) {
        EXPECT_EQ(app.send({{"cmd", "screenshot"}, {"path", shot}})["ok"], true);
        return darkPixels(*platform::Image::fromPngFile(shot), int(page[1]), int(page[1] + page[3]));
    };
    int emptyBefore = ink(frame("page2"));
    ASSERT_TRUE(app.tap({{"id", "page1"}}));
    for (const char* key : { "X", "Y", " " })
        ASSERT_EQ(app.send({{"cmd", "type"}, {"text", key}})["ok"], true);
    ASSERT_TRUE(app.idle());
    ASSERT_EQ(app.send({{"cmd", "drag"}, {"target", {{"id", "page1"}}}, {"dx", 30}, {"dy", 0}})["ok"], true);
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Z"}})["ok"], true);
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(ink(frame("page2")), emptyBefore) << "the box being edited is drawn on another slide";
    saveAndRead(app, path, original);
    auto saved = readZipEntry(path, "content.xml");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("Middle slideXY Z"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
