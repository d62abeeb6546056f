#include "vexo/FakeFileState.h"

#include "vexo/BackendDocument.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "support/OfficeFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexo::test {
namespace {

// Where two long byte strings first differ, with a few bytes of each there;
// empty when they are the same.
std::string whereDifferent(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return {};
    auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
    auto near = [&](const std::string& bytes) { return ::testing::PrintToString(bytes.substr(at > 20 ? at - 20 : 0, 60)); };
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + ", first difference at "
        + std::to_string(at) + ": " + near(actual) + " instead of " + near(expected);
}

// One office for the whole program, and documents made with it once.
class LokBackendLokTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new orvanta::test::TemporaryFolder;
        TULKSettings settings;
        settings.setTemporaryPath(folder->file("VEXOLib"));
        std::filesystem::create_directories(settings.temporaryPath());
        VEXOLib::setBackendFactory(VEXOLib::libreOfficeKitFactory());
        lib = std::make_shared<VEXOLib>(settings);

        std::ofstream text(file("Lines.txt"));
        for (int line = 0; line < 150; ++line)
            text << "Line " << line << " of a plain text document\n";
        text.close();
        std::ofstream(file("Table.csv")) << "Name,Amount\nApples,3\nPears,5\n";
        std::ofstream(file("Slides.fodp")) << slides;
        std::ofstream(file("Damaged.docx")) << "PK\x03\x04 this is not a document";

        convert("Lines.txt", "Lines.docx");
        convert("Table.csv", "Table.xlsx");
        convert("Slides.fodp", "Slides.pptx");
        convert("Lines.docx", "Lines.pdf");
        settle();
    }

    // Documents closed at the end of a test are closed on the engine thread
    // a moment later. The queue is reset between tests and so forgets that
    // work; it must end first, or its end would be counted against the next
    // test's work, which would then seem settled too early.
    void TearDown() override { settle(); }

    static void settle()
    {
        waitFor([] { return platform::MainQueue::main().isIdle(); });
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static std::string file(const std::string& name) { return folder->file(name); }

    static bool waitFor(const std::function<bool()>& done)
    {
        return platform::MainQueue::main().runUntil(done, 60);
    }

    struct Opened {
        std::shared_ptr<FakeFileState> state;
        std::shared_ptr<VEXODocSession> session;
        std::int64_t pages = 0;
        bool loaded = false;
        std::optional<int> error;
    };

    static std::unique_ptr<Opened> open(const std::string& name)
    {
        auto opened = std::make_unique<Opened>();
        opened->state = std::make_shared<FakeFileState>(file(name), VEXODoc::docTypeFromFileExtension(name));
        opened->session = VEXODocSession::sessionForFileState(opened->state, lib, nullptr);
        auto* raw = opened.get();
        opened->session->setProgressBlock([raw](std::int64_t pages, bool loaded) {
            raw->pages = pages;
            raw->loaded = loaded;
        });
        opened->session->setErrorBlock([raw](int code) { raw->error = code; });
        waitFor([raw] { return raw->loaded || raw->error; });
        return opened;
    }

    static std::pair<int, int> wait(const std::function<void(ResultCompletion)>& call)
    {
        std::optional<std::pair<int, int>> result;
        call([&](int code, int error) { result = std::make_pair(code, error); });
        waitFor([&] { return result.has_value(); });
        return result.value_or(std::make_pair(-1, -1));
    }

    static void convert(const std::string& from, const std::string& to)
    {
        auto opened = open(from);
        ASSERT_TRUE(opened->loaded) << from;
        auto result = wait([&](ResultCompletion done) { opened->session->saveTo(file(to), done); });
        ASSERT_EQ(result.first, SaveResultSaved) << to;
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static inline orvanta::test::TemporaryFolder* folder = nullptr;
    static inline std::shared_ptr<VEXOLib> lib;
    static constexpr const char* slides = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation>
  <draw:page draw:name="One"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="4cm">
   <draw:text-box><text:p>First slide</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="Two"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="4cm">
   <draw:text-box><text:p>Second slide</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body></office:document>
)";
};

bool hasInk(const platform::Image& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            auto pixel = image.pixel(x, y);
            if ((pixel >> 24) < 160 && (pixel & 0xFF) > 0)
                ++dark;
        }
    }
    return dark > 20;
}

TEST_F(LokBackendLokTest, OpensCountsAndRendersEachFormat)
{
    struct Case {
        std::string name;
        std::int64_t minPages;
        bool portrait;
    };
    for (const auto& c : { Case { "Lines.txt", 3, true }, Case { "Lines.docx", 3, true }, Case { "Lines.pdf", 3, true },
             Case { "Table.csv", 1, false }, Case { "Table.xlsx", 1, false }, Case { "Slides.pptx", 2, false } }) {
        SCOPED_TRACE(c.name);
        auto opened = open(c.name);
        ASSERT_TRUE(opened->loaded) << "error " << opened->error.value_or(0);
        EXPECT_GE(opened->pages, c.minPages);
        EXPECT_EQ(opened->state->calls, std::vector<std::string> { "firstPage" });
        auto page = opened->session->doc()->getPage(0, nullptr);
        EXPECT_GT(page.size.width, 50);
        EXPECT_GT(page.size.height, 50);
        if (c.portrait) {
            EXPECT_NEAR(page.size.width, 600, 20);  // Letter or A4
        }
        std::shared_ptr<platform::Image> thumbnail;
        bool done = false;
        opened->session->createThumbnail([&](std::shared_ptr<platform::Image> image) {
            thumbnail = image;
            done = true;
        });
        waitFor([&] { return done; });
        ASSERT_TRUE(thumbnail);
        EXPECT_TRUE(hasInk(*thumbnail)) << "blank page 0";
    }
    EXPECT_EQ(open("Slides.pptx")->pages, 2);
}

TEST_F(LokBackendLokTest, TypedWordSurvivesSaveAndReopen)
{
    std::filesystem::copy_file(file("Lines.docx"), file("Typed.docx"));
    auto opened = open("Typed.docx");
    ASSERT_TRUE(opened->loaded);
    auto doc = opened->session->doc();
    EXPECT_FALSE(doc->hasBeenModified());
    doc->backendDocument().typeText("Zebra ");
    EXPECT_TRUE(doc->hasBeenModified());
    bool saved = false;
    opened->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    // Typed while the save runs: the save does not take it.
    doc->backendDocument().typeText("Quagga ");
    waitFor([&] { return saved; });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(doc->hasBeenModified()) << "typing after the save was asked for is still unsaved";
    saved = false;
    opened->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    waitFor([&] { return saved; });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(doc->hasBeenModified());
    opened->session->close();
    EXPECT_EQ(opened->state->calls, (std::vector<std::string> { "firstPage", "saved", "saved", "closed" }));

    auto reopened = open("Typed.docx");
    ASSERT_TRUE(reopened->loaded);
    auto result = wait([&](ResultCompletion done) { reopened->session->saveTo(file("Typed.txt"), done); });
    ASSERT_EQ(result.first, SaveResultSaved);
    EXPECT_NE(read(file("Typed.txt")).find("Zebra Quagga Line 0"), std::string::npos);
}

// The office draws typing in its own time. The program only counts as
// settled (what a look at the screen or a quit waits for) once the office
// has reported the typed text drawn, so that the page shows it by then.
TEST_F(LokBackendLokTest, TypingIsReportedDrawnBeforeTheProgramSettles)
{
    for (std::string name : { "Lines.docx", "Table.xlsx" }) {
        SCOPED_TRACE(name);
        auto copy = "Drawn-" + name;
        std::filesystem::copy_file(file(name), file(copy));
        auto opened = open(copy);
        ASSERT_TRUE(opened->loaded);
        int redraws = 0;
        opened->session->setRedrawHandler([&](auto) { ++redraws; });
        // Settled is looked at as often as the program's own checks do.
        auto settle = [] {
            auto& queue = platform::MainQueue::main();
            for (int poll = 0; poll < 30000; ++poll) {
                queue.runUntilIdle();
                if (queue.isIdle())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return false;
        };
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(settle());
            redraws = 0;
            opened->session->doc()->backendDocument().typeText("z");
            ASSERT_TRUE(settle());
            EXPECT_GT(redraws, 0) << "settled before the typing was drawn, round " << round;
        }
        opened->session->close();
    }
}

// Characters beyond the first 65,536 (a kangaroo) and others outside ASCII
// reach each kind of document as themselves, and a save asked for right after
// the typing, without a pause, writes every one of them.
TEST_F(LokBackendLokTest, EveryCharacterTypedReachesEachKindAsItself)
{
    const std::string typed = "\xF0\x9F\xA6\x98\xE5\xAD\x97\xC3\xA9";
    struct Case {
        std::string source;
        std::string written;
        // Where to tap first, in page points: into a slide's text box.
        std::optional<PagePoint> tap;
    };
    const std::vector<Case> cases {
        { "Lines.docx", "Typed-docx.txt", std::nullopt },
        { "Table.xlsx", "Typed-xlsx.fods", std::nullopt },
        { "Slides.pptx", "Typed-pptx.fodp", PagePoint { 0, 3 * 28.35, 3 * 28.35 } },
        { "Lines.txt", "Typed-txt.txt", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto copy = "Typed-" + c.source;
        std::filesystem::copy_file(file(c.source), file(copy));
        auto opened = open(copy);
        ASSERT_TRUE(opened->loaded);
        auto& document = opened->session->doc()->backendDocument();
        if (c.tap)
            document.tap(c.tap->page, c.tap->x, c.tap->y);
        document.typeText(typed + (c.source == "Table.xlsx" ? "\n" : ""));
        auto result = wait([&](ResultCompletion done) { opened->session->saveTo(file(c.written), done); });
        ASSERT_EQ(result.first, SaveResultSaved);
        // The office may split what was typed into runs of its own.
        auto written = std::regex_replace(read(file(c.written)), std::regex("<[^>]*>"), "");
        EXPECT_NE(written.find(typed), std::string::npos);
        opened->session->close();
    }
}

// A key that changes nothing (Left at the very start) holds nothing up: the
// keys and typing after it arrive in order, and the engine settles.
TEST_F(LokBackendLokTest, AKeyThatChangesNothingHoldsNothingUp)
{
    std::filesystem::copy_file(file("Lines.docx"), file("NoOp.docx"));
    auto opened = open("NoOp.docx");
    ASSERT_TRUE(opened->loaded);
    auto& document = opened->session->doc()->backendDocument();
    document.pressKey(EditKey::DocumentStart, false);
    for (int i = 0; i < 20; ++i)
        document.pressKey(EditKey::Left, false);
    document.typeText("Q");
    document.pressKey(EditKey::Right, false);
    document.typeText("R");
    auto result = wait([&](ResultCompletion done) { opened->session->saveTo(file("NoOp.txt"), done); });
    ASSERT_EQ(result.first, SaveResultSaved);
    EXPECT_NE(read(file("NoOp.txt")).find("QLRine 0 of"), std::string::npos) << read(file("NoOp.txt")).substr(0, 40);
    opened->session->close();
}

TEST_F(LokBackendLokTest, CopiesSelectedTextAndPastesIt)
{
    std::filesystem::copy_file(file("Table.csv"), file("Paste.csv"));
    std::ofstream(file("Short.txt")) << "alpha beta\n";
    auto opened = open("Short.txt");
    ASSERT_TRUE(opened->loaded);
    auto& document = opened->session->doc()->backendDocument();
    document.selectAll();
    std::optional<std::string> copied;
    bool done = false;
    document.copyText([&](std::optional<std::string> text) {
        copied = text;
        done = true;
    });
    waitFor([&] { return done; });
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->find("alpha beta"), std::string::npos);

    document.pasteText("gamma");
    document.selectAll();
    done = false;
    document.copyText([&](std::optional<std::string> text) {
        copied = text;
        done = true;
    });
    waitFor([&] { return done; });
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->find("gamma"), std::string::npos);
}

TEST_F(LokBackendLokTest, ExportsPdf)
{
    auto opened = open("Table.xlsx");
    ASSERT_TRUE(opened->loaded);
    auto result = wait([&](ResultCompletion done) { opened->session->doc()->exportPDFTo(file("Table.pdf"), 0, done); });
    EXPECT_EQ(result, std::make_pair(0, 0));
    EXPECT_EQ(read(file("Table.pdf")).substr(0, 5), "%PDF-");
}

// The office's cursor and selection reports arrive as marks in the page's
// points; keys move and select as in any editor.
TEST_F(LokBackendLokTest, KeysMoveTheCaretAndSelectWithMarksOnThePage)
{
    std::filesystem::copy_file(file("Lines.docx"), file("Keys.docx"));
    auto opened = open("Keys.docx");
    ASSERT_TRUE(opened->loaded);
    EditMarks marks;
    opened->session->setEditMarksHandler([&](const EditMarks& reported) { marks = reported; });
    auto& document = opened->session->doc()->backendDocument();
    // A line near the top of the first page, then the end of that line.
    document.tap(0, 80, 92);
    document.pressKey(EditKey::LineEnd, false);
    ASSERT_TRUE(waitFor([&] { return marks.caret && marks.caret->rect.x > 150; }));
    auto end = *marks.caret;
    EXPECT_EQ(end.page, 0);
    EXPECT_GT(end.rect.y, 72);
    EXPECT_LT(end.rect.y, 130);
    EXPECT_GT(end.rect.height, 8);

    for (int i = 0; i < 8; ++i)
        document.pressKey(EditKey::Left, true);
    ASSERT_TRUE(waitFor([&] { return marks.selection.size() == 1 && marks.caret && marks.caret->rect.x < end.rect.x; }));
    EXPECT_NEAR(marks.selection[0].rect.x + marks.selection[0].rect.width, end.rect.x, 2);
    EXPECT_NEAR(marks.selection[0].rect.y, end.rect.y, 2);
    std::optional<std::string> copied;
    document.copyText([&](std::optional<std::string> text) { copied = text.value_or("?"); });
    ASSERT_TRUE(waitFor([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, "document");

    document.pressKey(EditKey::Delete, false);
    document.pressKey(EditKey::Down, false);
    document.pressKey(EditKey::LineStart, false);
    document.typeText("Moved ");
    ASSERT_TRUE(waitFor([&] { return marks.selection.empty() && marks.caret && marks.caret->rect.y > end.rect.y + 5; }));
    auto result = wait([&](ResultCompletion done) { opened->session->saveTo(file("Keys.txt"), done); });
    ASSERT_EQ(result.first, SaveResultSaved);
    auto text = read(file("Keys.txt"));
    EXPECT_NE(text.find(" of a plain text \nMoved Line "), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(text.find("document\nMoved"), std::string::npos);
}

// A sheet shows the cells with content and a margin, not the sheet's whole
// empty area; the cell cursor is reported on it.
TEST_F(LokBackendLokTest, SheetPageIsItsUsedAreaAndShowsTheCellCursor)
{
    std::ofstream csv(file("Rows.csv"));
    for (int row = 0; row < 30; ++row)
        csv << "Item " << row << "," << row * 3 << "\n";
    csv.close();
    auto opened = open("Rows.csv");
    ASSERT_TRUE(opened->loaded);
    auto size = opened->session->doc()->getPage(0, nullptr).size;
    // Thirty rows of about 12.75 points and a margin; the default columns
    // stand 64 points wide.
    EXPECT_GT(size.height, 30 * 12.5);
    EXPECT_LT(size.height, 30 * 12.75 + 60);
    EXPECT_LT(size.width, 400);
    EditMarks marks;
    opened->session->setEditMarksHandler([&](const EditMarks& reported) { marks = reported; });
    auto& document = opened->session->doc()->backendDocument();
    document.tap(0, 10, 5);
    document.pressKey(EditKey::Down, false);
    document.pressKey(EditKey::Right, false);
    ASSERT_TRUE(waitFor([&] { return marks.cellCursor && marks.cellCursor->rect.x > 0 && marks.cellCursor->rect.y > 0; }));
    EXPECT_NEAR(marks.cellCursor->rect.x, 64, 1);
    EXPECT_NEAR(marks.cellCursor->rect.y, 12.75, 1);
}

// Saving a comma-separated or plain text file changes the edited cell or
// text and keeps every other byte: encoding, byte order mark, line ends,
// delimiter, and number-like text that is not a number. Each file saved
// opens again.
TEST_F(LokBackendLokTest, CsvAndTextFilesKeepTheirFormAndUneditedBytes)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<EditKey> moves;
        std::string typed;
        std::string expected;
    };
    const std::string utf8Rows = "Name,Code,Big,Hex\r\n"
                                 "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1,00123,12345678901234567890,0x1A\r\n"
                                 "\xE5\x8C\x97\xE4\xBA\xAC \xE2\x82\xAC,+4930123456,1.50,1e3\r\n"
                                 "\"\xF0\x9F\x98\x80, \"\"quoted\"\"\",7,-3.25,\"two\r\nlines\"\r\n";
    const std::vector<Case> cases {
        { "Utf8.csv", "\xEF\xBB\xBF" + utf8Rows, { EditKey::Down, EditKey::Right, EditKey::Right }, "42\n",
            "\xEF\xBB\xBF" + utf8Rows.substr(0, utf8Rows.find("12345678901234567890")) + "42"
                + utf8Rows.substr(utf8Rows.find("12345678901234567890") + 20) },
        { "Latin.csv", "Caf\xE9;Menge\nCr\xE8me br\xFBl\xE9\x65;0012\nNa\xEFve;3\n", { EditKey::Down, EditKey::Down, EditKey::Right },
            "\xE2\x82\xAC" "5\n", "Caf\xE9;Menge\nCr\xE8me br\xFBl\xE9\x65;0012\nNa\xEFve;\x80" "5\n" },
        { "Crlf.txt", "alpha beta\r\ngamma\r\nlast line", {}, "Zebra ", "Zebra alpha beta\r\ngamma\r\nlast line" },
        { "Wide.csv", std::string("\xFF\xFE" "a\0,\0" "1\0\r\0\n\0" "b\0,\0" "2\0\r\0\n\0", 22), { EditKey::Down, EditKey::Right },
            "3\n", std::string("\xFF\xFE" "a\0,\0" "1\0\r\0\n\0" "b\0,\0" "3\0\r\0\n\0", 22) },
        { "Latin.txt", "caf\xE9\ncr\xE8me\n", { EditKey::Down, EditKey::LineEnd }, "!", "caf\xE9\ncr\xE8me!\n" },
        // What the office would mangle in lines nobody touched: a NUL, a
        // form feed, a line longer than it keeps in one paragraph.
        { "Traits.txt", std::string("a\0b\n\fpage\n", 10) + std::string(30000, 'x') + "\r\nlast\n",
            { EditKey::DocumentEnd }, "!", std::string("a\0b\n\fpage\n", 10) + std::string(30000, 'x') + "\r\nlast!\n" },
        // UTF-8 beyond Latin-1, whatever the locale the office runs in.
        { "Greek.txt", "\xCE\xB1\xCE\xB2\n\xE5\x8C\x97\n", { EditKey::Down, EditKey::LineEnd }, "\xE2\x82\xAC",
            "\xCE\xB1\xCE\xB2\n\xE5\x8C\x97\xE2\x82\xAC\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file(c.name), std::ios::binary) << c.bytes;
        auto opened = open(c.name);
        ASSERT_TRUE(opened->loaded);
        auto& document = opened->session->doc()->backendDocument();
        for (auto key : c.moves)
            document.pressKey(key, false);
        document.typeText(c.typed);
        bool saved = false;
        opened->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
        EXPECT_EQ(whereDifferent(read(file(c.name)), c.expected), "");
        opened->session->close();
        auto reopened = open(c.name);
        EXPECT_TRUE(reopened->loaded);
        EXPECT_FALSE(reopened->error);
    }
}

// Measuring a sheet's cells with content leaves the cell cursor where the
// file keeps it.
TEST_F(LokBackendLokTest, OpeningASheetKeepsItsCellCursor)
{
    ASSERT_TRUE(orvanta::test::OfficeFixtures::writeSheetWithCursor(file("Cursor.xlsx"), 2, 4));
    auto opened = open("Cursor.xlsx");
    ASSERT_TRUE(opened->loaded);
    EditMarks marks;
    opened->session->setEditMarksHandler([&](const EditMarks& reported) { marks = reported; });
    marks = opened->session->doc()->backendDocument().editMarks();
    ASSERT_TRUE(waitFor([&] { return marks.cellCursor.has_value(); }));
    // C5: two cells' widths from the left, four cells' heights from the top.
    auto cell = marks.cellCursor->rect;
    EXPECT_NEAR(cell.x, 2 * cell.width, 2);
    EXPECT_NEAR(cell.y, 4 * cell.height, 2);
    // The page still takes in the three rows and columns with content.
    auto size = opened->session->doc()->getPage(0, nullptr).size;
    EXPECT_GE(size.width, 3 * cell.width);
    EXPECT_GE(size.height, 5 * cell.height);
    EXPECT_LT(size.height, 40 * cell.height);
}

// While a cell is edited the office hides its cell cursor; the frame stays on
// the cell with the text cursor in it, and Escape cancels the edit: the
// document is unchanged again and the cell keeps its value when the sheet is
// saved. A cell edit cancelled after another cell took a value leaves the
// document changed.
TEST_F(LokBackendLokTest, EscapeCancelsACellEditThatKeepsItsFrame)
{
    std::ofstream(file("Escape.csv")) << "1,2\n3,4\n";
    auto opened = open("Escape.csv");
    ASSERT_TRUE(opened->loaded);
    EditMarks marks;
    opened->session->setEditMarksHandler([&](const EditMarks& reported) { marks = reported; });
    auto& document = opened->session->doc()->backendDocument();
    marks = document.editMarks();
    document.tap(0, 10, 5);
    ASSERT_TRUE(waitFor([&] { return marks.cellCursor.has_value(); }));
    auto cell = marks.cellCursor->rect;
    document.typeText("55");
    ASSERT_TRUE(waitFor([&] { return marks.caret.has_value(); }));
    ASSERT_TRUE(marks.cellCursor.has_value()) << "the cell being edited lost its frame";
    EXPECT_EQ(marks.cellCursor->rect, cell);
    EXPECT_TRUE(opened->session->doc()->hasBeenModified());
    document.pressKey(EditKey::Escape, false);
    ASSERT_TRUE(waitFor([&] { return !marks.caret.has_value() && marks.cellCursor.has_value(); }));
    EXPECT_FALSE(opened->session->doc()->hasBeenModified()) << "a cancelled cell edit counts as a change";
    document.pressKey(EditKey::Return, false);
    auto result = wait([&](ResultCompletion done) { opened->session->saveTo(file("Escaped.csv"), done); });
    ASSERT_EQ(result.first, SaveResultSaved);
    EXPECT_EQ(read(file("Escaped.csv")), "1,2\n3,4\n");

    document.typeText("6\n7");
    document.pressKey(EditKey::Escape, false);
    ASSERT_TRUE(waitFor([&] { return !marks.caret.has_value(); }));
    EXPECT_TRUE(opened->session->doc()->hasBeenModified()) << "the cell that took 6 is a change";
}

// Keys typed one at a time after a tap inside a slide's text box, with the
// slides around it drawn again between the keys as a window that shows
// several slides does: every key reaches the box, and the other slides look
// as they did.
TEST_F(LokBackendLokTest, KeysTypedIntoASlidesBoxWhileOtherSlidesDrawAllArrive)
{
    std::string four = slides;
    four.insert(four.find("  <draw:page draw:name=\"Two\">"), "  <draw:page draw:name=\"Empty\"/>\n");
    four.insert(four.find(" </office:presentation>"), "  <draw:page draw:name=\"Last\"/>\n");
    std::ofstream(file("Keys.fodp")) << four;
    auto opened = open("Keys.fodp");
    ASSERT_TRUE(opened->loaded);
    ASSERT_EQ(opened->pages, 4);
    auto& document = opened->session->doc()->backendDocument();
    auto size = *document.pageSize(2);
    int drawn = 0;
    std::map<std::int64_t, std::vector<std::uint32_t>> last;
    auto draw = [&](std::int64_t page) {
        document.renderRegion(page, { 0, 0, size.width, size.height }, 300, 170,
            [&, page](std::shared_ptr<platform::Image> image) {
                ++drawn;
                last[page].clear();
                for (int y = 0; image && y < image->height(); ++y)
                    for (int x = 0; x < image->width(); ++x)
                        last[page].push_back(image->pixel(x, y));
            });
    };
    for (std::int64_t page = 0; page < 4; ++page)
        draw(page);
    ASSERT_TRUE(waitFor([&] { return drawn == 4; }));
    auto before = last;
    // Inside the box of the third slide, right of its text.
    document.tap(2, 17 * 28.35, 4 * 28.35);
    for (const char* key : { "X", "Y", " ", "Z" }) {
        // A drag in the box being edited places the cursor as a tap does.
        if (*key == 'Z')
            document.drag({ 2, 17 * 28.35, 4 * 28.35 }, { 2, 18 * 28.35, 4 * 28.35 });
        for (std::int64_t page : { 1, 3, 0, 2 })
            draw(page);
        document.typeText(key);
    }
    for (std::int64_t page : { 1, 3, 0, 2 })
        draw(page);
    ASSERT_TRUE(waitFor([&] { return drawn == 24; }));
    // Neither changed by the box being edited, nor blank.
    for (std::int64_t page : { 0, 1, 3 })
        EXPECT_EQ(last[page], before[page]) << "slide " << page << " changed";
    EXPECT_NE(last[2], before[2]);
    auto result = wait([&](ResultCompletion done) { opened->session->saveTo(file("Keys.odp"), done); });
    ASSERT_EQ(result.first, SaveResultSaved);
    auto reopened = open("Keys.odp");
    ASSERT_TRUE(reopened->loaded);
    result = wait([&](ResultCompletion done) { reopened->session->saveTo(file("KeysSaved.fodp"), done); });
    ASSERT_EQ(result.first, SaveResultSaved);
    EXPECT_NE(read(file("KeysSaved.fodp")).find("Second slideXY Z"), std::string::npos);
}

TEST_F(LokBackendLokTest, DamagedProtectedAndMissingFilesGiveErrorCodes)
{
    ASSERT_TRUE(orvanta::test::OfficeFixtures::writeTruncated(file("Truncated.docx")));
    ASSERT_TRUE(orvanta::test::OfficeFixtures::writePasswordProtected(file("Protected.odt")));
    for (auto [name, code] : { std::pair { "Damaged.docx", ErrorCannotOpen }, std::pair { "Truncated.docx", ErrorCannotOpen },
             std::pair { "Protected.odt", ErrorPasswordProtected }, std::pair { "Missing.docx", ErrorFileNotFound } }) {
        auto opened = open(name);
        EXPECT_EQ(opened->error, code) << name;
        EXPECT_FALSE(opened->loaded) << name;
    }
    auto damaged = open("Damaged.docx");
    auto result = wait([&](ResultCompletion done) { damaged->session->saveTo(file("X.docx"), done); });
    EXPECT_EQ(result, std::make_pair(int(SaveResultRefused), int(ErrorNotLoaded)));
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// In a plain text file what is typed is what is saved: no curly quotes,
// dashes, fractions, corrected words or capitals. A document opened after it
// has them again.
TEST_F(LokBackendLokTest, TypingAidsAreOffInTextFiles)
{
    bool saved = false;
    std::ofstream(file("Aids.txt"), std::ios::binary) << "first\n";
    auto text = open("Aids.txt");
    ASSERT_TRUE(text->loaded);
    auto& lines = text->session->doc()->backendDocument();
    lines.pressKey(EditKey::DocumentEnd, false);
    lines.typeText("\nsay \"hi\" it's a--b 1/2 teh\ni am here. and then ");
    saved = false;
    text->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    EXPECT_EQ(read(file("Aids.txt")), "first\nsay \"hi\" it's a--b 1/2 teh\ni am here. and then \n");
    text->session->close();

    auto document = open("Lines.docx");
    ASSERT_TRUE(document->loaded);
    auto& words = document->session->doc()->backendDocument();
    words.pressKey(EditKey::DocumentStart, false);
    words.typeText("say \"hi\" ");
    saved = false;
    document->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    auto copy = wait([&](ResultCompletion done) { document->session->saveTo(file("Aided.txt"), done); });
    ASSERT_EQ(copy.first, SaveResultSaved);
    EXPECT_NE(read(file("Aided.txt")).find("\xE2\x80\x9Chi\xE2\x80\x9D"), std::string::npos) << "curly quotes again";
    document->session->closeDiscardingChanges();
}

// AutoInput completes a cell from the column's other cells. Not in a
// comma-separated file, where what is typed is saved; in a workbook opened
// after one it does again, and not in a comma-separated file opened after
// that (the office's switch only toggles).
TEST_F(LokBackendLokTest, AutoInputIsOffInCsvFilesOnly)
{
    const std::string names = "Name\nAnna\nBob\n";
    std::ofstream(file("Names.csv"), std::ios::binary) << names;
    std::ofstream(file("Again.csv"), std::ios::binary) << names;
    convert("Names.csv", "Names.xlsx");
    struct Case {
        std::string name;
        std::string saved;
    };
    for (auto& c : { Case { "Names.csv", "An" }, Case { "Names.xlsx", "Anna" }, Case { "Again.csv", "An" } }) {
        SCOPED_TRACE(c.name);
        auto opened = open(c.name);
        ASSERT_TRUE(opened->loaded);
        auto& document = opened->session->doc()->backendDocument();
        for (int row = 0; row < 3; ++row)
            document.pressKey(EditKey::Down, false);
        document.typeText("An\n");
        auto copy = wait([&](ResultCompletion done) { opened->session->saveTo(file(c.name + ".typed.csv"), done); });
        ASSERT_EQ(copy.first, SaveResultSaved);
        EXPECT_EQ(read(file(c.name + ".typed.csv")), names + c.saved + "\n");
        opened->session->closeDiscardingChanges();
    }
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// Amounts are numbers to formulas, whatever way they are written, and stay
// written so; codes with leading zeros stay text.
TEST_F(LokBackendLokTest, CsvAmountsAreNumbersWrittenAsRead)
{
    const std::string rows = "Item,Amount,Code\nA,1.50,007\nB,0.50,0012\nC,1e3,00\nD,42,1\nE,1.75,2\n";
    std::ofstream(file("Amounts.csv"), std::ios::binary) << rows;
    auto opened = open("Amounts.csv");
    ASSERT_TRUE(opened->loaded);
    auto& document = opened->session->doc()->backendDocument();
    for (int row = 0; row < 6; ++row)
        document.pressKey(EditKey::Down, false);
    document.pressKey(EditKey::Right, false);
    document.typeText("=SUM(B2:B6)\t=SUM(C2:C6)\n");
    bool saved = false;
    opened->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    EXPECT_EQ(read(file("Amounts.csv")), rows + ",1045.75,3\n");
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// The content types an OOXML package declares; empty when it has none.
std::string contentTypes(const std::string& path)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    std::string types;
    zip_stat_t stat;
    if (zip_stat(archive, "[Content_Types].xml", 0, &stat) == 0) {
        if (zip_file_t* entry = zip_fopen(archive, "[Content_Types].xml", 0)) {
            types.resize(stat.size);
            if (zip_fread(entry, types.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                types.clear();
            zip_fclose(entry);
        }
    }
    zip_discard(archive);
    return types;
}

// A template saved, and saved again after an edit, is still a template; a
// .doc that holds RTF is saved as RTF.
TEST_F(LokBackendLokTest, TemplatesAndRtfKeepTheirKindOnSave)
{
    struct Case {
        std::string source;
        std::string saved;
        std::string type;
    };
    for (auto& c : { Case { "Lines.docx", "Letter.dotx", "wordprocessingml.template.main+xml" },
             Case { "Table.xlsx", "Budget.xltx", "spreadsheetml.template.main+xml" },
             Case { "Slides.pptx", "Deck.potx", "presentationml.template.main+xml" } }) {
        SCOPED_TRACE(c.saved);
        convert(c.source, c.saved);
        EXPECT_NE(contentTypes(file(c.saved)).find(c.type), std::string::npos);
        auto opened = open(c.saved);
        ASSERT_TRUE(opened->loaded);
        opened->session->doc()->backendDocument().typeText("1\n");
        bool saved = false;
        opened->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
        EXPECT_NE(contentTypes(file(c.saved)).find(c.type), std::string::npos) << "saved again";
        opened->session->closeDiscardingChanges();
    }

    std::ofstream(file("Rich.doc"), std::ios::binary) << "{\\rtf1\\ansi Hello}";
    auto rich = open("Rich.doc");
    ASSERT_TRUE(rich->loaded);
    rich->session->doc()->backendDocument().typeText("Well ");
    bool saved = false;
    rich->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    auto bytes = read(file("Rich.doc"));
    EXPECT_EQ(bytes.substr(0, 5), "{\\rtf");
    EXPECT_NE(bytes.find("Well"), std::string::npos);
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// A block of CSV cells copied and pasted elsewhere arrives whole, its codes
// still text; cut, it leaves; pasted, it arrives; Undo takes the last paste
// back.
TEST_F(LokBackendLokTest, BlocksOfCsvCellsAreCopiedCutAndPasted)
{
    std::ofstream(file("Block.csv"), std::ios::binary) << "a,b,c\n1,007,x\n2,1.50,y\n,,\n";
    auto opened = open("Block.csv");
    ASSERT_TRUE(opened->loaded);
    auto& document = opened->session->doc()->backendDocument();
    auto copy = [&] {
        std::optional<std::string> copied;
        bool done = false;
        document.copyText([&](std::optional<std::string> text) {
            copied = text;
            done = true;
        });
        waitFor([&] { return done; });
        return copied;
    };
    // A2:B3 copied to A4 (the empty last row and past it). The cell cursor
    // stays where the selection began.
    document.pressKey(EditKey::Down, false);
    document.pressKey(EditKey::Down, true);
    document.pressKey(EditKey::Right, true);
    auto copied = copy();
    ASSERT_TRUE(copied);
    document.pressKey(EditKey::Down, false);
    document.pressKey(EditKey::Down, false);
    document.pasteText(*copied);
    // A2:B2 cut (copied, then deleted, as the document screen cuts) to A6.
    document.pressKey(EditKey::Up, false);
    document.pressKey(EditKey::Up, false);
    document.pressKey(EditKey::Right, true);
    auto cut = copy();
    ASSERT_TRUE(cut);
    document.pressKey(EditKey::Delete, false);
    for (int row = 0; row < 4; ++row)
        document.pressKey(EditKey::Down, false);
    document.pasteText(*cut);
    // Undo takes back the last change: that paste.
    document.undo();
    bool saved = false;
    opened->session->saveInternalAndOnCompletion([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    // The office writes the pasted 1.50 as the number it is.
    EXPECT_EQ(read(file("Block.csv")), "a,b,c\n,,x\n2,1.50,y\n1,007,\n2,1.5\n");
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// Text a Windows-1251 file cannot hold is not saved into it behind the
// user's back: the save fails saying why, and once UTF-8 is allowed the file
// is written in UTF-8 with a byte order mark, every row as it reads.
TEST_F(LokBackendLokTest, TextTheEncodingCannotHoldIsSavedOnlyInUtf8WhenAllowed)
{
    // "Имя;Город" and "Анна;Москва" in Windows-1251.
    const std::string bytes = "\xC8\xEC\xFF;\xC3\xEE\xF0\xEE\xE4\r\n\xC0\xED\xED\xE0;\xCC\xEE\xF1\xEA\xE2\xE0\r\n";
    std::ofstream(file("Cyrillic.csv"), std::ios::binary) << bytes;
    auto opened = open("Cyrillic.csv");
    ASSERT_TRUE(opened->loaded);
    auto& document = opened->session->doc()->backendDocument();
    document.pressKey(EditKey::Down, false);
    document.pressKey(EditKey::Right, false);
    document.typeText("\xE5\x8C\x97\xE4\xBA\xAC\n");
    auto refused = wait([&](ResultCompletion done) { opened->session->saveTo(file("Cyrillic.csv"), done); });
    EXPECT_EQ(refused, std::make_pair(int(SaveResultFailed), int(ErrorEncodingCannotHold)));
    EXPECT_EQ(read(file("Cyrillic.csv")), bytes);
    document.allowUtf8();
    auto saved = wait([&](ResultCompletion done) { opened->session->saveTo(file("Cyrillic.csv"), done); });
    EXPECT_EQ(saved.first, SaveResultSaved);
    EXPECT_EQ(read(file("Cyrillic.csv")),
        "\xEF\xBB\xBF\xD0\x98\xD0\xBC\xD1\x8F;\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\r\n"
        "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0;\xE5\x8C\x97\xE4\xBA\xAC\r\n");
}

}  // namespace
}  // namespace vexo::test
