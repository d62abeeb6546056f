#include "platform/base/FileManager.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using orvanta::test::TemporaryFolder;
using platform::FileAttributes;
using platform::FileManager;

namespace {

class FileManagerTest : public testing::Test {
protected:
    void write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
        std::ofstream(folder.file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name)
    {
        std::ifstream in(folder.file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> sortedNames(const std::string& name)
    {
        auto names = fm.contentsOfDirectoryAtPath(folder.file(name));
        if (!names)
            return { "<unreadable>" };
        std::sort(names->begin(), names->end());
        return *names;
    }

    FileManager& fm = FileManager::defaultManager();
    TemporaryFolder folder;
};

}  // namespace

TEST_F(FileManagerTest, ExistenceAttributesAndListing)
{
    write("doc.docx", "12345");
    write("sub/.hidden", "");
    std::filesystem::create_symlink(folder.file("doc.docx"), folder.file("link"));
    std::filesystem::create_symlink(folder.file("gone"), folder.file("dangling"));

    bool isDirectory = true;
    EXPECT_TRUE(fm.fileExistsAtPath(folder.file("doc.docx"), isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(fm.fileExistsAtPath(folder.file("sub"), isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_TRUE(fm.fileExistsAtPath(folder.file("link")));
    EXPECT_FALSE(fm.fileExistsAtPath(folder.file("dangling")));
    EXPECT_FALSE(fm.fileExistsAtPath(folder.file("missing")));
    EXPECT_FALSE(fm.fileExistsAtPath(""));

    auto file = fm.attributesOfItemAtPath(folder.file("doc.docx"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->type, FileAttributes::Type::Regular);
    EXPECT_EQ(file->size, 5);
    EXPECT_NEAR(file->modificationDate.timeIntervalSince(platform::Date::now()), 0, 60);
    EXPECT_EQ(fm.attributesOfItemAtPath(folder.file("sub"))->type, FileAttributes::Type::Directory);
    EXPECT_EQ(fm.attributesOfItemAtPath(folder.file("dangling"))->type, FileAttributes::Type::SymbolicLink);
    EXPECT_FALSE(fm.attributesOfItemAtPath(folder.file("missing")));

    EXPECT_EQ(sortedNames(""), (std::vector<std::string> { "dangling", "doc.docx", "link", "sub" }));
    EXPECT_EQ(sortedNames("sub"), (std::vector<std::string> { ".hidden" }));
    EXPECT_FALSE(fm.contentsOfDirectoryAtPath(folder.file("missing")));
    EXPECT_FALSE(fm.contentsOfDirectoryAtPath(folder.file("doc.docx")));
}

TEST_F(FileManagerTest, CopyNeverReplacesAndCopiesFoldersWhole)
{
    write("a.txt", "new");
    write("b.txt", "old");
    EXPECT_FALSE(fm.copyItemAtPath(folder.file("a.txt"), folder.file("b.txt")));
    EXPECT_EQ(read("b.txt"), "old");
    std::filesystem::create_symlink(folder.file("gone"), folder.file("dangling"));
    EXPECT_FALSE(fm.copyItemAtPath(folder.file("a.txt"), folder.file("dangling")));

    EXPECT_TRUE(fm.copyItemAtPath(folder.file("a.txt"), folder.file("c.txt")));
    EXPECT_EQ(read("c.txt"), "new");
    EXPECT_EQ(read("a.txt"), "new");
    EXPECT_FALSE(fm.copyItemAtPath(folder.file("missing"), folder.file("d.txt")));
    EXPECT_FALSE(fm.copyItemAtPath(folder.file("a.txt"), folder.file("no/such/folder.txt")));

    write("tree/one.txt", "1");
    write("tree/deep/two.txt", "2");
    EXPECT_TRUE(fm.copyItemAtPath(folder.file("tree"), folder.file("copy")));
    EXPECT_EQ(read("copy/one.txt"), "1");
    EXPECT_EQ(read("copy/deep/two.txt"), "2");
    EXPECT_FALSE(fm.copyItemAtPath(folder.file("tree"), folder.file("tree/inside")));
    EXPECT_FALSE(fm.fileExistsAtPath(folder.file("tree/inside")));
}

TEST_F(FileManagerTest, MoveRemoveAndCreateFolders)
{
    write("a.txt", "a");
    write("b.txt", "b");
    EXPECT_FALSE(fm.moveItemAtPath(folder.file("a.txt"), folder.file("b.txt")));
    EXPECT_EQ(read("b.txt"), "b");
    EXPECT_TRUE(fm.moveItemAtPath(folder.file("a.txt"), folder.file("moved.txt")));
    EXPECT_FALSE(fm.fileExistsAtPath(folder.file("a.txt")));
    EXPECT_EQ(read("moved.txt"), "a");
    EXPECT_FALSE(fm.moveItemAtPath(folder.file("a.txt"), folder.file("again.txt")));

    EXPECT_FALSE(fm.createDirectoryAtPath(folder.file("x/y/z"), false));
    EXPECT_TRUE(fm.createDirectoryAtPath(folder.file("x/y/z"), true));
    EXPECT_TRUE(fm.createDirectoryAtPath(folder.file("x/y/z"), true));
    EXPECT_FALSE(fm.createDirectoryAtPath(folder.file("x/y/z"), false));
    EXPECT_FALSE(fm.createDirectoryAtPath(folder.file("b.txt"), true));
    EXPECT_TRUE(fm.createDirectoryAtPath(folder.file("x/w"), false));

    write("x/y/z/file.txt", "f");
    std::filesystem::create_symlink(folder.file("x"), folder.file("linkToX"));
    EXPECT_TRUE(fm.removeItemAtPath(folder.file("linkToX")));
    EXPECT_TRUE(fm.fileExistsAtPath(folder.file("x/y/z/file.txt")));
    EXPECT_TRUE(fm.removeItemAtPath(folder.file("x")));
    EXPECT_FALSE(fm.fileExistsAtPath(folder.file("x")));
    EXPECT_FALSE(fm.removeItemAtPath(folder.file("x")));
}

TEST_F(FileManagerTest, CreateFileWritesAndReplacesAndReadsBack)
{
    const std::vector<std::uint8_t> bytes { 0, 1, 2, 255, '\n' };
    EXPECT_TRUE(fm.createFileAtPath(folder.file("f.bin"), bytes));
    EXPECT_EQ(fm.contentsAtPath(folder.file("f.bin")), bytes);
    EXPECT_TRUE(fm.createFileAtPath(folder.file("f.bin"), std::string("second")));
    EXPECT_EQ(read("f.bin"), "second");
    EXPECT_TRUE(fm.createFileAtPath(folder.file("empty"), std::vector<std::uint8_t> {}));
    EXPECT_EQ(fm.contentsAtPath(folder.file("empty")), std::vector<std::uint8_t> {});

    EXPECT_FALSE(fm.createFileAtPath(folder.file("no/folder/f.bin"), bytes));
    EXPECT_FALSE(fm.contentsAtPath(folder.file("missing")));
    EXPECT_FALSE(fm.contentsAtPath(folder.path()));
    // No temporary file is left behind.
    EXPECT_EQ(sortedNames(""), (std::vector<std::string> { "empty", "f.bin" }));
}

TEST_F(FileManagerTest, ReplacingCopyReplacesFilesAndFolders)
{
    write("src.txt", "fresh");
    write("dst.txt", "stale");
    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("dst.txt"), folder.file("src.txt")));
    EXPECT_EQ(read("dst.txt"), "fresh");
    EXPECT_EQ(read("src.txt"), "fresh");
    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("new.txt"), folder.file("src.txt")));
    EXPECT_EQ(read("new.txt"), "fresh");
    EXPECT_FALSE(fm.replaceItemAtPathWithCopyOf(folder.file("dst.txt"), folder.file("missing")));
    EXPECT_EQ(read("dst.txt"), "fresh");

    write("tree/a.txt", "a");
    write("old/stale.txt", "s");
    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("old"), folder.file("tree")));
    EXPECT_EQ(sortedNames("old"), (std::vector<std::string> { "a.txt" }));
    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("old"), folder.file("src.txt")));
    EXPECT_EQ(read("old"), "fresh");
    EXPECT_EQ(sortedNames(""), (std::vector<std::string> { "dst.txt", "new.txt", "old", "src.txt", "tree" }));
}

// A process killed after the new content is written but before it is renamed
// into place must leave the old file whole.
TEST_F(FileManagerTest, KillBeforeRenameLeavesTheOldContentWhole)
{
    write("archive", "old archive");
    write("source", "new content");
    for (int operation = 0; operation < 2; ++operation) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fm.setBeforeRenameHookForTesting([](const std::string&) { _exit(42); });
            if (operation == 0)
                fm.createFileAtPath(folder.file("archive"), std::string(100000, 'n'));
            else
                fm.replaceItemAtPathWithCopyOf(folder.file("archive"), folder.file("source"));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 42) << "the hook did not run for operation " << operation;
        EXPECT_EQ(read("archive"), "old archive");
    }
    EXPECT_TRUE(fm.createFileAtPath(folder.file("archive"), std::string("new archive")));
    EXPECT_EQ(read("archive"), "new archive");
}
