#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// A document of the program's own made to hold a body of more text than the
// office may be given: a small file that expands past the bound.
void makeTextBomb(const std::string& path)
{
    fs::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), path);
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:body><w:p><w:r><w:t>"
        + std::string(std::size_t(24) << 20, 'a') + "</w:t></w:r></w:p></w:body></w:document>";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t* source = zip_source_buffer(archive, body.data(), body.size(), 0);
    zip_int64_t index = zip_file_add(archive, "word/document.xml", source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    ASSERT_EQ(zip_close(archive), 0);
    ASSERT_LT(fs::file_size(path), std::uintmax_t(1) << 20) << "the bomb is small";
}

// A small document whose text expands past the bound is refused with a
// message before the office gets it, and the program carries on.
TEST(OpeningLimitsTest, ASmallZipBombIsRefusedWithAMessage)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto user = AutomatedProgram::unprivilegedUser();
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    makeTextBomb(home.file("Documents/Bomb.docx"));
    if (user) {
        ASSERT_EQ(chown(home.path().c_str(), *user, *user), 0);
        for (const auto& entry : fs::recursive_directory_iterator(home.path()))
            ASSERT_EQ(lchown(entry.path().c_str(), *user, *user), 0);
    }

    AutomatedProgram app(program, home.path(), {}, user);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Bomb.docx"}}));
    auto tree = app.treeHolding("too large to open");
    EXPECT_NE(tree.find("too large to open"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
