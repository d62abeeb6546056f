#include "e2e/AutomatedProgram.h"
#include "e2e/ZipEntry.h"

#include "platform/base/Bundle.h"
#include "platform/base/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvanta::test {
namespace {

bool hasOffice()
{
    const char* path = std::getenv("ORVANTA_LOK_PATH");
    return std::filesystem::exists(path && *path ? path : "/usr/lib/libreoffice/program");
}

std::string letter()
{
    return platform::Path::appendingPathComponent(
        platform::Path::appendingPathComponent(platform::Bundle::mainBundle().resourcePath(), "documents"),
        "document-letter.docx");
}

// The view tree once it holds the text, or the last tree seen. Long answer
// timeouts: the office starts on the main thread, which answers nothing meanwhile.
std::string treeHolding(AutomatedProgram& app, const std::string& text)
{
    std::string tree;
    for (int attempt = 0; attempt < 120; ++attempt) {
        tree = app.send({{"cmd", "tree"}}, 120).dump();
        if (tree.find(text) != std::string::npos)
            break;
        app.send({{"cmd", "wait"}, {"seconds", 0.5}}, 120);
    }
    return tree;
}

bool idle(AutomatedProgram& app)
{
    return app.send({{"cmd", "idle"}, {"timeout", 30}}, 120)["ok"] == true;
}

bool tap(AutomatedProgram& app, const nlohmann::json& target)
{
    return app.send({{"cmd", "tap"}, {"target", target}}, 60)["ok"] == true;
}

bool type(AutomatedProgram& app, const std::string& text)
{
    return app.send({{"cmd", "type"}, {"text", text}})["ok"] == true;
}

std::string bodyOf(const std::string& document)
{
    return readZipEntry(document, "word/document.xml").value_or("");
}

// The one working copy the file database holds.
std::string workingCopy(const std::string& home)
{
    for (const auto& entry :
        std::filesystem::directory_iterator(home + "/Library/Application Support/fileDatabase/files"))
        return entry.path().string();
    return {};
}

// A document in Documents is edited and its folder moved away: Save says the
// changes could not reach the file and are kept, Done still asks, and quitting
// while it asks ends the program and keeps even the typing since the Save. With
// the folder back, the next launch reopens the document with all the typing,
// and Save copies it to the user's file.
TEST(EditSurvivesFailedCopyBackTest, AFailedSaveKeepsTheEditsThroughQuitAndRelaunch)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    if (!hasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    TemporaryFolder home;
    auto folder = home.file("Documents/Letters");
    auto away = home.file("Away");
    auto file = folder + "/Letter.docx";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(letter(), file);
    {
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"label", "Device Files"}}));
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"label", "Letters"}}));
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"label", "Letter.docx"}}));
        auto tree = treeHolding(app, "\"previewPage0\"");
        ASSERT_NE(tree.find("\"previewPage0\""), std::string::npos) << tree;
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"id", "previewPage0"}}));
        tree = treeHolding(app, "\"page0\"");
        ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"id", "page0"}}));
        ASSERT_TRUE(type(app, "Zebra"));
        ASSERT_TRUE(idle(app));

        std::filesystem::rename(folder, away);
        ASSERT_TRUE(tap(app, {{"id", "saveButton"}}));
        ASSERT_TRUE(idle(app));
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_NE(tree.find("File could not be saved"), std::string::npos) << tree;
        EXPECT_NE(tree.find("Storage/Letters/Letter.docx"), std::string::npos) << tree;
        EXPECT_NE(tree.find("Orvanta keeps them"), std::string::npos) << tree;
        ASSERT_TRUE(tap(app, {{"label", "Dismiss"}}));
        ASSERT_TRUE(idle(app));

        ASSERT_TRUE(tap(app, {{"id", "page0"}}));
        ASSERT_TRUE(type(app, "Quagga"));
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"id", "doneButton"}}));
        ASSERT_TRUE(idle(app));
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_NE(tree.find("Save changes?"), std::string::npos) << tree;
        EXPECT_EQ(app.quit(10), 0) << "the program ends by itself while the question shows";
    }
    EXPECT_EQ(bodyOf(away + "/Letter.docx"), bodyOf(letter())) << "the moved file never received anything";
    auto kept = bodyOf(workingCopy(home.path()));
    EXPECT_NE(kept.find("Zebra"), std::string::npos);
    EXPECT_NE(kept.find("Quagga"), std::string::npos) << "quitting saved the typing made since the Save";

    std::filesystem::rename(away, folder);
    AutomatedProgram app(program, home.path());
    auto tree = treeHolding(app, "\"page0\"");
    ASSERT_NE(tree.find("\"documentScreen\""), std::string::npos) << "the document is reopened at launch: " << tree;
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"id", "saveButton"}}));
    ASSERT_TRUE(idle(app));
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_EQ(tree.find("File could not be saved"), std::string::npos) << tree;
    auto saved = bodyOf(file);
    EXPECT_NE(saved.find("Zebra"), std::string::npos);
    EXPECT_NE(saved.find("Quagga"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
