#include "records/RecordsFixture.h"

#include "platform/base/EnvironmentOverride.h"
#include "platform/base/FailureReason.h"
#include "platform/ui/AlertController.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <set>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class FileDatabaseTest : public RecordsFixture {
protected:
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    static std::string inFiles(const std::string& name) { return FileDatabase::filesDir() + "/" + name; }
    static std::string inThumbs(const std::string& name) { return FileDatabase::thumbsDir() + "/" + name; }
    static std::string repeated(const std::string& text, int times)
    {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    }
    // The folders of the database into which a launch set working copies aside.
    static std::vector<std::string> recoveredFolders()
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(FileDatabase::databasePath())) {
            if (entry.path().filename().string().starts_with("recovered-"))
                found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // stem0 to stem9 with the extension.
    static std::set<std::string> tenTaken(const std::string& stem, const std::string& extension)
    {
        std::set<std::string> taken;
        for (int n = 0; n < 10; ++n)
            taken.insert(stem + std::to_string(n) + extension);
        return taken;
    }
};

}  // namespace

TEST_F(FileDatabaseTest, NameSchemeTable)
{
    auto db = database();
    struct Case {
        std::string given;
        std::set<std::string> taken;
        std::string expected;
    };
    const Case cases[] = {
        { "Storage/Plans/Budget.xlsx", {}, "Budget0.xlsx" },
        { "Storage/Plans/Budget.xlsx", { "Budget0.xlsx" }, "Budget1.xlsx" },
        { "thumb.png", {}, "thumb0.png" },
        { "thumb.png", { "thumb0.png", "thumb1.png" }, "thumb2.png" },
        { "Notes", {}, "Notes0." },
        { "Notes", { "Notes0." }, "Notes1." },
        { "plan.final.docx", {}, "plan.final0.docx" },
        { "plan.final.docx", { "plan.final0.docx" }, "plan.final1.docx" },
        // Names stay within the file system's 255 bytes less the room of the
        // office's lock file ".~lock.<name>#" (8 bytes): the stem gives way,
        // the number and the extension stay, and no character is split.
        { std::string(250, 'a') + ".docx", {}, std::string(241, 'a') + "0.docx" },
        { std::string(250, 'a') + ".docx", tenTaken(std::string(241, 'a'), ".docx"), std::string(240, 'a') + "10.docx" },
        { repeated("\xC3\xBC", 125) + ".docx", {}, repeated("\xC3\xBC", 120) + "0.docx" },
        { std::string(255, 'n'), {}, std::string(245, 'n') + "0." },
        { "a." + std::string(254, 'x'), {}, "0." + std::string(245, 'x') },
    };
    for (const auto& c : cases)
        EXPECT_EQ(db->fileBasedOn(c.given, c.taken), c.expected) << c.given;

    // A name is also taken when anything of that name lies in the working-copy
    // folder, even when a thumbnail name is chosen.
    std::ofstream(inFiles("thumb0.png")) << "x";
    EXPECT_EQ(db->fileBasedOn("thumb.png", {}), "thumb1.png");
}

TEST_F(FileDatabaseTest, FirstLaunchCreatesTheFoldersAndTheFirstLookupWritesTheArchive)
{
    auto db = database();
    EXPECT_TRUE(exists(FileDatabase::filesDir()));
    EXPECT_TRUE(exists(FileDatabase::thumbsDir()));
    EXPECT_FALSE(exists(FileDatabase::dictionaryFile()));
    EXPECT_TRUE(db->recentFiles().empty());
    EXPECT_TRUE(db->activeFiles().empty());

    db->stateForPath(document("a.docx"));
    EXPECT_TRUE(exists(FileDatabase::dictionaryFile()));

    // What the user opened is theirs to see: the folders and the archive are
    // private, also when an older version made them open.
    namespace fs = std::filesystem;
    fs::permissions(FileDatabase::databasePath(), fs::perms(0755));
    relaunch();
    for (const auto& path : { FileDatabase::databasePath(), FileDatabase::filesDir(), FileDatabase::thumbsDir() })
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0700)) << path;
    EXPECT_EQ(fs::status(FileDatabase::dictionaryFile()).permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(FileDatabaseTest, SameNamesInTwoFoldersGetDistinctWorkingCopiesAndThumbnails)
{
    auto db = database();
    auto first = db->stateForPath(document("Home/Budget.xlsx"));
    auto second = db->stateForPath(document("Work/Budget.xlsx"));
    EXPECT_EQ(first->relativeInternalPath(), "Budget0.xlsx");
    EXPECT_EQ(second->relativeInternalPath(), "Budget1.xlsx");
    EXPECT_EQ(first->thumbnailPath(), "thumb0.png");
    EXPECT_EQ(second->thumbnailPath(), "thumb1.png");
    EXPECT_EQ(first->database(), db);
}

TEST_F(FileDatabaseTest, LookingUpAgainKeepsTheRecordAndItsWorkingCopyUntilTheCopyIsGone)
{
    auto db = database();
    auto file = document("Report.docx");
    auto record = db->stateForPath(file);
    std::ofstream(record->absoluteInternalPath()) << "working";
    auto firstAccess = *record->accessTime();
    platform::MainQueue::main().advance(1);

    auto again = db->stateForPath(file->copy());
    EXPECT_EQ(again, record);
    EXPECT_GE(*again->accessTime(), firstAccess);
    EXPECT_EQ(again->relativeInternalPath(), "Report0.docx");
    EXPECT_FALSE(again->requiresCopyBack()) << "a lookup is no save";
    EXPECT_FALSE(again->safeToLoad());

    // The document was closed: its working copy is gone. The next lookup takes a
    // new name, never the old one, and there is nothing to copy back.
    std::filesystem::remove(record->absoluteInternalPath());
    auto reopened = db->stateForPath(file);
    EXPECT_EQ(reopened, record);
    EXPECT_EQ(reopened->relativeInternalPath(), "Report1.docx");
    EXPECT_FALSE(reopened->requiresCopyBack());
}

TEST_F(FileDatabaseTest, RecentFilesPutTheLastLookupFirstAndFreshPathsAreStable)
{
    auto db = database();
    auto a = document("a.txt");
    auto b = document("b.txt");
    db->stateForPath(a);
    platform::MainQueue::main().advance(1);
    // The clock the records use is the real one; make the order unambiguous.
    db->stateForPath(b)->setAccessTime(platform::Date::fromSecondsSince1970(2e9));
    db->stateForPath(a)->setAccessTime(platform::Date::fromSecondsSince1970(3e9));
    auto recent = db->recentFiles();
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_TRUE(recent[0]->relativeUserPath()->isEqual(*a));

    EXPECT_EQ(db->freshInternalPathBasedOn("Export.pdf"), db->freshInternalPathBasedOn("/x/y/Export.pdf"));
    EXPECT_EQ(db->freshInternalPathBasedOn("Export.pdf"), FileDatabase::filesDir() + "/Export0.pdf");
}

TEST_F(FileDatabaseTest, RestoreKeepsWhatCanStillBeOpenedAndSetsStraysAside)
{
    auto db = database();
    auto cloud = db->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Cloud.docx"));
    auto deviceGone = db->stateForPath(document("Gone.docx"));
    auto deviceWithCopy = db->stateForPath(document("Kept.docx"));
    auto present = db->stateForPath(document("Present.docx"));
    std::ofstream(deviceWithCopy->absoluteInternalPath()) << "working";
    for (const auto& record : { cloud, deviceGone, deviceWithCopy, present })
        std::ofstream(inThumbs(record->thumbnailPath())) << "png";
    std::filesystem::remove(AppFileLocal::documentsPath() + "/Gone.docx");
    std::filesystem::remove(AppFileLocal::documentsPath() + "/Kept.docx");
    std::ofstream(inFiles("stray.docx")) << "x";
    std::ofstream(inThumbs("stray.png")) << "x";

    testing::internal::CaptureStderr();
    auto restored = relaunch();
    testing::internal::GetCapturedStderr();
    std::set<std::string> kept;
    for (const auto& record : restored->recentFiles())
        kept.insert(record->relativeInternalPath());
    EXPECT_EQ(kept, (std::set<std::string> { "Cloud0.docx", "Kept0.docx", "Present0.docx" }));
    EXPECT_FALSE(exists(inThumbs(deviceGone->thumbnailPath())));
    EXPECT_TRUE(exists(inThumbs(cloud->thumbnailPath())));
    EXPECT_FALSE(exists(inFiles("stray.docx")));
    EXPECT_EQ(recoveredFolders().size(), 1u);
    EXPECT_FALSE(exists(inThumbs("stray.png")));
    EXPECT_TRUE(exists(inFiles("Kept0.docx")));
    EXPECT_EQ(restored->activeFiles().size(), 1u);
    for (const auto& record : restored->recentFiles())
        EXPECT_EQ(record->database(), restored);
}

TEST_F(FileDatabaseTest, ABadRecordLeavesTheOthers)
{
    auto db = database();
    auto record = db->stateForPath(document("a.txt"));
    db->stateForPath(document("b.txt"));
    std::ofstream(inFiles(record->relativeInternalPath())) << "working";

    // One record whose access time is missing is dropped; the other stays.
    auto text = read(FileDatabase::dictionaryFile());
    auto at = text.find("AccessTimeKey");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("AccessTimeKey").size(), "AccessTimeXey");
    std::ofstream(FileDatabase::dictionaryFile()) << text;
    EXPECT_EQ(relaunch()->recentFiles().size(), 1u);
}

// An archive with one bad byte: no record can be trusted, but the working copies
// may hold edits not yet copied back. They are moved into a folder of the
// database beside the archive, which is kept under a dated name.
TEST_F(FileDatabaseTest, AnUnreadableArchiveIsKeptAsideWithItsWorkingCopies)
{
    auto db = database();
    auto record = db->stateForPath(document("Report.docx"));
    std::ofstream(record->absoluteInternalPath()) << "pending edits";
    record->sessionDidSaveDoc(nullptr);
    std::ofstream(inThumbs(record->thumbnailPath())) << "png";
    db->save();
    auto text = read(FileDatabase::dictionaryFile());
    text[text.find("InternalPathKey") - 2] = '\xFF';
    std::ofstream(FileDatabase::dictionaryFile()) << text;

    testing::internal::CaptureStderr();
    auto restored = relaunch();
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(restored->recentFiles().empty());
    EXPECT_FALSE(exists(FileDatabase::dictionaryFile()));
    EXPECT_FALSE(exists(record->absoluteInternalPath()));
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(FileDatabase::databasePath()))
        aside.push_back(entry.path().filename().string());
    std::sort(aside.begin(), aside.end());
    ASSERT_EQ(aside.size(), 4u) << testing::PrintToString(aside);
    EXPECT_TRUE(aside[0].starts_with("dictionary-unreadable-")) << aside[0];
    EXPECT_EQ(aside[1], "files");
    EXPECT_TRUE(aside[2].starts_with("recovered-")) << aside[2];
    EXPECT_EQ(aside[3], "thumbs");
    std::string kept = FileDatabase::databasePath() + "/" + aside[0];
    std::string recovered = FileDatabase::databasePath() + "/" + aside[2];
    EXPECT_EQ(read(kept), text);
    EXPECT_EQ(read(recovered + "/" + record->relativeInternalPath()), "pending edits");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(kept), std::string::npos) << said;
    EXPECT_NE(said.find(recovered), std::string::npos) << said;
    run();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(alert) << "the window says so too";
    EXPECT_NE(alert->title().value_or("").find("could not be read"), std::string::npos);
    EXPECT_NE(alert->title().value_or("").find(recovered), std::string::npos) << alert->title().value_or("");
    // The alert comes in with an animation; it can go once that has ended.
    platform::MainQueue::main().advance(1);
    root->dismissViewController(false);
    run();

    // The next launch starts afresh and leaves what was set aside alone.
    restored->stateForPath(document("Other.docx"));
    relaunch();
    EXPECT_EQ(read(recovered + "/" + record->relativeInternalPath()), "pending edits");
    EXPECT_TRUE(exists(kept));
}

// A working copy that the archive does not name (its write failed, or another
// program's) may hold the only copy of someone's edits: a launch moves it into
// a recovered folder, never deletes it. The office's lock files and unnamed
// temporary files hold nothing and go.
TEST_F(FileDatabaseTest, ALaunchSetsUnnamedWorkingCopiesAsideAndDropsOfficeScratch)
{
    auto db = database();
    auto record = db->stateForPath(document("Report.docx"));
    std::ofstream(record->absoluteInternalPath()) << "named";
    struct Entry {
        const char* name;
        bool recovered;
    } entries[] = {
        { "Budget0.xlsx", true },
        { "Letter0.docx", true },
        { ".hidden edits.odt", true },
        { ".~lock.Report0.docx#", false },
        { "lu12345abc.tmp", false },
    };
    for (const auto& entry : entries)
        std::ofstream(inFiles(entry.name)) << "edits of " << entry.name;

    testing::internal::CaptureStderr();
    relaunch();
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(read(record->absoluteInternalPath()), "named");
    auto recovered = recoveredFolders();
    ASSERT_EQ(recovered.size(), 1u);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(exists(inFiles(entry.name)));
        if (entry.recovered)
            EXPECT_EQ(read(recovered[0] + "/" + entry.name), std::string("edits of ") + entry.name);
        else
            EXPECT_FALSE(exists(recovered[0] + "/" + entry.name));
    }
    EXPECT_NE(said.find(recovered[0]), std::string::npos) << said;
    run();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(alert) << "the window says where the edits are";
    EXPECT_NE(alert->title().value_or("").find(recovered[0]), std::string::npos) << alert->title().value_or("");
    // The alert comes in with an animation; it can go once that has ended.
    platform::MainQueue::main().advance(1);
    root->dismissViewController(false);
    run();

    // Nothing to set aside: no new folder, nothing said.
    testing::internal::CaptureStderr();
    relaunch();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    run();
    auto later = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    EXPECT_FALSE(later) << later->title().value_or("");
    EXPECT_EQ(recoveredFolders().size(), 1u);
}

// A working copy counts as saved changes only when the record says the user
// saved into it, or when the office wrote into it after the archive last said
// it was untouched (the process ended in between). A copy only previewed or
// viewed never does, whatever happened to the user's file since; an archive
// from before fingerprints is taken at its word.
TEST_F(FileDatabaseTest, RecordRulesDecideWhatCountsAsSavedChangesAcrossARelaunch)
{
    namespace fs = std::filesystem;
    using Step = std::function<void(AppFileState& record, const std::string& userFile)>;
    auto prepare = [](AppFileState& record) {
        record.prepareInternalFileWithProgress([](double, TransferState) { });
        run();
    };
    struct Case {
        const char* name;
        bool prepared;  // false: a record as archived before fingerprints
        Step step;
        bool saved;
    };
    const Case cases[] = {
        { "previewed", true, [](AppFileState&, const std::string&) { }, false },
        { "previewed, then changed by another program", true,
            [](AppFileState&, const std::string& user) { std::ofstream(user) << "their newer version"; }, false },
        { "previewed, then deleted by another program", true,
            [](AppFileState&, const std::string& user) { fs::remove(user); }, false },
        { "viewed on the document screen", true,
            [](AppFileState& record, const std::string&) { record.sessionDidShowDoc(nullptr); }, false },
        { "looked up again while its copy is there", true,
            [](AppFileState& record, const std::string&) {
                record.database()->stateForPath(record.relativeUserPath()->copy());
            },
            false },
        { "saved", true,
            [](AppFileState& record, const std::string&) {
                std::ofstream(record.absoluteInternalPath()) << "typed";
                record.sessionDidSaveDoc(nullptr);
            },
            true },
        { "saved by the office, the archive never told", true,
            [](AppFileState& record, const std::string&) { std::ofstream(record.absoluteInternalPath()) << "typed"; },
            true },
        { "saved and copied back", true,
            [](AppFileState& record, const std::string&) {
                std::ofstream(record.absoluteInternalPath()) << "typed";
                record.sessionDidSaveDoc(nullptr);
                record.sessionRequestedCopyBackOnCompletion([](bool) { });
                run();
            },
            false },
        { "old archive, untouched flag, copy differs", false,
            [](AppFileState& record, const std::string& user) {
                std::ofstream(record.absoluteInternalPath()) << "old copy";
                std::ofstream(user) << "their newer version";
            },
            false },
        { "old archive, saved flag", false,
            [](AppFileState& record, const std::string&) {
                std::ofstream(record.absoluteInternalPath()) << "typed";
                record.setRequiresCopyBack(true);
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(FileDatabase::databasePath());
        auto db = relaunch();
        auto file = document("Report.docx", "the report");
        auto record = db->stateForPath(file);
        if (c.prepared)
            prepare(*record);
        c.step(*record, file->url()->path());
        ASSERT_TRUE(db->save());
        std::string copy = read(record->absoluteInternalPath());

        auto restored = relaunch()->activeFiles();
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(restored[0]->requiresCopyBack(), c.saved);
        EXPECT_EQ(read(restored[0]->absoluteInternalPath()), copy) << "the working copy itself is kept";
    }
}

// Another program moved one opened file over another: both records now lead
// to one file. Neither's edits are set aside unseen: the moved file's record
// keeps its own name (its next save asks, since the file is gone there), and
// the other's next save asks, since its file was replaced.
TEST_F(FileDatabaseTest, AFileMovedOverAnotherLeavesBothRecordsToAsk)
{
    namespace fs = std::filesystem;
    auto db = database();
    std::map<std::string, std::shared_ptr<AppFileState>> records;
    for (const char* name : { "A.docx", "B.docx" }) {
        auto record = db->stateForPath(document(name, std::string("content of ") + name));
        record->prepareInternalFileWithProgress([](double, TransferState) { });
        run();
        std::ofstream(record->absoluteInternalPath()) << "edits of " << name;
        record->sessionDidSaveDoc(nullptr);
        records[name] = record;
    }
    ASSERT_TRUE(db->save());
    fs::rename(AppFileLocal::documentsPath() + "/A.docx", AppFileLocal::documentsPath() + "/B.docx");

    auto restored = relaunch();
    EXPECT_TRUE(recoveredFolders().empty()) << "nothing was set aside";
    ASSERT_EQ(restored->activeFiles().size(), 2u);
    for (const auto& [name, expected] : std::map<std::string, platform::Error> {
             { "A.docx", platform::FileError::make(platform::FileError::FileGone) },
             { "B.docx", platform::FileError::make(platform::FileError::ChangedByAnotherProgram) } }) {
        SCOPED_TRACE(name);
        auto found = restored->dictionary().find(AppFileLocal::documentFilePath(name));
        ASSERT_NE(found, restored->dictionary().end());
        auto record = found->second;
        EXPECT_TRUE(record->requiresCopyBack());
        EXPECT_EQ(read(record->absoluteInternalPath()), "edits of " + name);
        std::vector<bool> results;
        record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
        run();
        EXPECT_EQ(results, std::vector<bool> { false });
        EXPECT_EQ(record->copyBackError(), expected);
    }
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/B.docx"), "content of A.docx");
}

// The archive's write reports failure, and the user hears of it once, with
// the reason, until a write succeeds again.
TEST_F(FileDatabaseTest, AFailedWriteIsToldOnceWithItsReason)
{
    auto db = database();
    db->stateForPath(document("Report.docx"));
    ASSERT_TRUE(db->save());
    std::filesystem::remove(FileDatabase::dictionaryFile());
    std::filesystem::create_directory(FileDatabase::dictionaryFile());

    // The titles of the alerts shown one over the other, which then go.
    auto told = [this] {
        platform::MainQueue::main().advance(1);
        std::vector<std::string> titles;
        for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController()) {
            auto alert = std::dynamic_pointer_cast<ui::AlertController>(shown);
            titles.push_back(alert ? alert->title().value_or("") : "(not an alert)");
        }
        root->dismissViewController(false);
        platform::MainQueue::main().advance(1);
        return titles;
    };
    EXPECT_FALSE(db->save());
    db->stateForPath(document("Other.docx"));
    EXPECT_FALSE(db->save());
    run();
    EXPECT_EQ(told(), std::vector<std::string> { "Your list of documents could not be saved: A folder has that name." });

    std::filesystem::remove(FileDatabase::dictionaryFile());
    EXPECT_TRUE(db->save());
    EXPECT_EQ(relaunch()->recentFiles().size(), 2u);
    std::filesystem::remove(FileDatabase::dictionaryFile());
    std::filesystem::create_directory(FileDatabase::dictionaryFile());
    EXPECT_FALSE(database()->save());
    run();
    EXPECT_EQ(told().size(), 1u) << "a new failure after a good write is told again";
}

// An unreadable archive whose working copies cannot be set aside (an ordinary
// user's database folder that takes no new entries) leaves them where they
// are: the working-copy folder would let them be deleted, and nothing is.
TEST_F(FileDatabaseTest, AnUnreadableArchivesCopiesStayWhenTheyCannotBeSetAside)
{
    namespace fs = std::filesystem;
    auto db = database();
    auto record = db->stateForPath(document("Report.docx"));
    std::ofstream(record->absoluteInternalPath()) << "pending edits";
    db->save();
    std::ofstream(FileDatabase::dictionaryFile()) << "not an archive";

    bool root = ::geteuid() == 0;
    uid_t user = root ? 65534 : ::geteuid();
    if (root) {
        // The account must reach the database through the test's home.
        for (auto folder = fs::path(FileDatabase::databasePath()).parent_path();
             folder.string().size() >= TestEnvironment::home().size(); folder = folder.parent_path())
            fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(FileDatabase::databasePath()))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
        ASSERT_EQ(::chown(FileDatabase::databasePath().c_str(), user, user), 0);
    }
    fs::permissions(FileDatabase::databasePath(), fs::perms(0555));
    pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0))
            ::_exit(2);
        FileDatabase::resetSharedForTesting();
        FileDatabase::sharedFileDatabase();
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    fs::permissions(FileDatabase::databasePath(), fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_EQ(read(record->absoluteInternalPath()), "pending edits");
    EXPECT_TRUE(recoveredFolders().empty());
    EXPECT_EQ(read(FileDatabase::dictionaryFile()), "not an archive");
}

// A record whose working-copy or thumbnail name leads out of its folder is
// dropped before anything is read, written or deleted there.
TEST_F(FileDatabaseTest, RecordsWhoseNamesLeaveTheirFoldersAreDropped)
{
    auto target = document("Report.docx", "the user's own file");
    std::string escape = std::filesystem::relative(target->url()->path(), FileDatabase::filesDir()).string();
    std::string thumbEscape = std::filesystem::relative(target->url()->path(), FileDatabase::thumbsDir()).string();
    ASSERT_TRUE(escape.starts_with("../")) << escape;
    struct Case {
        std::string internal;
        std::string thumbnail;
    };
    const Case cases[] = {
        { escape, "thumb0.png" },
        { "Report0.docx", thumbEscape },
        { "..", "thumb0.png" },
        { ".", "thumb0.png" },
        { "", "thumb0.png" },
        { "Report0.docx", "" },
        { "sub/Report0.docx", "thumb0.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.internal + " | " + c.thumbnail);
        FileDatabase::resetSharedForTesting();
        std::filesystem::remove_all(FileDatabase::databasePath());
        auto db = database();
        auto bad = db->stateForPath(target);
        bad->setRelativeInternalPath(c.internal);
        bad->setThumbnailPath(c.thumbnail);
        auto good = db->stateForPath(document("Plain.docx"));
        std::ofstream(good->absoluteInternalPath()) << "working";
        db->save();

        auto restored = relaunch();
        ASSERT_EQ(restored->recentFiles().size(), 1u);
        EXPECT_EQ(restored->recentFiles()[0]->relativeInternalPath(), good->relativeInternalPath());
        // What the launch does with interrupted documents.
        for (const auto& record : restored->activeFiles())
            record->sessionDidClose();
        EXPECT_EQ(read(target->url()->path()), "the user's own file");
        EXPECT_TRUE(exists(FileDatabase::filesDir()));
        EXPECT_TRUE(exists(FileDatabase::thumbsDir()));
    }
}

// Links in place of the database's folders are not emptied: they could lead
// anywhere.
TEST_F(FileDatabaseTest, ARestoreNeverDeletesThroughALinkedFolder)
{
    document("Report.docx");
    database();
    std::filesystem::remove_all(FileDatabase::filesDir());
    std::filesystem::create_directory_symlink(AppFileLocal::documentsPath(), FileDatabase::filesDir());
    relaunch();
    EXPECT_TRUE(exists(AppFileLocal::documentsPath() + "/Report.docx"));
}

// However Documents is reached, through a linked Documents folder or a linked
// home, a file has one record across relaunches.
TEST_F(FileDatabaseTest, DocumentsOrHomeBehindALinkGiveOneRecordPerFile)
{
    const std::string home = TestEnvironment::home();
    TemporaryFolder links;
    std::filesystem::create_directory_symlink(home, links.file("home"));
    struct Case {
        std::string name;
        std::string orvantaHome;
        bool documentsLinked;
    };
    const Case cases[] = {
        { "Documents behind a link", home, true },
        { "home behind a link", links.file("home"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentOverride root("ORVANTA_HOME", c.orvantaHome.c_str());
        FileDatabase::resetSharedForTesting();
        std::filesystem::remove_all(FileDatabase::databasePath());
        std::filesystem::remove_all(home + "/Documents");
        std::filesystem::remove_all(home + "/RealDocuments");
        if (c.documentsLinked) {
            std::filesystem::create_directories(home + "/RealDocuments");
            std::filesystem::create_directory_symlink(home + "/RealDocuments", home + "/Documents");
        }
        // Links are looked at afresh from the next listing on, as after a start.
        AppFileLocal::documentFilePath("")->enumerateDir([](auto, auto) {});
        run();
        document("Report.docx");
        database()->stateForPath(AppFileLocal::documentFilePath("Report.docx"));
        for (int launch = 0; launch < 2; ++launch) {
            auto restored = relaunch();
            auto record = restored->stateForPath(AppFileLocal::documentFilePath("Report.docx"));
            EXPECT_EQ(restored->recentFiles().size(), 1u) << "launch " << launch;
            EXPECT_EQ(record->displayPath(), "Device Files/Report.docx");
        }
    }
    std::filesystem::remove_all(home + "/Documents");
    std::filesystem::remove_all(home + "/RealDocuments");
}

// Pending edits whose file another program deleted stay with that file's
// record, under its old name, even when a new file beside it took the freed
// inode; the newcomer is never taken for the deleted file.
TEST_F(FileDatabaseTest, PendingEditsOfADeletedFileStayWithItsRecord)
{
    auto db = database();
    auto record = db->stateForPath(document("Report.docx", "the report"));
    record->prepareInternalFileWithProgress([](double, TransferState) { });
    run();
    std::ofstream(record->absoluteInternalPath()) << "pending edits";
    record->sessionDidSaveDoc(nullptr);
    db->save();
    std::filesystem::remove(AppFileLocal::documentsPath() + "/Report.docx");
    document("Holiday.docx", "someone else's file");

    auto restored = relaunch();
    ASSERT_EQ(restored->recentFiles().size(), 1u);
    auto kept = restored->recentFiles().front();
    EXPECT_EQ(kept->displayPath(), "Device Files/Report.docx");
    EXPECT_FALSE(kept->relativeUserPath()->exists());
    EXPECT_TRUE(kept->requiresCopyBack());
    EXPECT_EQ(read(kept->absoluteInternalPath()), "pending edits");

    // The next save says the file is gone (the user is offered Save As) and
    // puts nothing in its place or over the newcomer.
    std::vector<bool> results;
    kept->sessionRequestedCopyBackOnCompletion([&results](bool ok) { results.push_back(ok); });
    run();
    EXPECT_EQ(results, std::vector<bool> { false });
    EXPECT_EQ(kept->copyBackError(), platform::FileError::make(platform::FileError::FileGone));
    EXPECT_FALSE(exists(AppFileLocal::documentsPath() + "/Report.docx"));
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Holiday.docx"), "someone else's file");
    EXPECT_TRUE(kept->requiresCopyBack());
}

TEST_F(FileDatabaseTest, RecordArchiveRoundTrip)
{
    auto db = database();
    auto record = db->stateForPath(document("Plan.docx"));
    record->sessionDidShowDoc(nullptr);
    record->sessionDidSaveDoc(nullptr);
    db->save();

    auto recent = relaunch()->recentFiles();
    ASSERT_EQ(recent.size(), 1u);
    auto restored = recent[0];
    EXPECT_TRUE(restored->relativeUserPath()->isEqual(*AppFileLocal::documentFilePath("Plan.docx")));
    EXPECT_TRUE(restored->requiresCopyBack());
    EXPECT_TRUE(restored->safeToLoad());
    ASSERT_TRUE(restored->lastViewed().has_value());
    EXPECT_NEAR(restored->lastViewed()->secondsSince1970(), record->lastViewed()->secondsSince1970(), 1e-3);
    EXPECT_EQ(restored->relativeInternalPath(), "Plan0.docx");
    EXPECT_EQ(restored->thumbnailPath(), record->thumbnailPath());
}
