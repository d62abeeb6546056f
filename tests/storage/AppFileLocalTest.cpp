/*
 * Exercises AppFileLocal, the storage for files on the device: how Documents paths map to relative
 * and display paths, folder listing, copying in and out, removing files handed in through the
 * drop-off folder, archiving, and failure reasons. The fixture empties the Documents folder before
 * every test and builds files in it by relative path. Listing, transfer and deletion results
 * arrive as callbacks queued on the main queue, never during the call itself. So each test starts
 * an operation, checks that nothing has arrived yet, drains the queue with runUntilIdle and then
 * inspects what the callbacks collected.
 */
#include "storage/AppFileLocal.h"
#include "storage/AppFileFactory.h"

#include "support/TestEnvironment.h"

#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

using namespace orvanta;
using platform::MainQueue;
using platform::Path;

namespace {

// Fixture holding the Documents path plus helpers that write and read files and collect the
// progress reports of one transfer.
class AppFileLocalTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Removing and recreating the folder keeps files from an earlier test out of listings and
        // existence checks.
        docs = AppFileLocal::documentsPath();
        std::filesystem::remove_all(docs);
        std::filesystem::create_directories(docs);
    }

    // Creates any missing folders first, so a nested name such as "Reports/Q1.docx" works, then
    // returns the absolute path. The default content "x" is one byte, which is why a written file
    // later reports fileSize() 1.
    std::string write(const std::string& relative, const std::string& content = "x")
    {
        std::string path = Path::appendingPathComponent(docs, relative);
        std::filesystem::create_directories(Path::deletingLastPathComponent(path));
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // is on disk before the path is returned.
        std::ofstream(path) << content;
        return path;
    }

    // Reads the whole file into a string; a path that cannot be opened yields an empty string.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs a transfer and returns its reports, checking none came before the call returned.
    static std::vector<std::pair<double, TransferState>> transfer(const std::function<void(TransferProgress)>& start)
    {
        std::vector<std::pair<double, TransferState>> reports;
        start([&](double percent, TransferState state) { reports.emplace_back(percent, state); });
        // Reports must be deferred. A callback run synchronously would show up here, before the
        // queue has been drained.
        EXPECT_TRUE(reports.empty()) << "a report arrived before the call returned";
        // Draining the main queue is what delivers the queued reports; without it the returned
        // vector would stay empty.
        MainQueue::main().runUntilIdle();
        return reports;
    }

    // Absolute path of the Documents folder, taken fresh in each SetUp.
    std::string docs;
};

using Reports = std::vector<std::pair<double, TransferState>>;

}  // namespace

// The empty relative path names the Documents folder itself: it has no parent, is a directory and
// shows as "Device Files". Children get parents and display paths built from their relative path.
TEST_F(AppFileLocalTest, DocumentsFolderItselfAndItsChildren)
{
    auto top = AppFileLocal::documentFilePath("");
    EXPECT_EQ(top->displayPath(), "Device Files");
    EXPECT_EQ(top->relativePath(), "");
    EXPECT_EQ(top->parentDir(), nullptr);
    EXPECT_TRUE(top->isDir());

    write("Budget.xlsx");
    write("Reports/Q1.docx");
    auto direct = AppFileLocal::documentFilePath("Budget.xlsx");
    EXPECT_TRUE(direct->parentDir()->isEqual(*top));
    auto nested = AppFileLocal::documentFilePath("Reports/Q1.docx");
    EXPECT_TRUE(nested->parentDir()->isEqual(*AppFileLocal::documentFilePath("Reports")));
    EXPECT_EQ(nested->displayPath(), "Device Files/Reports/Q1.docx");
    EXPECT_EQ(nested->docType(), 5);
    // One byte, from write's default content.
    EXPECT_EQ(nested->fileSize(), 1);
    EXPECT_TRUE(nested->modDate().has_value());
    EXPECT_FALSE(nested->isDir());
    EXPECT_TRUE(top->childWithName("Reports")->isEqual(*AppFileLocal::documentFilePath("Reports")));
}

TEST_F(AppFileLocalTest, RelativePathIsWhatFollowsTheDocumentsFolderWithoutALeadingSlash)
{
    // Each pair is an absolute path and the relative path expected for it. ".." and repeated
    // slashes are normalised, and the folder itself, with or without a trailing slash, gives "".
    const std::pair<std::string, std::string> cases[] = {
        { docs + "/Notes.txt", "Notes.txt" },
        { docs + "/Work/Notes.txt", "Work/Notes.txt" },
        { docs + "/Work/../Notes.txt", "Notes.txt" },
        { docs + "//Work///Notes.txt", "Work/Notes.txt" },
        { docs, "" },
        { docs + "/", "" },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(AppFileLocal(platform::Url::fileURLWithPath(path), false, false).relativePath(), expected) << path;

    // A sibling folder whose name merely starts like the Documents folder is outside it.
    AppFileLocal sibling(platform::Url::fileURLWithPath(docs + "2/Notes.txt"), false, false);
    EXPECT_EQ(sibling.relativePath(), std::nullopt);
    EXPECT_EQ(sibling.displayPath(), "Notes.txt");
    EXPECT_EQ(sibling.parentDir(), nullptr);
}

// In the program (the real clock) a folder is read on a thread of its own:
// the main queue is free meanwhile, and the children come back on it with
// what the listing saw of each (a link to a folder is no folder of its own;
// a link that leads nowhere is left out), for the browser's rows.
TEST_F(AppFileLocalTest, ListingRunsOffTheMainThreadAndKeepsWhatItSaw)
{
    write("Notes/a.txt");
    write("report.docx", "12345");
    // A link to a folder and a dangling link. By the comment above, the first lists as a
    // non-folder and the second is left out.
    std::filesystem::create_directory_symlink(docs + "/Notes", docs + "/Shortcut");
    std::filesystem::create_symlink(docs + "/gone.txt", docs + "/broken.txt");
    // The real clock makes the listing run on its own thread. The test switches back to the manual
    // clock at its end so later tests run deterministically.
    MainQueue::main().reset(MainQueue::ClockMode::Real);

    std::map<std::string, AppFileLocal::ListedDetails> seen;
    bool done = false;
    // Each child is cast back to AppFileLocal to reach listedDetails, the directory flag and size
    // recorded at listing time.
    AppFileLocal::documentFilePath("")->enumerateDir([&](std::vector<AppFileRef> children, std::optional<platform::Error> error) {
        EXPECT_FALSE(error);
        for (auto& child : children) {
            auto local = std::dynamic_pointer_cast<AppFileLocal>(child);
            ASSERT_TRUE(local && local->listedDetails());
            seen[Path::lastPathComponent(*child->displayPath())] = *local->listedDetails();
        }
        done = true;
    });
    // The callback has not run, because the listing only hands its result back through the main
    // queue.
    EXPECT_FALSE(done);
    EXPECT_FALSE(MainQueue::main().isIdle()) << "the listing counts as work in flight";
    // ASSERT stops the test if runUntil returns false, that is, if the callback never set done.
    ASSERT_TRUE(MainQueue::main().runUntil([&] { return done; }, 10));
    EXPECT_TRUE(MainQueue::main().isIdle());
    // Notes, Shortcut and report.docx; broken.txt is not among them.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen["Notes"].isDir);
    EXPECT_FALSE(seen["Shortcut"].isDir);
    EXPECT_FALSE(seen["report.docx"].isDir);
    // Five bytes, from the content "12345".
    EXPECT_EQ(seen["report.docx"].size, 5);
    MainQueue::main().reset(MainQueue::ClockMode::Manual);
}

// Inbox and PrivateInbox are hidden directly under Documents, while a folder named Inbox deeper
// down stays visible.
TEST_F(AppFileLocalTest, ListingHidesTheDropOffFoldersOnlyAtTheTop)
{
    write("Inbox/handed.docx");
    write("PrivateInbox/x.txt");
    write("a.txt");
    write("Work/Inbox/deep.txt");

    std::vector<std::string> names;
    auto top = AppFileLocal::documentFilePath("");
    top->enumerateDir([&](std::vector<AppFileRef> children, std::optional<platform::Error> error) {
        EXPECT_FALSE(error);
        for (auto& child : children)
            names.push_back(Path::lastPathComponent(*child->displayPath()));
    });
    EXPECT_TRUE(names.empty());
    MainQueue::main().runUntilIdle();
    // Sorted so the check does not depend on the order the listing returns.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Work", "a.txt" }));

    std::vector<std::string> deep;
    AppFileLocal::documentFilePath("Work")->enumerateDir([&](auto children, auto) {
        for (auto& child : children)
            deep.push_back(*child->displayPath());
    });
    MainQueue::main().runUntilIdle();
    // Work/Inbox is listed, because only the top-level drop-off folders are hidden.
    EXPECT_EQ(deep, (std::vector<std::string> { "Device Files/Work/Inbox" }));

    // A handed-in file in the top Inbox still shows where it lies.
    auto handed = AppFileLocal::openInFilePath(platform::Url::fileURLWithPath(docs + "/Inbox/handed.docx"));
    EXPECT_EQ(handed->displayPath(), "Device Files/Inbox/handed.docx");
}

TEST_F(AppFileLocalTest, MissingFoldersAndBundleResourcesListAsEmpty)
{
    // A template that does not exist gives an object with no URL and no display path.
    auto missing = AppFileLocal::templateFilePath("No Such Template.docx");
    EXPECT_EQ(missing->url(), std::nullopt);
    EXPECT_FALSE(missing->exists());
    EXPECT_EQ(missing->displayPath(), std::nullopt);

    int calls = 0;
    // Both a location-less file and a Documents folder that does not exist call back with no
    // children and no error.
    for (AppFileRef folder : { AppFileRef(missing), AppFileRef(AppFileLocal::documentFilePath("Gone")) }) {
        folder->enumerateDir([&](auto children, auto error) {
            ++calls;
            EXPECT_TRUE(children.empty());
            EXPECT_FALSE(error);
        });
    }
    MainQueue::main().runUntilIdle();
    // Two calls, one per folder, each delivered once.
    EXPECT_EQ(calls, 2);
}

// isEqual compares the URL and both flags, while hash uses only the URL. Objects that are equal
// therefore still hash alike.
TEST_F(AppFileLocalTest, EqualityNeedsBothFlagsButHashFollowsTheUrlAlone)
{
    auto url = platform::Url::fileURLWithPath(docs + "/a.txt");
    AppFileLocal plain(url, false, false);
    AppFileLocal handed(url, true, true);
    EXPECT_FALSE(plain.isEqual(handed));
    EXPECT_EQ(plain.hash(), handed.hash());
    // copy() returns a distinct object that compares equal to its source.
    auto copy = handed.copy();
    EXPECT_TRUE(copy->isEqual(handed));
    EXPECT_NE(copy.get(), &handed);
    // Both flags set list both words; with neither set, nothing follows "flags:".
    EXPECT_EQ(handed.description(), "<AppFileLocal: " + url.absoluteString() + " flags: readonly temporary>");
    EXPECT_EQ(plain.description(), "<AppFileLocal: " + url.absoluteString() + " flags:>");
}

TEST_F(AppFileLocalTest, CopyOutOfAHandedInFileRemovesItOnlyOnSuccess)
{
    // A file written into Inbox and opened through openInFilePath counts as a handed-in drop-off
    // copy.
    std::string dropped = write("Inbox/handed.txt", "hello");
    auto handed = AppFileLocal::openInFilePath(platform::Url::fileURLWithPath(dropped));
    test::TemporaryFolder work;

    // A destination that exists refuses the copy, and the handed-in file stays.
    std::ofstream(work.file("busy.txt")) << "old";
    // Copying onto an existing file fails with a single final report and leaves both files as they
    // were.
    auto refused = transfer([&](auto p) { handed->copyToLocalFile(work.file("busy.txt"), p); });
    EXPECT_EQ(refused, (Reports { { 100, TransferStateFailed } }));
    EXPECT_EQ(read(work.file("busy.txt")), "old");
    EXPECT_TRUE(handed->exists());

    auto copied = transfer([&](auto p) { handed->copyToLocalFile(work.file("copy.txt"), p); });
    EXPECT_EQ(copied, (Reports { { 100, TransferStateSucceeded } }));
    EXPECT_EQ(read(work.file("copy.txt")), "hello");
    // Only after a successful copy out is the handed-in file removed.
    EXPECT_FALSE(handed->exists());

    // A Documents file is never removed by a copy out.
    auto kept = AppFileLocal::documentFilePath("kept.txt");
    write("kept.txt");
    transfer([&](auto p) { kept->copyToLocalFile(work.file("kept-copy.txt"), p); });
    EXPECT_TRUE(kept->exists());
}

TEST_F(AppFileLocalTest, OnlyDropOffCopiesAreEverRemoved)
{
    test::TemporaryFolder elsewhere;
    std::ofstream(elsewhere.file("original.docx")) << "the user's";
    std::filesystem::create_directories(docs + "/Inbox/deeper");
    std::filesystem::create_symlink(elsewhere.file("original.docx"), docs + "/Inbox/link.docx");
    // removed is true only for a file lying directly in the top Inbox folder. Paths below it,
    // outside the home folder, elsewhere in Documents, or reached through ".." are kept.
    struct Case {
        const char* name;
        std::string path;
        bool removed;
    } cases[] = {
        { "a copy in the drop-off folder", write("Inbox/handed.docx"), true },
        { "a file outside the home", elsewhere.file("original.docx"), false },
        { "a Documents file", write("Mine.docx"), false },
        { "a file below the drop-off folder", write("Inbox/deeper/x.docx"), false },
        { "a drop-off folder reached through '..'", docs + "/Inbox/../Mine.docx", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps the "copy" destination absent, because an existing
        // destination would make the copy fail.
        test::TemporaryFolder work;
        auto handed = AppFileLocal::openInFilePath(platform::Url::fileURLWithPath(c.path));
        auto reports = transfer([&](auto p) { handed->copyToLocalFile(work.file("copy"), p); });
        EXPECT_EQ(reports, (Reports { { 100, TransferStateSucceeded } }));
        EXPECT_EQ(std::filesystem::exists(c.path), !c.removed);
        // Calling removeDropOffCopy after the copy changes nothing in any case. A removed file
        // stays gone, and a file that is not a drop-off copy stays.
        handed->removeDropOffCopy();
        EXPECT_EQ(std::filesystem::exists(c.path), !c.removed);
    }

    // A link dropped off goes itself; the file it points to stays.
    AppFileLocal::openInFilePath(platform::Url::fileURLWithPath(docs + "/Inbox/link.docx"))->removeDropOffCopy();
    EXPECT_FALSE(std::filesystem::is_symlink(docs + "/Inbox/link.docx"));
    EXPECT_EQ(read(elsewhere.file("original.docx")), "the user's");
}

TEST_F(AppFileLocalTest, CopyInReplacesOrCreatesAndDeleteReportsItsResult)
{
    test::TemporaryFolder work;
    std::ofstream(work.file("new.txt")) << "new";
    write("target.txt", "old");
    auto target = AppFileLocal::documentFilePath("target.txt");
    // An existing target is replaced by the source content.
    EXPECT_EQ(transfer([&](auto p) { target->updateFromLocalFile(work.file("new.txt"), p); }),
        (Reports { { 100, TransferStateSucceeded } }));
    EXPECT_EQ(read(target->url()->path()), "new");

    auto created = AppFileLocal::documentFilePath("created.txt");
    transfer([&](auto p) { created->updateFromLocalFile(work.file("new.txt"), p); });
    EXPECT_TRUE(created->exists());

    // A missing source fails with one report and leaves the target's content unchanged.
    EXPECT_EQ(transfer([&](auto p) { target->updateFromLocalFile(work.file("missing.txt"), p); }),
        (Reports { { 100, TransferStateFailed } }));
    EXPECT_EQ(read(target->url()->path()), "new") << "a failed copy in keeps the old content";

    std::vector<bool> results;
    // Two deletions of the same file. The first succeeds and the second fails because the file is
    // already gone. Both results arrive only after the queue runs, in the order they were
    // requested.
    target->deleteFileOnCompletion([&](bool ok) { results.push_back(ok); });
    target->deleteFileOnCompletion([&](bool ok) { results.push_back(ok); });
    EXPECT_TRUE(results.empty());
    MainQueue::main().runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool> { true, false }));
}

TEST_F(AppFileLocalTest, ChildNamesThatLeaveTheFolderGiveAFileWithoutLocation)
{
    auto top = AppFileLocal::documentFilePath("");
    // Names that step out of the folder, point to the folder itself, contain a slash or are empty
    // all give a child with no URL. Copying into such a child fails.
    for (const std::string name : { "..", ".", "../escape.txt", "a/b.txt", "" }) {
        auto child = top->childWithName(name);
        EXPECT_EQ(child->url(), std::nullopt) << name;
        // A new work folder per name gives each attempt its own source file.
        test::TemporaryFolder work;
        std::ofstream(work.file("x")) << "x";
        EXPECT_EQ(transfer([&](auto p) { child->updateFromLocalFile(work.file("x"), p); }),
            (Reports { { 100, TransferStateFailed } }))
            << name;
    }
    // Confirms that "../escape.txt" was not written beside the Documents folder.
    EXPECT_FALSE(std::filesystem::exists(Path::deletingLastPathComponent(docs) + "/escape.txt"));
}

// A link inside Documents is a Documents item whose content is its target's:
// copied out as that content (a copied link would dangle or make the user's file
// the working copy), copied back into the target, and sized like it.
TEST_F(AppFileLocalTest, ALinkInsideDocumentsStandsForItsTargetsContent)
{
    test::TemporaryFolder outside;
    std::ofstream(outside.file("Elsewhere.docx")) << "content elsewhere";
    struct Case {
        std::string name;
        std::string target;   // as the link holds it
        std::string content;  // where the target lies
    };
    // The relative link target "Real/Report.docx" resolves from the link's own folder, which is
    // Documents. The content column holds where that target actually lies.
    const Case cases[] = {
        { "Relative.docx", "Real/Report.docx", write("Real/Report.docx", "content of the report") },
        { "Absolute.docx", outside.file("Elsewhere.docx"), outside.file("Elsewhere.docx") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_symlink(c.target, docs + "/" + c.name);
        std::string before = read(c.content);
        auto file = AppFileLocal::documentFilePath(c.name);
        EXPECT_EQ(file->relativePath(), c.name);
        EXPECT_EQ(file->displayPath(), "Device Files/" + c.name);
        // The size is the target's: 21 bytes for "content of the report", 17 for "content
        // elsewhere".
        EXPECT_EQ(file->fileSize(), std::int64_t(before.size()));

        test::TemporaryFolder work;
        EXPECT_EQ(transfer([&](auto p) { file->copyToLocalFile(work.file("copy.docx"), p); }),
            (Reports { { 100, TransferStateSucceeded } }));
        // The copy out is a regular file holding the target's bytes, not a copy of the link.
        EXPECT_FALSE(std::filesystem::is_symlink(work.file("copy.docx")));
        EXPECT_EQ(read(work.file("copy.docx")), before);
        // Editing the working copy must leave the target unchanged until the content is copied
        // back in.
        std::ofstream(work.file("copy.docx")) << "edited";
        EXPECT_EQ(read(c.content), before) << "the working copy is not the user's file";

        // Copying back in writes through the link: the link stays a link, and its target receives
        // the edited content.
        EXPECT_EQ(transfer([&](auto p) { file->updateFromLocalFile(work.file("copy.docx"), p); }),
            (Reports { { 100, TransferStateSucceeded } }));
        EXPECT_TRUE(std::filesystem::is_symlink(docs + "/" + c.name));
        EXPECT_EQ(read(c.content), "edited");
    }
}

TEST_F(AppFileLocalTest, ArchiveKeepsLocationAndFlagsAndFallsBackToTheUrl)
{
    write("a.txt");
    AppFileLocal original(platform::Url::fileURLWithPath(docs + "/a.txt"), true, false);
    // Registering the class name with decode lets the unarchiver rebuild an AppFileLocal from
    // archived data.
    platform::KeyedUnarchiver::registerClass(AppFileLocal::ClassName,
        [](platform::KeyedUnarchiver& coder) { return AppFileLocal::decode(coder); });

    auto decoded = std::dynamic_pointer_cast<AppFileLocal>(
        platform::KeyedUnarchiver::unarchiveRootObject(platform::KeyedArchiver::archivedDataWithRootObject(original)));
    ASSERT_TRUE(decoded);
    // The round trip keeps both the URL and the flags, since isEqual compares all three.
    EXPECT_TRUE(decoded->isEqual(original));

    // When the bookmark no longer resolves (the file is gone), the stored URL is used.
    std::filesystem::remove(docs + "/a.txt");
    auto fallback = std::dynamic_pointer_cast<AppFileLocal>(
        platform::KeyedUnarchiver::unarchiveRootObject(platform::KeyedArchiver::archivedDataWithRootObject(original)));
    ASSERT_TRUE(fallback);
    // After the file is deleted, decoding still yields an object carrying the stored URL.
    EXPECT_EQ(fallback->url(), original.url());

    // With no location at all, there is no object.
    AppFileLocal nowhere(std::nullopt, false, false);
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveRootObject(platform::KeyedArchiver::archivedDataWithRootObject(nowhere)));
}

TEST_F(AppFileLocalTest, LocalStorageNeedsNoSignIn)
{
    bool called = false;
    // Local storage needs no sign-in. The callback is still deferred to the main queue, and it
    // carries no error.
    AppFileLocal::localFactory().authenticateFromVc(nullptr, [&](auto error) {
        called = true;
        EXPECT_FALSE(error);
    });
    EXPECT_FALSE(called);
    MainQueue::main().runUntilIdle();
    EXPECT_TRUE(called);
    // The factory's root is the Documents folder itself.
    EXPECT_TRUE(AppFileLocal::localFactory().root()->isEqual(*AppFileLocal::documentFilePath("")));
}

// Every failed transfer or deletion of a device file keeps why, so that the
// alert can say it; nothing is written over a folder, a read-only file or
// something that is not a regular file.
TEST_F(AppFileLocalTest, FailuresKeepTheirReasonAndNeverWriteOverWhatMustStay)
{
    namespace fs = std::filesystem;
    using platform::Error;
    namespace FileError = platform::FileError;
    test::TemporaryFolder work;
    std::ofstream(work.file("new.txt")) << "new";
    // A folder named like a document, a read-only file and a FIFO: three targets that must never
    // be written over.
    write("Folder.docx/inside.txt", "kept");
    write("Locked.docx", "locked");
    // Permissions 0444 allow reading only.
    fs::permissions(Path::appendingPathComponent(docs, "Locked.docx"), fs::perms(0444));
    ASSERT_EQ(::mkfifo(Path::appendingPathComponent(docs, "Pipe.docx").c_str(), 0644), 0);

    struct Case {
        const char* what;
        std::function<void(TransferProgress)> transfer;
        AppFileRef file;
        Error reason;
    };
    // Returning AppFileRef gives every case's file the same type as Case::file.
    auto local = [](const std::string& name) -> AppFileRef { return AppFileLocal::documentFilePath(name); };
    auto folder = local("Folder.docx"), locked = local("Locked.docx"), pipe = local("Pipe.docx"),
         missing = local("Missing.docx"), gone = local("Gone/New.docx");
    // Each case pairs a transfer with the file whose lastTransferError must hold the expected
    // reason afterwards.
    const Case cases[] = {
        { "copy in over a folder", [&](auto p) { folder->updateFromLocalFile(work.file("new.txt"), p); }, folder,
            Error::posix(EISDIR) },
        { "copy in over a read-only file", [&](auto p) { locked->updateFromLocalFile(work.file("new.txt"), p); },
            locked, FileError::make(FileError::ReadOnlyFile) },
        { "copy in over a pipe", [&](auto p) { pipe->updateFromLocalFile(work.file("new.txt"), p); }, pipe,
            FileError::make(FileError::NotRegularFile) },
        { "copy in into a folder that is gone", [&](auto p) { gone->updateFromLocalFile(work.file("new.txt"), p); },
            gone, Error::posix(ENOENT) },
        { "copy out of a pipe", [&](auto p) { pipe->copyToLocalFile(work.file("out1"), p); }, pipe,
            FileError::make(FileError::NotRegularFile) },
        { "copy out of a missing file", [&](auto p) { missing->copyToLocalFile(work.file("out2"), p); }, missing,
            Error::posix(ENOENT) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every failure produces exactly one final report.
        EXPECT_EQ(transfer(c.transfer), (Reports { { 100, TransferStateFailed } }));
        // ASSERT ends the loop if no reason was kept, before the next line dereferences it.
        ASSERT_TRUE(c.file->lastTransferError());
        EXPECT_EQ(*c.file->lastTransferError(), c.reason) << c.file->lastTransferError()->localizedDescription();
    }
    // The folder's content and the read-only file survive, and nothing was written out of the
    // pipe.
    EXPECT_EQ(read(Path::appendingPathComponent(docs, "Folder.docx/inside.txt")), "kept");
    EXPECT_EQ(read(Path::appendingPathComponent(docs, "Locked.docx")), "locked");
    EXPECT_FALSE(fs::exists(work.file("out1")));

    // A transfer that succeeds clears the reason.
    EXPECT_EQ(transfer([&](auto p) { missing->updateFromLocalFile(work.file("new.txt"), p); }),
        (Reports { { 100, TransferStateSucceeded } }));
    EXPECT_FALSE(missing->lastTransferError());

    std::vector<bool> results;
    // Deleting a file whose folder does not exist reports false and records ENOENT in
    // lastTransferError, the same field that transfers use.
    gone->deleteFileOnCompletion([&](bool ok) { results.push_back(ok); });
    MainQueue::main().runUntilIdle();
    EXPECT_EQ(results, std::vector<bool> { false });
    EXPECT_EQ(gone->lastTransferError(), Error::posix(ENOENT));
}
