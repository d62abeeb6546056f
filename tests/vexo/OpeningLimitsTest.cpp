#include "vexo/OpeningLimits.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>
#include <memory>
#include <utility>
#include <vector>

using vexo::OpeningLimits;

namespace {

// A package with the parts given (name, content), each deflated.
std::string package(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // libzip reads the parts' bytes as it closes the archive.
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

}  // namespace

// A file is refused when it passes a bound: its size (text more strictly),
// the number of a package's parts, or what its parts and its markup actually
// inflate to, however small the package is. Within the bounds it is let be.
TEST(OpeningLimitsTest, RefusesWhatPassesABoundAndLetsTheRestBe)
{
    orvanta::test::TemporaryFolder folder;
    OpeningLimits::Bounds bounds;
    bounds.fileBytes = 64 << 10;
    bounds.textBytes = 4 << 10;
    bounds.expandedBytes = 1 << 20;
    bounds.markupBytes = 256 << 10;
    bounds.parts = 8;
    std::ofstream(folder.file("big.docx")) << std::string(65 << 10, 'x');
    std::ofstream(folder.file("long.csv")) << std::string(5 << 10, 'x');
    std::ofstream(folder.file("long.odt")) << std::string(5 << 10, 'x');

    struct Case {
        const char* what;
        std::string path;
        const char* refusal;
    } cases[] = {
        { "a plain package", package(folder.file("fine.docx"), { { "[Content_Types].xml", "<Types/>" },
              { "word/document.xml", std::string(200 << 10, 'a') }, { "word/media/a.png", std::string(600 << 10, 'p') } }),
            nullptr },
        { "markup that expands past its bound",
            package(folder.file("bomb.docx"), { { "word/document.xml", std::string(300 << 10, 'a') } }), "markup" },
        { "parts that expand past their bound",
            package(folder.file("media.pptx"), { { "a.bin", std::string(600 << 10, 0) }, { "b.bin", std::string(600 << 10, 0) } }),
            "parts expand" },
        { "too many parts", package(folder.file("many.xlsx"), { { "1", "" }, { "2", "" }, { "3", "" }, { "4", "" },
                                { "5", "" }, { "6", "" }, { "7", "" }, { "8", "" }, { "9", "" } }),
            "parts" },
        { "a large file", folder.file("big.docx"), "larger than" },
        { "long text", folder.file("long.csv"), "text larger" },
        { "the same size, not text", folder.file("long.odt"), nullptr },
        { "no file", folder.file("none.docx"), nullptr },
    };
    for (const auto& c : cases) {
        auto refusal = OpeningLimits::refusal(c.path, bounds);
        if (!c.refusal) {
            EXPECT_FALSE(refusal) << c.what << ": " << refusal.value_or("");
            continue;
        }
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_NE(refusal->find(c.refusal), std::string::npos) << c.what << ": " << *refusal;
    }
}
