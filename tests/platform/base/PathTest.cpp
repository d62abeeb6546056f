#include "platform/base/Path.h"

#include <gtest/gtest.h>

using platform::Path;

namespace {

struct NameCase {
    const char* path;
    const char* last;
    const char* extension;
    const char* withoutExtension;
    const char* parent;
};

const NameCase nameCases[] = {
    { "/tmp/plan.final.docx", "plan.final.docx", "docx", "/tmp/plan.final", "/tmp" },
    { "Notes", "Notes", "", "Notes", "" },
    { "/tmp/scratch/", "scratch", "", "/tmp/scratch", "/tmp" },
    { "/tmp//scratch.tiff///", "scratch.tiff", "tiff", "/tmp/scratch", "/tmp" },
    { "scratch..tiff", "scratch..tiff", "tiff", "scratch.", "" },
    { "/tmp", "tmp", "", "/tmp", "/" },
    { "/", "/", "", "/", "/" },
    { "///", "/", "", "/", "/" },
    { "", "", "", "", "" },
    { ".bashrc", ".bashrc", "", ".bashrc", "" },
    { "/home/.bashrc.bak", ".bashrc.bak", "bak", "/home/.bashrc", "/home" },
    { "name.", "name.", "", "name", "" },
    { "/a.b/c", "c", "", "/a.b/c", "/a.b" },
    { "a/b/c", "c", "", "a/b/c", "a/b" },
};

}  // namespace

TEST(PathTest, NamesExtensionsAndParents)
{
    for (const auto& c : nameCases) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\"");
        EXPECT_EQ(Path::lastPathComponent(c.path), c.last);
        EXPECT_EQ(Path::pathExtension(c.path), c.extension);
        EXPECT_EQ(Path::deletingPathExtension(c.path), c.withoutExtension);
        EXPECT_EQ(Path::deletingLastPathComponent(c.path), c.parent);
    }
}

TEST(PathTest, AppendingComponentsAndExtensions)
{
    struct Case {
        const char* path;
        const char* component;
        const char* joined;
    };
    const Case components[] = {
        { "/tmp", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/tmp/", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/", "scratch.tiff", "/scratch.tiff" },
        { "", "scratch.tiff", "scratch.tiff" },
        { "Storage", "", "Storage" },
        { "/tmp", "/a//b/", "/tmp/a/b" },
        { "", "", "" },
    };
    for (const auto& c : components)
        EXPECT_EQ(Path::appendingPathComponent(c.path, c.component), c.joined) << c.path << " + " << c.component;

    const Case extensions[] = {
        { "/tmp/scratch.old", "tiff", "/tmp/scratch.old.tiff" },
        { "/tmp/scratch/", "tiff", "/tmp/scratch.tiff" },
        { "scratch", "tiff", "scratch.tiff" },
        { "scratch", "", "scratch" },
        { "", "tiff", "" },
        { "/", "tiff", "/" },
    };
    for (const auto& c : extensions)
        EXPECT_EQ(Path::appendingPathExtension(c.path, c.component), c.joined) << c.path << " + " << c.component;
}

TEST(PathTest, ComponentsSplitAndJoinBack)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* path;
        List components;
        const char* rejoined;
    };
    const Case cases[] = {
        { "/tmp/scratch.tiff", { "/", "tmp", "scratch.tiff" }, "/tmp/scratch.tiff" },
        { "tmp//scratch/", { "tmp", "scratch" }, "tmp/scratch" },
        { "/", { "/" }, "/" },
        { "", {}, "" },
        { "Inbox/a b.docx", { "Inbox", "a b.docx" }, "Inbox/a b.docx" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Path::pathComponents(c.path), c.components) << c.path;
        EXPECT_EQ(Path::pathWithComponents(c.components), c.rejoined) << c.path;
    }
    EXPECT_EQ(Path::pathWithComponents({ "Storage", "Inbox", "a.docx" }), "Storage/Inbox/a.docx");
    EXPECT_EQ(Path::pathWithComponents({ "/", "", "tmp/", "x" }), "/tmp/x");
}

TEST(PathTest, PlainNamesStayInsideTheirFolder)
{
    using namespace std::string_literals;
    for (const std::string& name : { "Report0.docx"s, "..hidden"s, "a..b"s, "Bericht\xE9.docx"s, " "s })
        EXPECT_TRUE(Path::isPlainName(name)) << name;
    for (const std::string& name : { ""s, "."s, ".."s, "../../Documents/Report.docx"s, "a/b"s, "/etc"s, "a\0b"s })
        EXPECT_FALSE(Path::isPlainName(name)) << name;
}
