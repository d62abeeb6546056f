#include "e2e/AutomatedProgram.h"
#include "e2e/BusyMachine.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "platform/base/Image.h"
#include "support/OfficeFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace orvanta::test {
namespace {

// What the user's edits are checked by: each kind of document, as a user
// taps into it and types, on a machine whose processors are all busy.
class BusyMachineEditingTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = AutomatedProgram::builtProgram("orvanta");
        if (auto missing = AutomatedProgram::missingForOfficeTest(program))
            GTEST_SKIP() << *missing;
    }

    std::string program;
};

// The text of a file, or of one entry of it when it is an office archive.
std::string textOf(const std::string& path, const std::string& entry)
{
    if (entry.empty())
        return readFile(path);
    return readZipEntry(path, entry).value_or("");
}

// The blank presentation with its title box moved over the slide's middle,
// where a tap lands, holding a line of text centred in it.
bool writePresentationWithCentredTitle(const std::string& path)
{
    auto blank = AutomatedProgram::builtInDocument("presentation-blank.pptx");
    OfficeFixtures::Members members;
    for (const auto& name : zipEntryNames(blank)) {
        auto content = readZipEntry(blank, name);
        if (!content)
            return false;
        if (name == "ppt/slides/slide1.xml") {
            *content = std::regex_replace(*content, std::regex(R"(<a:off x="720000" y="1512000"/>)"),
                R"(<a:off x="720000" y="2187000"/>)");
            *content = std::regex_replace(*content, std::regex(R"((<p:ph type="title"/>[\s\S]*?<a:p><a:pPr[^>]*>(<a:buNone/></a:pPr>)?))"),
                R"($1<a:r><a:rPr lang="en-US" sz="4000"/><a:t>Hello world</a:t></a:r>)");
        }
        members.emplace_back(name, *content);
    }
    std::ofstream(path, std::ios::binary) << OfficeFixtures::storedZip(members);
    return readZipEntry(path, "ppt/slides/slide1.xml").value_or("").find("Hello world") != std::string::npos;
}

struct Kind {
    std::string file;
    // Where its text is: an entry of the archive, or the file itself.
    std::string entry;
    // A line end commits a cell's typing in a sheet.
    std::string typed;
};

// Typing followed at once, without a moment's pause, by Save writes every
// character; followed at once by Done asks whether to save; followed at once
// by a quit keeps the typing for the next start. A character beyond the first
// 65,536 (a kangaroo) reaches each kind as itself.
TEST_F(BusyMachineEditingTest, EveryEditCountsAtOnceForEveryKind)
{
    const std::vector<Kind> kinds {
        { "Letter.docx", "word/document.xml", "Zebra\xF0\x9F\xA6\x98" },
        { "Sheet.xlsx", "xl/sharedStrings.xml", "Zebra\xF0\x9F\xA6\x98\n" },
        { "Slides.pptx", "ppt/slides/slide1.xml", "Zebra\xF0\x9F\xA6\x98" },
        { "Table.csv", "", "Zebra\xF0\x9F\xA6\x98\n" },
        { "Notes.txt", "", "Zebra\xF0\x9F\xA6\x98" },
    };
    const std::string word = "Zebra\xF0\x9F\xA6\x98";
    BusyMachine busy;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.file);
        auto prepare = [&](TemporaryFolder& home) {
            std::filesystem::create_directories(home.file("Documents"));
            auto path = home.file("Documents/" + kind.file);
            if (kind.file == "Letter.docx")
                std::filesystem::copy_file(AutomatedProgram::builtInDocument("document-blank.docx"), path);
            else if (kind.file == "Sheet.xlsx")
                std::filesystem::copy_file(AutomatedProgram::builtInDocument("spreadsheet-blank.xlsx"), path);
            else if (kind.file == "Slides.pptx")
                EXPECT_TRUE(writePresentationWithCentredTitle(path));
            else
                std::ofstream(path) << (kind.file == "Table.csv" ? "a,b\n1,2\n" : "alpha\n");
            return path;
        };
        {
            TemporaryFolder home;
            auto path = prepare(home);
            AutomatedProgram app(program, home.path());
            ASSERT_TRUE(app.openDocument(kind.file));
            ASSERT_TRUE(app.tap({ { "id", "page0" } }));
            ASSERT_TRUE(app.type(kind.typed));
            ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
            ASSERT_TRUE(app.idle());
            EXPECT_NE(textOf(path, kind.entry).find(word), std::string::npos) << "Save at once lost typing";

            ASSERT_TRUE(app.type(kind.typed));
            ASSERT_TRUE(app.tap({ { "id", "doneButton" } }));
            ASSERT_TRUE(app.idle());
            EXPECT_NE(app.send({ { "cmd", "tree" } }).dump().find("Save changes?"), std::string::npos)
                << "Done at once did not ask";
            EXPECT_EQ(app.stop(), 0);
        }
        {
            TemporaryFolder home;
            prepare(home);
            {
                AutomatedProgram app(program, home.path());
                ASSERT_TRUE(app.openDocument(kind.file));
                ASSERT_TRUE(app.tap({ { "id", "page0" } }));
                ASSERT_TRUE(app.type(kind.typed));
                EXPECT_EQ(app.quit(60), 0);
            }
            EXPECT_NE(textOf(workingCopy(home.path()), kind.entry).find(word), std::string::npos)
                << "a quit at once lost typing";
        }
    }
}

// One tap on a word of a slide's text box, then typing, puts exactly the
// typed letter there, each of ten times, and Save writes it: no key of the
// program's own (a tab, an Escape) reaches the box.
TEST_F(BusyMachineEditingTest, ATapOnASlidesWordThenTypingPutsExactlyTheTypingThere)
{
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Centred.odp");
    const std::string styles = R"(
  <style:style style:name="box" style:family="graphic"><style:graphic-properties draw:fill="none" draw:stroke="none"
   draw:textarea-vertical-align="middle" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="centred" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-size="40pt"/></style:style>
)";
    const std::string pages = R"(
  <draw:page draw:name="One"><draw:frame draw:style-name="box" svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="17cm">
   <draw:text-box><text:p text:style-name="centred">Hello world</text:p></draw:text-box></draw:frame></draw:page>
)";
    ASSERT_TRUE(OfficeFixtures::writePresentation(path, styles, pages));
    BusyMachine busy;
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Centred.odp"));
    const std::string letters = "QJKXZVYUBG";
    for (std::size_t cycle = 0; cycle < letters.size(); ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        ASSERT_TRUE(app.tap({ { "id", "page0" } }));
        ASSERT_TRUE(app.type(std::string(1, letters[cycle])));
        ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
        ASSERT_TRUE(app.idle());
        auto content = readZipEntry(path, "content.xml").value_or("");
        EXPECT_EQ(content.find("<text:tab"), std::string::npos) << "a tab reached the box";
        auto body = content.substr(std::min(content.find("<office:body"), content.size()));
        auto text = std::regex_replace(body, std::regex("<[^>]*>"), "");
        std::string typed;
        std::string rest;
        for (char c : text)
            (letters.find(c) != std::string::npos ? typed : rest) += c;
        EXPECT_EQ(rest, "Hello world");
        EXPECT_EQ(typed.size(), cycle + 1) << text;
    }
    EXPECT_EQ(app.stop(), 0);
}

// A tap inside a slide's text box but beside its text, where the office by
// itself sees nothing, then typing: each letter reaches the box, and nothing
// else does, each of five times.
TEST_F(BusyMachineEditingTest, ATapBesideASlidesTextThenTypingReachesTheBox)
{
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Box.odp");
    const std::string styles = R"(
  <style:style style:name="box" style:family="graphic"><style:graphic-properties draw:fill="none" draw:stroke="none"
   draw:textarea-vertical-align="top" draw:auto-grow-height="false"/></style:style>
)";
    const std::string pages = R"(
  <draw:page draw:name="One"><draw:frame draw:style-name="box" svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="14cm">
   <draw:text-box><text:p>First slide</text:p></draw:text-box></draw:frame></draw:page>
)";
    ASSERT_TRUE(OfficeFixtures::writePresentation(path, styles, pages));
    BusyMachine busy;
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Box.odp"));
    const std::string letters = "QJKXZ";
    for (std::size_t cycle = 0; cycle < letters.size(); ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        ASSERT_TRUE(app.tap({ { "id", "page0" } }));
        ASSERT_TRUE(app.type(std::string(1, letters[cycle])));
        ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
        ASSERT_TRUE(app.idle());
        auto content = readZipEntry(path, "content.xml").value_or("");
        EXPECT_EQ(content.find("<text:tab"), std::string::npos) << "a tab reached the box";
        auto body = content.substr(std::min(content.find("<office:body"), content.size()));
        auto text = std::regex_replace(body, std::regex("<[^>]*>"), "");
        EXPECT_EQ(text.find("First slide"), 0u) << text;
        EXPECT_EQ(text.substr(std::min(text.size(), std::string("First slide").size())), letters.substr(0, cycle + 1));
    }
    EXPECT_EQ(app.stop(), 0);
}

// A text document of about 30 MB, almost all of it a picture of noise that
// shows small at the top of the page, over a line of text.
bool writeLargeDocument(const std::string& path)
{
    constexpr int Width = 3200, Height = 2400;
    std::vector<std::uint8_t> pixels(std::size_t(Width) * Height * 4);
    std::uint32_t state = 12345;
    for (auto& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    auto png = platform::Image(Width, Height, std::move(pixels)).pngData();
    if (!png)
        return false;
    const std::string content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.2"><office:body><office:text>
<text:p><draw:frame text:anchor-type="as-char" svg:width="2cm" svg:height="1.5cm"><draw:image xlink:href="Pictures/noise.png"
 xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></text:p>
<text:p>Start</text:p></office:text></office:body></office:document-content>)";
    const std::string manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Pictures/noise.png" manifest:media-type="image/png"/>
</manifest:manifest>)";
    std::ofstream(path, std::ios::binary) << OfficeFixtures::storedZip({
        { "mimetype", "application/vnd.oasis.opendocument.text" },
        { "META-INF/manifest.xml", manifest },
        { "content.xml", content },
        { "Pictures/noise.png", std::string(png->begin(), png->end()) },
    });
    return std::filesystem::file_size(path) > 30u * 1000 * 1000;
}

// A quit while the first save of a large document is being written waits for
// it: the program ends by itself, and the typing is kept.
TEST_F(BusyMachineEditingTest, AQuitDuringTheFirstSaveOfALargeDocumentKeepsTheTyping)
{
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Large.odt");
    ASSERT_TRUE(writeLargeDocument(path));
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Large.odt"));
    ASSERT_TRUE(app.tap({ { "id", "page0" } }));
    ASSERT_TRUE(app.type("Zebra"));
    ASSERT_EQ(app.send({ { "cmd", "tap" }, { "target", { { "id", "saveButton" } } } })["ok"], true);
    EXPECT_EQ(app.quit(600), 0);
    auto saved = readZipEntry(path, "content.xml").value_or("");
    auto kept = readZipEntry(workingCopy(home.path()), "content.xml").value_or("");
    EXPECT_TRUE(saved.find("Zebra") != std::string::npos || kept.find("Zebra") != std::string::npos)
        << "the typing is in no file";
}

}  // namespace
}  // namespace orvanta::test
