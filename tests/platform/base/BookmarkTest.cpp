#include "platform/base/Bookmark.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using orvanta::test::TemporaryFolder;
using platform::Bookmark;
using platform::Url;

TEST(BookmarkTest, ResolvesToTheFileItsPathOrItsRenamedSelf)
{
    // A name need not be valid UTF-8.
    for (std::string name : { "a b.docx", "Bericht f\xfcr M\xe4rz.docx" }) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        std::string canonical = std::filesystem::canonical(folder.path()).string();
        std::filesystem::create_directory(folder.file("real"));
        std::ofstream(folder.file("real/" + name)) << "x";
        std::filesystem::create_directory_symlink(folder.file("real"), folder.file("link"));

        auto data = Bookmark::dataForURL(Url::fileURLWithPath(folder.file("link/" + name)));
        ASSERT_TRUE(data);
        auto resolved = Bookmark::resolve(*data);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->path(), canonical + "/real/" + name);

        std::filesystem::rename(folder.file("real/" + name), folder.file("real/renamed \xff.docx"));
        resolved = Bookmark::resolve(*data);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->path(), canonical + "/real/renamed \xff.docx");

        std::filesystem::remove(folder.file("real/renamed \xff.docx"));
        EXPECT_FALSE(Bookmark::resolve(*data));

        auto folderData = Bookmark::dataForURL(Url::fileURLWithPath(folder.file("real")));
        ASSERT_TRUE(folderData);
        EXPECT_EQ(Bookmark::resolve(*folderData), Url::fileURLWithPath(canonical + "/real"));
    }
}

TEST(BookmarkTest, NoBookmarkForMissingFilesOrOtherUrls)
{
    EXPECT_FALSE(Bookmark::dataForURL(Url::fileURLWithPath("/no/such/file.docx")));
    EXPECT_FALSE(Bookmark::dataForURL(*Url::parse("https://example.org/a.docx")));
    EXPECT_FALSE(Bookmark::dataForURL(Url()));
}

TEST(BookmarkTest, GarbageResolvesToNothing)
{
    TemporaryFolder folder;
    std::ofstream(folder.file("f")) << "x";
    auto good = *Bookmark::dataForURL(Url::fileURLWithPath(folder.file("f")));
    std::string text(good.begin(), good.end());

    const std::vector<std::string> inputs = {
        "",
        std::string("\x00\x01\x02", 3),
        "[]",
        "{}",
        text.substr(0, text.size() / 2),
        R"({"kind":"orvanta.bookmark","version":1,"path":42,"device":1,"inode":1})",
        R"({"kind":"orvanta.bookmark","version":1,"path":"relative","device":1,"inode":1})",
        R"({"kind":"orvanta.bookmark","version":2,"path":"/","device":1,"inode":1})",
        R"({"kind":"other","version":1,"path":"/","device":1,"inode":1})",
        R"({"kind":"orvanta.bookmark","version":1,"path":"/","device":-1,"inode":1e400})",
        R"({"kind":"orvanta.bookmark","version":1,"path":"/","device":"1","inode":1})",
    };
    for (const auto& input : inputs)
        EXPECT_FALSE(Bookmark::resolve(std::vector<std::uint8_t>(input.begin(), input.end()))) << input;
}
