#include "platform/base/Url.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>

using platform::Url;

TEST(UrlTest, FileUrlsFromPaths)
{
    Url url = Url::fileURLWithPath("/tmp//My Files/plan.final.docx/");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.path(), "/tmp/My Files/plan.final.docx");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/My%20Files/plan.final.docx");
    EXPECT_EQ(url.lastPathComponent(), "plan.final.docx");
    EXPECT_EQ(url.pathExtension(), "docx");
    EXPECT_EQ(url.deletingLastPathComponent().path(), "/tmp/My Files");
    EXPECT_EQ(url.deletingLastPathComponent().appendingPathComponent("b%c.xlsx").absoluteString(),
        "file:///tmp/My%20Files/b%25c.xlsx");

    auto relative = Url::fileURLWithPath("notes.txt");
    EXPECT_EQ(relative.path(), (std::filesystem::current_path() / "notes.txt").string());

    auto reparsed = Url::parse(url.absoluteString());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(*reparsed, url);
    EXPECT_EQ(reparsed->path(), url.path());
}

TEST(UrlTest, EqualityAndHashFollowThePath)
{
    Url a = Url::fileURLWithPath("/tmp/a.docx");
    Url same = Url::fileURLWithPath("/tmp//a.docx");
    Url other = Url::fileURLWithPath("/tmp/b.docx");
    EXPECT_EQ(a, same);
    EXPECT_EQ(std::hash<Url>()(a), std::hash<Url>()(same));
    EXPECT_FALSE(a == other);
    EXPECT_FALSE(a == *Url::parse("http://tmp/a.docx"));

    std::unordered_set<Url> set { a, same, other };
    EXPECT_EQ(set.size(), 2u);
}

TEST(UrlTest, ResolvingSymlinksFollowsLinksAndDotDot)
{
    orvanta::test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("real"));
    std::ofstream(folder.file("real/doc.txt")) << "x";
    std::filesystem::create_directory_symlink(folder.file("real"), folder.file("link"));
    std::string canonicalFolder = std::filesystem::canonical(folder.path()).string();

    auto resolved = Url::fileURLWithPath(folder.file("link/doc.txt")).resolvingSymlinksInPath();
    EXPECT_EQ(resolved.path(), canonicalFolder + "/real/doc.txt");
    // A missing tail is kept, tidied, after the resolved part.
    auto missing = Url::fileURLWithPath(folder.file("link/../link/new/x.txt")).resolvingSymlinksInPath();
    EXPECT_EQ(missing.path(), canonicalFolder + "/real/new/x.txt");
    auto web = *Url::parse("https://example.org/a/../b");
    EXPECT_EQ(web.resolvingSymlinksInPath(), web);
}

TEST(UrlTest, ParsesIncomingUrls)
{
    auto url = Url::parse("HTTP://User@127.0.0.1:8123/oauth/callback?code=a%2Fb+c&state=xyz&flag&empty=#frag");
    ASSERT_TRUE(url);
    EXPECT_FALSE(url->isFileURL());
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "127.0.0.1");
    EXPECT_EQ(url->port(), 8123);
    EXPECT_EQ(url->path(), "/oauth/callback");
    EXPECT_EQ(url->fragment(), "frag");
    using Items = std::vector<Url::QueryItem>;
    EXPECT_EQ(url->queryItems(), (Items { { "code", "a/b+c" }, { "state", "xyz" }, { "flag", "" }, { "empty", "" } }));
    EXPECT_EQ(url->queryValue("state"), "xyz");
    EXPECT_EQ(url->queryValue("missing"), std::nullopt);

    auto custom = Url::parse("orvanta:open?path=%2Ftmp%2Fa%20b.docx");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->scheme(), "orvanta");
    EXPECT_EQ(custom->host(), "");
    EXPECT_EQ(custom->path(), "open");
    EXPECT_EQ(custom->queryValue("path"), "/tmp/a b.docx");

    auto v6 = Url::parse("http://[::1]:9000/x");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host(), "[::1]");
    EXPECT_EQ(v6->port(), 9000);
}

TEST(UrlTest, RejectsMalformedText)
{
    for (const char* text : { "", "no scheme", "/tmp/a", ":x", "1http://a", "http://a b", "http://host:99999/",
             "http://host:12a/", "http://[::1/", "file:relative/path", "file:///bad%2", "file:///bad%zz" }) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
}
