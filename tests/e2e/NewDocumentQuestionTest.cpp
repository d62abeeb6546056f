#include "e2e/AutomatedProgram.h"
#include "e2e/ZipEntry.h"

#include "platform/base/Bundle.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvanta::test {
namespace {

std::vector<std::string> shownLabels(AutomatedProgram& app)
{
    std::vector<std::string> labels;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"], [&](const nlohmann::json& node) {
        if (node.contains("label") && node["label"].is_string())
            labels.push_back(node["label"].get<std::string>());
    });
    return labels;
}

bool has(const std::vector<std::string>& labels, const std::string& label)
{
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// A new document from a template, typed in: Done says it has no file of its
// own and offers Save As beside Discard and Cancel. A cancelled Save As leaves
// the screen open; a Save As that saves writes the document, with the typing,
// to a new file in Documents and then closes the screen, as Done was asked.
TEST(NewDocumentQuestionTest, DoneOffersSaveAsAndSaveAsWritesTheNewDocumentAndCloses)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    std::string resources = home.file("resources");
    std::filesystem::copy(platform::Bundle::mainBundle().resourcePath(), resources,
        std::filesystem::copy_options::recursive);
    setenv("ORVANTA_RESOURCES", resources.c_str(), 1);
    AutomatedProgram app(program, home.path());
    unsetenv("ORVANTA_RESOURCES");

    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "createButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "templatesButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Letter.docx"}}));
    ASSERT_NE(app.treeHolding("\"page0\"").find("\"page0\""), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Zebra "}})["ok"], true);
    ASSERT_TRUE(app.idle());

    auto screenShows = [&app] {
        bool shows = false;
        AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"],
            [&](const nlohmann::json& node) { shows = shows || node.value("id", "") == "documentScreen"; });
        return shows;
    };
    // Cancel in the save dialog: nothing is saved and the typing stays on screen.
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Save As"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "cancelButton"}}));
    ASSERT_TRUE(app.idle());
    EXPECT_TRUE(screenShows()) << "a cancelled Save As leaves the document open";

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_TRUE(app.idle());
    auto labels = shownLabels(app);
    EXPECT_TRUE(has(labels,
        "The document has no file of its own yet. Save it as a new file to keep its changes.\n\n"
        "Document: document-letter.docx"));
    EXPECT_FALSE(has(labels,
        "The document has changes that have not been saved to its file yet.\n\nDocument: document-letter.docx"));
    EXPECT_TRUE(has(labels, "Save As"));
    EXPECT_TRUE(has(labels, "Discard"));
    EXPECT_TRUE(has(labels, "Cancel"));
    ASSERT_TRUE(app.tap({{"label", "Save As"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "textField"}}));
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Mine"}})["ok"], true);
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
    ASSERT_TRUE(app.idle());

    std::string saved;
    for (const auto& entry : std::filesystem::directory_iterator(home.file("Documents"))) {
        if (entry.path().extension() == ".docx")
            saved = entry.path().string();
    }
    ASSERT_FALSE(saved.empty()) << "Save As wrote no document into Documents";
    EXPECT_NE(std::filesystem::path(saved).filename().string().find("Mine"), std::string::npos) << saved;
    EXPECT_NE(readZipEntry(saved, "word/document.xml").value_or("").find("Zebra"), std::string::npos)
        << "the new file holds the typing";

    EXPECT_FALSE(screenShows()) << "the saved document closed without a second Done";
    labels = shownLabels(app);
    EXPECT_FALSE(has(labels, "Save changes?")) << "everything is saved";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
