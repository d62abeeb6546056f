#include "platform/base/Bookmark.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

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

namespace {

std::vector<std::uint8_t> edited(const std::vector<std::uint8_t>& data, const std::function<void(nlohmann::json&)>& edit)
{
    auto record = nlohmann::json::parse(data.begin(), data.end());
    edit(record);
    std::string text = record.dump();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

// A file deleted by another program frees its inode, and the next new file in
// the folder may take it at once: a bookmark follows a rename only to the same
// file (inode and birth time), never to that newcomer.
TEST(BookmarkTest, FollowsARenameOnlyToTheSameFile)
{
    TemporaryFolder folder;
    std::string canonical = std::filesystem::canonical(folder.path()).string();
    std::ofstream(folder.file("Report.docx")) << "the report";
    auto original = *Bookmark::dataForURL(Url::fileURLWithPath(folder.file("Report.docx")));
    struct stat before {};
    ASSERT_EQ(::stat(folder.file("Report.docx").c_str(), &before), 0);

    // Deleted, then a new file made beside it: on file systems that reuse
    // inodes at once (ext4) it takes the freed one.
    std::filesystem::remove(folder.file("Report.docx"));
    std::ofstream(folder.file("Holiday.docx")) << "someone else's file";
    struct stat after {};
    ASSERT_EQ(::stat(folder.file("Holiday.docx").c_str(), &after), 0);
    EXPECT_FALSE(Bookmark::resolve(original))
        << (after.st_ino == before.st_ino ? "the newcomer took the freed inode" : "a rename to another file");

    // The same cases made certain on any file system, from the newcomer's own
    // bookmark with its name changed to one that is gone.
    auto holiday = *Bookmark::dataForURL(Url::fileURLWithPath(folder.file("Holiday.docx")));
    std::string gone = canonical + "/Report.docx";
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        std::optional<std::string> expected;
        bool changesBirth = false;
    } cases[] = {
        { "the same file, renamed", [&](nlohmann::json& r) { r["path"] = gone; }, canonical + "/Holiday.docx" },
        { "the inode reused by a file born earlier",
            [&](nlohmann::json& r) {
                r["path"] = gone;
                r["birthSeconds"] = r["birthSeconds"].get<std::int64_t>() - 60;
            },
            std::nullopt, true },
        { "the inode reused within the same second",
            [&](nlohmann::json& r) {
                r["path"] = gone;
                r["birthNanoseconds"] = (r["birthNanoseconds"].get<std::uint32_t>() + 1) % 1000000000u;
            },
            std::nullopt, true },
        { "a bookmark kept before birth times were, whose path is gone",
            [&](nlohmann::json& r) {
                r["path"] = gone;
                r.erase("birthSeconds");
                r.erase("birthNanoseconds");
                r.erase("generation");
            },
            std::nullopt },
        { "a bookmark kept before birth times were, whose path is there",
            [&](nlohmann::json& r) {
                r.erase("birthSeconds");
                r.erase("birthNanoseconds");
                r.erase("generation");
            },
            canonical + "/Holiday.docx" },
        { "a birth time of the wrong type", [&](nlohmann::json& r) { r["birthSeconds"] = "yesterday"; }, std::nullopt },
    };
    bool keepsBirthTimes = nlohmann::json::parse(holiday.begin(), holiday.end()).contains("birthSeconds");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.changesBirth && !keepsBirthTimes)
            continue;  // a file system without birth times: the generation stands in
        auto resolved = Bookmark::resolve(edited(holiday, c.edit));
        EXPECT_EQ(resolved ? std::optional<std::string>(resolved->path()) : std::nullopt, c.expected);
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
