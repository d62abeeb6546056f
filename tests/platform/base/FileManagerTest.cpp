#include "platform/base/FileManager.h"

#include "platform/base/FailureReason.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <sys/wait.h>
#include <sys/xattr.h>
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
    // A file never takes a folder's place.
    EXPECT_FALSE(fm.replaceItemAtPathWithCopyOf(folder.file("old"), folder.file("src.txt")));
    EXPECT_EQ(sortedNames("old"), (std::vector<std::string> { "a.txt" }));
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

// Every failure keeps why it happened, so that an alert can say it.
TEST_F(FileManagerTest, FailuresKeepTheirReason)
{
    write("file.txt", "f");
    write("folder/inside.txt", "i");
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    const std::string longName(300, 'n');

    struct Case {
        const char* what;
        std::function<bool()> operation;
        platform::Error error;
    };
    using platform::Error;
    namespace FileError = platform::FileError;
    const Case cases[] = {
        { "copy of a missing file", [&] { return fm.copyItemAtPath(folder.file("missing"), folder.file("c")); },
            Error::posix(ENOENT) },
        { "copy into a missing folder",
            [&] { return fm.copyItemAtPath(folder.file("file.txt"), folder.file("gone/c")); }, Error::posix(ENOENT) },
        { "copy of a file onto a folder",
            [&] { return fm.copyItemAtPath(folder.file("file.txt"), folder.file("folder")); }, Error::posix(EISDIR) },
        { "copy onto a file", [&] { return fm.copyItemAtPath(folder.file("folder"), folder.file("file.txt")); },
            Error::posix(EEXIST) },
        { "copy of a pipe", [&] { return fm.copyItemAtPath(folder.file("pipe"), folder.file("c")); },
            FileError::make(FileError::NotRegularFile) },
        { "copy to a name too long", [&] { return fm.copyItemAtPath(folder.file("file.txt"), folder.file(longName)); },
            Error::posix(ENAMETOOLONG) },
        { "move of a file onto a folder",
            [&] { return fm.moveItemAtPath(folder.file("file.txt"), folder.file("folder")); }, Error::posix(EISDIR) },
        { "remove of nothing", [&] { return fm.removeItemAtPath(folder.file("missing")); }, Error::posix(ENOENT) },
        { "file written over a folder",
            [&] { return fm.createFileAtPath(folder.file("folder"), std::string("x")); }, Error::posix(EISDIR) },
        { "file written into a missing folder",
            [&] { return fm.createFileAtPath(folder.file("gone/f"), std::string("x")); }, Error::posix(ENOENT) },
        { "replacing copy over a folder",
            [&] { return fm.replaceItemAtPathWithCopyOf(folder.file("folder"), folder.file("file.txt")); },
            Error::posix(EISDIR) },
        { "replacing copy into a missing folder",
            [&] { return fm.replaceItemAtPathWithCopyOf(folder.file("gone/f"), folder.file("file.txt")); },
            Error::posix(ENOENT) },
        { "reading a pipe", [&] { return fm.contentsAtPath(folder.file("pipe")).has_value(); },
            FileError::make(FileError::NotRegularFile) },
        { "reading a folder", [&] { return fm.contentsAtPath(folder.file("folder")).has_value(); },
            Error::posix(EISDIR) },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.operation()) << c.what;
        EXPECT_EQ(fm.lastError(), c.error) << c.what << ": " << fm.lastError().localizedDescription();
    }
    // The folder and what it holds survived every attempt to put a file in its place.
    EXPECT_EQ(read("folder/inside.txt"), "i");
    EXPECT_EQ(read("file.txt"), "f");
}

// A copy back cut off half way may leave its temporary file, under a name only
// this program writes; the next replacing copy into that folder removes it,
// but never a write in flight, a fresh one, nor any of the user's own files,
// however much their names look like a temporary file.
TEST_F(FileManagerTest, ReplacingCopyRemovesOnlyItsOwnLeftovers)
{
    write("report.docx", "old");
    write("working", "new");
    const std::vector<std::string> leftovers { ".~orvanta-save-Ab12Cd.tmp", ".~orvanta-save-zzzzzz.tmp" };
    const std::vector<std::string> kept { ".report.docx.tmp-Ab12Cd", ".thesis.tmp-backup", ".other.xlsx.tmp-zzzzzz",
        ".~orvanta-save-Ab12C.tmp", ".~orvanta-save-Ab_2Cd.tmp", "~orvanta-save-Ab12Cd.tmp",
        ".~orvanta-save-Qw12Er.tmp" /* in flight */, ".~orvanta-save-Ty34Ui.tmp" /* fresh */ };
    for (const auto& name : leftovers)
        write(name, "partial");
    for (const auto& name : kept)
        write(name, "someone else's");
    std::filesystem::create_directory(folder.file(".~orvanta-save-Op56As.tmp"));
    auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename() != ".~orvanta-save-Ty34Ui.tmp")
            std::filesystem::last_write_time(entry.path(), anHourAgo);
    }
    // Another writer still holds its temporary file.
    int inFlight = ::open(folder.file(".~orvanta-save-Qw12Er.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inFlight, 0);
    ASSERT_EQ(::flock(inFlight, LOCK_EX), 0);

    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("report.docx"), folder.file("working")));
    EXPECT_TRUE(fm.createFileAtPath(folder.file("archive"), std::string("a")));
    ::close(inFlight);

    EXPECT_EQ(read("report.docx"), "new");
    auto names = sortedNames("");
    for (const auto& name : leftovers)
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    for (const auto& name : kept) {
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
        EXPECT_EQ(read(name), "someone else's") << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.file(".~orvanta-save-Op56As.tmp")));
    // The writes themselves left nothing of their own.
    EXPECT_EQ(names.size(), kept.size() + 4);
}

// A replacing write keeps what the file is as the user left it: its mode (also
// one changed after the copy was taken), its owner and group where this
// process may keep them, and its extended attributes. A new file is no more
// open than its source; what the program keeps for itself is its owner's only.
TEST_F(FileManagerTest, WritesKeepModeOwnerAndAttributesAndNeverWiden)
{
    struct Case {
        const char* what;
        mode_t targetMode;  // 0: no file there yet
        mode_t sourceMode;
        mode_t expected;
    };
    const Case cases[] = {
        { "private file, open copy", 0600, 0644, 0600 },
        { "open file, private copy", 0644, 0600, 0644 },
        { "group-writable file", 0664, 0600, 0664 },
        { "new file from an open copy", 0, 0644, 0644 & ~mode_t(022) },
        { "new file from a private copy", 0, 0600, 0600 },
    };
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        write("src", "fresh");
        ::chmod(folder.file("src").c_str(), c.sourceMode);
        std::filesystem::remove(folder.file("dst"));
        if (c.targetMode) {
            write("dst", "stale");
            ::chmod(folder.file("dst").c_str(), c.targetMode);
            ASSERT_EQ(::setxattr(folder.file("dst").c_str(), "user.origin", "mail", 4, 0), 0);
        }
        ASSERT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("dst"), folder.file("src"))) << c.what;
        struct stat info {};
        ASSERT_EQ(::stat(folder.file("dst").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.what;
        EXPECT_EQ(read("dst"), "fresh") << c.what;
        char value[16] = {};
        ssize_t length = ::getxattr(folder.file("dst").c_str(), "user.origin", value, sizeof value);
        if (c.targetMode)
            EXPECT_EQ(std::string(value, std::size_t(std::max<ssize_t>(length, 0))), "mail") << c.what;
        else
            EXPECT_LT(length, 0) << c.what;
    }
    ::umask(mask);

    if (::geteuid() == 0) {
        write("owned", "theirs");
        ASSERT_EQ(::chown(folder.file("owned").c_str(), 4321, 4322), 0);
        ASSERT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file("owned"), folder.file("src")));
        struct stat info {};
        ASSERT_EQ(::stat(folder.file("owned").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }

    // What is made from a document is narrowed to the document's mode.
    for (auto [made, model, expected] : { std::tuple { 0644u, 0600u, 0600u }, { 0664u, 0640u, 0640u },
             { 0644u, 0444u, 0644u }, { 0600u, 0666u, 0600u } }) {
        write("made", "m");
        write("model", "d");
        ::chmod(folder.file("made").c_str(), made);
        ::chmod(folder.file("model").c_str(), model);
        EXPECT_TRUE(fm.narrowPermissions(folder.file("made"), folder.file("model")));
        struct stat info {};
        ASSERT_EQ(::stat(folder.file("made").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, expected) << std::oct << made << " narrowed to " << model;
    }

    write("settings", "old");
    ::chmod(folder.file("settings").c_str(), 0644);
    ASSERT_TRUE(fm.createFileAtPath(folder.file("settings"), std::string("new")));
    ASSERT_TRUE(fm.createFileAtPath(folder.file("thumb.png"), std::string("png")));
    for (const char* name : { "settings", "thumb.png" }) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.file(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

// Every name the file system takes can be written, replaced and copied: the
// temporary name never grows from the target's.
TEST_F(FileManagerTest, LongestNamesAreWrittenAndReplaced)
{
    const std::string name = std::string(251, 'n') + ".txt";
    ASSERT_EQ(name.size(), 255u);
    write("src", "content");
    EXPECT_TRUE(fm.createFileAtPath(folder.file(name), std::string("first")));
    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file(name), folder.file("src")));
    EXPECT_EQ(read(name), "content");
    std::filesystem::remove(folder.file(name));
    EXPECT_TRUE(fm.replaceItemAtPathWithCopyOf(folder.file(name), folder.file("src")));
    EXPECT_TRUE(fm.copyItemAtPath(folder.file(name), folder.file(std::string(255, 'c'))));
    EXPECT_EQ(sortedNames("").size(), 3u);
}

// A writer that fails without a reason of its own (the office) is told why
// as far as the file system shows it.
TEST_F(FileManagerTest, WhyWritingFailsNamesWhatTheFileSystemShows)
{
    write("plain.docx", "p");
    write("locked.docx", "l");
    std::filesystem::permissions(folder.file("locked.docx"), std::filesystem::perms(0444));
    std::filesystem::create_directory(folder.file("folder.docx"));
    using platform::Error;
    namespace FileError = platform::FileError;
    const std::pair<const char*, std::optional<Error>> cases[] = {
        { "plain.docx", std::nullopt },
        { "new.docx", std::nullopt },
        { "gone/new.docx", Error::posix(ENOENT) },
        { "plain.docx/new.docx", Error::posix(ENOTDIR) },
        { "locked.docx", FileError::make(FileError::ReadOnlyFile) },
        { "folder.docx", Error::posix(EISDIR) },
    };
    for (const auto& [name, reason] : cases)
        EXPECT_EQ(fm.whyWritingFails(folder.file(name), 1000), reason) << name;
    // More than any disk holds.
    EXPECT_EQ(fm.whyWritingFails(folder.file("huge.docx"), std::int64_t(1) << 62), Error::posix(ENOSPC));
}
