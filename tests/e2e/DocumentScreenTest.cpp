#include "e2e/AutomatedProgram.h"

#include "platform/base/Image.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// A handed-in .docx opens on the document screen with its pages drawn without
// anything else drawing first; a tap on a page and typing edit the document,
// so that Done asks about the changes.
TEST(DocumentScreenTest, HandedInDocumentShowsItsPagesAndTakesTyping)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    if (!AutomatedProgram::hasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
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

}  // namespace
}  // namespace orvanta::test
