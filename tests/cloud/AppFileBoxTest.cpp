/*
 * Exercises AppFileBox against a FakeBoxService. Each fixture points the shared BoxClient at the
 * fake's endpoints, gives it the fake's client id and secret, and signs in through the shared
 * SecretStore. On teardown it logs every account out and restores the endpoints from
 * ServiceSettings. Files are built from parallel, root-first lists of Box ids and names, then
 * driven through asynchronous listing, upload, download, delete, move, archiving and sign-in
 * calls. After each call the main queue is pumped until the completion arrives. Results are then
 * checked on both the file object and the fake's stored items.
 */
#include "cloud/AppFileBox.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/FailureReason.h"
#include "platform/base/MainQueue.h"
#include "services/ServiceSettings.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxClient.h"
#include "services/box/BoxUserClient.h"
#include "services/box/FakeBoxService.h"
#include "services/http/RetryWaits.h"
#include "storage/AppFileFactory.h"
#include "support/TestEnvironment.h"
#include "vexo/VEXODoc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unordered_map>

namespace orvanta {
namespace {

using services::box::BoxClient;
using test::FakeBoxService;
using test::TemporaryFolder;

// Upper bound handed to every runUntil wait. A completion that has not come by then makes the
// surrounding EXPECT or ASSERT fail instead of hanging the test.
constexpr double Timeout = 10;

// Reads in binary so downloaded bytes can be compared exactly with what the fake holds.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The two lists run root-first and in step: ids[i] is the Box id of the item named names[i]. Every
// call here passes lists of equal length.
std::shared_ptr<AppFileBox> boxFile(std::vector<std::string> ids, std::vector<std::string> names)
{
    return std::make_shared<AppFileBox>(std::move(ids), std::move(names));
}

// Unchecked downcast. It is applied only to refs that came from Box objects: root, parentDir,
// childWithName, enumerateDir results and copy.
std::shared_ptr<AppFileBox> asBox(const AppFileRef& file)
{
    return std::static_pointer_cast<AppFileBox>(file);
}

// Everything a transfer reported, checked against the TransferState sequence.
struct Reports {
    // Every (percent, state) report, in the order it arrived.
    std::vector<std::pair<double, TransferState>> calls;
    // Stays false until wait() starts pumping the queue. A report made synchronously inside the
    // transfer call therefore fails the first expectation below.
    bool returned = false;

    // The callback captures this, so the Reports object must outlive the transfer. Every test
    // keeps it alive through wait(), which pumps until the final report.
    TransferProgress progress()
    {
        return [this](double percent, TransferState state) {
            EXPECT_TRUE(returned) << "reported before the call returned";
            EXPECT_TRUE(calls.empty() || calls.back().second == TransferStateInProgress) << "report after the final one";
            calls.emplace_back(percent, state);
        };
    }
    // A transfer is over once its latest report is anything other than InProgress.
    bool finished() const { return !calls.empty() && calls.back().second != TransferStateInProgress; }
    // Pumps until the final report, then runs to idle so that a stray report after it trips the
    // check inside the callback. Every earlier report must be InProgress within 0..100, and the
    // final one, success or failure, must say 100. For example, (40, InProgress) then (100,
    // Succeeded) passes, while (100, Failed) followed by (100, InProgress) fails. Returns the
    // final state.
    TransferState wait()
    {
        returned = true;
        EXPECT_TRUE(platform::MainQueue::main().runUntil([this] { return finished(); }, Timeout));
        platform::MainQueue::main().runUntilIdle();
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, TransferStateInProgress);
            EXPECT_GE(calls[i].first, 0);
            EXPECT_LE(calls[i].first, 100);
        }
        EXPECT_EQ(calls.back().first, 100);
        return calls.back().second;
    }
};

class AppFileBoxTest : public testing::Test {
protected:
    // Members are built before this body runs, so fake.endpoints() is ready here. The endpoints
    // are set before the id, secret and sign-in, so those go to the fake.
    AppFileBoxTest()
    {
        auto& client = BoxClient::shared();
        client.setEndpoints(fake.endpoints());
        client.setClientIdAndSecret(FakeBoxService::ClientId, FakeBoxService::ClientSecret);
        FakeBoxService::signIn(services::auth::SecretStore::shared());
    }
    // Runs before the members are destroyed. The shared client is thus logged out and pointed back
    // at the configured service while the fake still exists, and the next test starts from
    // settings.
    ~AppFileBoxTest() override
    {
        auto& client = BoxClient::shared();
        client.logOutAll();
        client.setEndpoints(services::box::BoxEndpoints::fromSettings(services::ServiceSettings::shared()));
    }

    // Marks returned only after enumerateDir comes back, so a synchronous callback fails. It then
    // pumps to the first call and to idle to catch a second one, expecting exactly one. When error
    // is null the callback's error is dropped.
    std::vector<AppFileRef> list(AppFile& folder, std::optional<platform::Error>* error = nullptr)
    {
        int calls = 0;
        bool returned = false;
        std::vector<AppFileRef> children;
        folder.enumerateDir([&](std::vector<AppFileRef> found, std::optional<platform::Error> e) {
            EXPECT_TRUE(returned);
            ++calls;
            children = std::move(found);
            if (error)
                *error = e;
        });
        returned = true;
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return calls > 0; }, Timeout));
        platform::MainQueue::main().runUntilIdle();
        EXPECT_EQ(calls, 1);
        return children;
    }

    // Every upload reuses one source file in the temporary folder, overwriting it with content.
    // The call then returns the transfer's final state.
    TransferState upload(AppFile& file, const std::string& content)
    {
        auto source = folder.path() + "/upload-source";
        std::ofstream(source, std::ios::binary) << content;
        Reports reports;
        file.updateFromLocalFile(source, reports.progress());
        return reports.wait();
    }

    // Declared first, so it is constructed before the fixture body uses its endpoints and
    // destroyed after the other members.
    FakeBoxService fake;
    // Retries (of the 5xx a test answers with) go at once.
    test::RetryWaits retries;
    TemporaryFolder folder;
};

// A root has empty id and name lists. parentDir drops the last id and name:
// {"11","22"}/{"A","B.docx"} gives {"11"}/{"A"}, then an empty pair that equals the root. The
// display path joins "Box" with the names, e.g. "Box/A/B.docx".
TEST_F(AppFileBoxTest, PathsNamesAndFlags)
{
    auto root = AppFileBox::root();
    EXPECT_TRUE(root->pathIDs().empty() && root->pathNames().empty());
    EXPECT_TRUE(root->isDir());
    EXPECT_EQ(root->displayPath(), "Box");
    EXPECT_EQ(root->docType(), vexo::VEXODoc::docTypeFromFileExtension(""));
    EXPECT_FALSE(root->parentDir());
    EXPECT_TRUE(AppFileBox::boxFactory().root()->isEqual(*root));

    auto file = boxFile({ "11", "22" }, { "A", "B.docx" });
    EXPECT_EQ(file->displayPath(), "Box/A/B.docx");
    EXPECT_EQ(file->docType(), vexo::VEXODoc::docTypeFromFileExtension("B.docx"));
    EXPECT_EQ(file->type(), AppFileTypeBox);
    EXPECT_EQ(file->typeStr(), "box");
    EXPECT_FALSE(file->url());
    // A file made from ids alone has none of the listing's fields: it does not exist, is not a
    // folder, has size 0 and no date.
    EXPECT_FALSE(file->isReadonly() || file->isTemporary() || file->exists() || file->isDir());
    EXPECT_EQ(file->fileSize(), 0);
    EXPECT_FALSE(file->modDate());
    EXPECT_EQ(&file->factory(), &AppFileBox::boxFactory());

    auto parent = asBox(file->parentDir());
    EXPECT_EQ(parent->pathNames(), std::vector<std::string> { "A" });
    EXPECT_TRUE(parent->isDir());
    auto top = asBox(parent->parentDir());
    EXPECT_TRUE(top->pathIDs().empty() && top->isDir());
    EXPECT_TRUE(top->isEqual(*root));

    // A child named under a folder gets InvalidId as its last id until an upload gives it a real
    // one.
    auto child = asBox(parent->childWithName("new.xlsx"));
    EXPECT_EQ(child->pathIDs(), (std::vector<std::string> { "11", AppFileBox::InvalidId }));
    EXPECT_EQ(child->pathNames(), (std::vector<std::string> { "A", "new.xlsx" }));
    EXPECT_FALSE(child->isDir());
}

// Equality and hash go by the id list only. Names are ignored, while a different last id or a
// shorter list makes a different file. The unordered_map lookup through AppFileHash and
// AppFileEqual finds the renamed twin under the original's key.
TEST_F(AppFileBoxTest, IdentityIsTheListOfIdsExactly)
{
    auto a = boxFile({ "11", "22" }, { "A", "B.docx" });
    auto renamed = boxFile({ "11", "22" }, { "Other", "C.docx" });
    EXPECT_TRUE(a->isEqual(*renamed)) << "names take no part";
    EXPECT_EQ(a->hash(), renamed->hash());
    EXPECT_FALSE(a->isEqual(*boxFile({ "11", "23" }, { "A", "B.docx" })));
    EXPECT_FALSE(a->isEqual(*boxFile({ "22" }, { "B.docx" })));

    std::unordered_map<AppFileRef, int, AppFileHash, AppFileEqual> map;
    map[a] = 1;
    EXPECT_EQ(map.count(renamed), 1u);
}

TEST_F(AppFileBoxTest, ListsAFolderWithEveryItemAndItsFields)
{
    // The fake's folder "0" stands for the Box root, whose listing is requested as
    // /2.0/folders/0/items.
    auto work = fake.addFolder("0", "Work");
    fake.addFile(work, "plan.docx", "12345");
    auto old = fake.addFolder(work, "Old");
    fake.addFile("0", "top.txt", "x");

    auto top = list(*AppFileBox::root());
    // The indexes below rely on a listing keeping the order in which items were added to the fake.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_TRUE(fake.server.lastRequest("/2.0/folders/0/items"));
    auto folderItem = asBox(top[0]);
    EXPECT_TRUE(folderItem->isDir());
    EXPECT_EQ(folderItem->pathIDs(), std::vector<std::string> { work });

    auto children = list(*folderItem);
    ASSERT_EQ(children.size(), 2u);
    auto plan = asBox(children[0]);
    EXPECT_EQ(plan->pathIDs(), (std::vector<std::string> { work, fake.idOf(work, "plan.docx") }));
    EXPECT_EQ(plan->displayPath(), "Box/Work/plan.docx");
    EXPECT_FALSE(plan->isDir());
    // Five bytes, from the content "12345".
    EXPECT_EQ(plan->fileSize(), 5);
    ASSERT_TRUE(plan->modDate());
    // The expected date is FakeBoxService::ModifiedAt plus the item's numeric id. Each item thus
    // has its own time, and a date taken from the wrong item would show.
    EXPECT_EQ(plan->modDate()->secondsSince1970(), FakeBoxService::ModifiedAt + std::stoll(plan->pathIDs().back()));
    EXPECT_TRUE(children[1]->isDir());
    EXPECT_EQ(asBox(children[1])->pathIDs().back(), old);
}

TEST_F(AppFileBoxTest, AFailedListingOrAFolderGoneByTheAnswerGivesNothing)
{
    fake.addFile("0", "a.docx", "a");
    // Every request now answers 500. The listing gives no items and an error carrying that status,
    // and failWith(0) below turns the failing off.
    fake.failWith(500);
    std::optional<platform::Error> error;
    EXPECT_TRUE(list(*AppFileBox::root(), &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 500);
    fake.failWith(0);

    bool done = false;
    // With failing off, a root listing is expected to complete with an empty list and no error.
    AppFileBox::root()->enumerateDir([&](std::vector<AppFileRef> found, std::optional<platform::Error> e) {
        done = true;
        EXPECT_TRUE(found.empty());
        EXPECT_FALSE(e);
    });
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, Timeout));
}

TEST_F(AppFileBoxTest, AFirstUploadCreatesTheFileAndLaterOnesAddVersions)
{
    auto work = fake.addFolder("0", "Work");
    struct Case {
        std::shared_ptr<AppFileBox> folder;
        std::string parentId;
    };
    // Runs once under the root, whose fake id is "0", and once under a subfolder made from its id.
    for (const auto& [parentFolder, parentId] : std::vector<Case> {
             { AppFileBox::root(), "0" },
             { boxFile({ work }, { "Work" }), work },
         }) {
        auto file = asBox(parentFolder->childWithName("new.docx"));
        auto twin = asBox(parentFolder->childWithName("new.docx"));
        // The copy is taken while the file still holds the placeholder, to show that the upload
        // fills in only the object it was called on.
        auto earlierCopy = file->copy();
        EXPECT_TRUE(file->isEqual(*twin));

        // The first upload creates the item. The file's last id then becomes the fake's new id, so
        // it no longer equals the twin made at the same time.
        EXPECT_EQ(upload(*file, "one"), TransferStateSucceeded);
        const auto id = fake.idOf(parentId, "new.docx");
        ASSERT_FALSE(id.empty()) << "created in " << parentId;
        EXPECT_EQ(file->pathIDs().back(), id);
        EXPECT_EQ(file->pathNames().back(), "new.docx");
        EXPECT_FALSE(file->isEqual(*twin));
        EXPECT_EQ(asBox(earlierCopy)->pathIDs().back(), AppFileBox::InvalidId) << "copies keep the placeholder";

        // A later upload from the same object adds a version to the same id rather than making a
        // second item.
        EXPECT_EQ(upload(*file, "two"), TransferStateSucceeded);
        EXPECT_EQ(fake.item(id)->content, "two");
        EXPECT_EQ(fake.item(id)->versions, 2);
        EXPECT_EQ(fake.idOf(parentId, "new.docx"), id);

        // The twin still has the placeholder, and the name is taken now: told
        // as the file changed on Box, in Box's words.
        EXPECT_EQ(upload(*twin, "three"), TransferStateFailed);
        EXPECT_EQ(twin->pathIDs().back(), AppFileBox::InvalidId);
        ASSERT_TRUE(twin->lastTransferError());
        EXPECT_EQ(twin->lastTransferError()->code(), platform::FileError::ChangedOnService);
        EXPECT_NE(twin->lastTransferError()->localizedDescription().find("item_name_in_use"), std::string::npos);
        // Overwriting makes it a new version of the file that holds the name.
        twin->overwriteOnNextCopyIn();
        // After overwriteOnNextCopyIn the twin takes the existing item's id and its upload becomes
        // version 3 of that item.
        EXPECT_EQ(upload(*twin, "three"), TransferStateSucceeded);
        EXPECT_EQ(twin->pathIDs().back(), id);
        EXPECT_EQ(fake.item(id)->content, "three");
        EXPECT_EQ(fake.item(id)->versions, 3);
    }
}

TEST_F(AppFileBoxTest, TheFinalUploadReportComesWhenTheObjectIsGone)
{
    auto source = folder.path() + "/source";
    std::ofstream(source) << "content";
    Reports reports;
    // The child returned by childWithName is a temporary released at the end of this statement.
    // The final report must still arrive and the file must still be created.
    AppFileBox::root()->childWithName("gone.docx")->updateFromLocalFile(source, reports.progress());
    EXPECT_EQ(reports.wait(), TransferStateSucceeded);
    EXPECT_FALSE(fake.idOf("0", "gone.docx").empty());
}

TEST_F(AppFileBoxTest, DownloadsAndDeletesByTheLastId)
{
    // 50000 bytes, well above the sizes in the other tests, so the download is checked on more
    // than a few bytes.
    auto id = fake.addFile("0", "a.docx", std::string(50000, 'q'));
    auto file = boxFile({ id }, { "a.docx" });
    auto target = folder.path() + "/a.docx";
    Reports reports;
    file->copyToLocalFile(target, reports.progress());
    EXPECT_EQ(reports.wait(), TransferStateSucceeded);
    EXPECT_EQ(readFile(target), std::string(50000, 'q'));

    Reports missing;
    // A placeholder has no real id. Its download fails with Box's own not_found answer, carried in
    // the error text.
    auto placeholder = AppFileBox::root()->childWithName("x.docx");
    placeholder->copyToLocalFile(folder.path() + "/x", missing.progress());
    EXPECT_EQ(missing.wait(), TransferStateFailed);
    ASSERT_TRUE(placeholder->lastTransferError());
    EXPECT_EQ(placeholder->lastTransferError()->localizedDescription(), "Box answered: Not Found (not_found)");

    // The first delete removes the item and reports true. The second finds nothing and reports
    // false. Neither reports before deleteFileOnCompletion returns.
    for (bool expected : { true, false }) {
        std::optional<bool> deleted;
        file->deleteFileOnCompletion([&](bool success) { deleted = success; });
        EXPECT_FALSE(deleted);
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return deleted.has_value(); }, Timeout));
        EXPECT_EQ(*deleted, expected);
    }
    EXPECT_FALSE(fake.item(id));
}

TEST_F(AppFileBoxTest, ArchivesIdsNamesAndListingFields)
{
    fake.addFile("0", "a.docx", "abc");
    auto listed = list(*AppFileBox::root());
    ASSERT_EQ(listed.size(), 1u);

    // Registers the decoder under AppFileBox::ClassName so unarchiveRootObject can rebuild the
    // object.
    platform::KeyedUnarchiver::registerClass(AppFileBox::ClassName,
        [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> {
            return AppFileBox::decode(coder);
        });
    // Three kinds are round-tripped: a listed file carrying size and date, the root, and a
    // placeholder child.
    for (const auto& original : { asBox(listed[0]), AppFileBox::root(),
             asBox(AppFileBox::root()->childWithName("new.docx")) }) {
        auto back = std::dynamic_pointer_cast<AppFileBox>(
            platform::KeyedUnarchiver::unarchiveRootObject(platform::KeyedArchiver::archivedDataWithRootObject(*original)));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*original));
        EXPECT_EQ(back->pathNames(), original->pathNames());
        EXPECT_EQ(back->isDir(), original->isDir());
        EXPECT_EQ(back->fileSize(), original->fileSize());
        EXPECT_EQ(back->modDate(), original->modDate());

        auto copy = asBox(original->copy());
        EXPECT_TRUE(copy->isEqual(*original));
        EXPECT_EQ(copy->isDir(), original->isDir());
        EXPECT_EQ(copy->fileSize(), original->fileSize());
    }
}

TEST_F(AppFileBoxTest, SignInAndLogOutGoThroughTheBoxClient)
{
    // The outer optional records that the completion ran. The inner one is the error it was given.
    std::optional<std::optional<platform::Error>> result;
    // The fixture has already signed in, so the completion comes on a later turn with no error.
    AppFileBox::boxFactory().authenticateFromVc(nullptr, [&](std::optional<platform::Error> error) { result = error; });
    EXPECT_FALSE(result);
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return result.has_value(); }, Timeout));
    EXPECT_FALSE(*result) << "already signed in";

    // After logOut the shared client is signed out, and a download then ends Failed instead of
    // reaching the fake.
    AppFileBox::boxFactory().logOut();
    EXPECT_FALSE(BoxClient::shared().isSignedIn());
    Reports reports;
    boxFile({ "1" }, { "a" })->copyToLocalFile(folder.path() + "/a", reports.progress());
    EXPECT_EQ(reports.wait(), TransferStateFailed);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A rename or move is Box's update of the same file (PUT /files/:id): its id
// stays, nothing is uploaded or deleted. The same name asks nothing, a change
// of case alone is a rename, and a name another file has is refused.
TEST_F(AppFileBoxTest, ARenameIsAnUpdateOfTheSameFile)
{
    const auto folder = fake.addFolder("0", "Folder");
    // Each case says whether the move goes into the other folder, which name it asks for, whether
    // it should succeed, and how many renames the fake should count.
    struct Case {
        bool intoFolder;
        std::string toName;
        bool ok;
        int renames;
    };
    int n = 0;
    for (const auto& [intoFolder, toName, ok, renames] : std::vector<Case> {
             { false, "Report.docx", true, 0 },
             { false, "report.docx", true, 1 },
             { false, "Notes.docx", true, 1 },
             { true, "Report.docx", true, 1 },
             { false, "other.DOCX", false, 0 },
         }) {
        // Each case gets a fresh folder, so names left by earlier cases cannot clash.
        const auto top = fake.addFolder("0", "case" + std::to_string(++n));
        fake.addFile(top, "Other.docx", "other");
        const auto id = fake.addFile(top, "Report.docx", "report");
        const int before = fake.renames();
        // The names given do not match the fake's folder name. Only the ids identify the items.
        auto source = boxFile({ top, id }, { "case", "Report.docx" });
        auto parent = intoFolder ? boxFile({ folder }, { "Folder" }) : boxFile({ top }, { "case" });
        auto destination = asBox(parent->childWithName(toName));
        std::optional<bool> moved;
        source->moveToFile(destination, [&](bool done) { moved = done; });
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return moved.has_value(); }, Timeout));
        EXPECT_EQ(*moved, ok) << toName;
        ASSERT_TRUE(fake.item(id)) << toName << ": never deleted";
        // "other.DOCX" differs from "Other.docx" only in case, yet it is refused. The fake
        // therefore treats names that differ only in case as the same name, while the file's own
        // "report.docx" is still a rename.
        EXPECT_EQ(fake.item(id)->name, ok ? toName : "Report.docx");
        EXPECT_EQ(fake.item(id)->parentId, ok && intoFolder ? folder : top);
        EXPECT_EQ(fake.item(id)->versions, 1) << toName << ": nothing uploaded";
        EXPECT_EQ(fake.renames() - before, renames) << toName;
        // On success the destination object takes the source's id, the item being the same one.
        if (ok)
            EXPECT_EQ(destination->pathIDs().back(), id);
        else
            EXPECT_NE(source->lastTransferError()->localizedDescription().find("item_name_in_use"), std::string::npos);
    }
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A download is put in place only when it comes to the size and SHA-1 Box
// lists; one that ended early is a failed download with nothing left at the
// destination.
TEST_F(AppFileBoxTest, ADownloadIsTakenOnlyWhenWhole)
{
    const auto id = fake.addFile("0", "Paper.pdf", std::string(4000, 'p'));
    auto paper = boxFile({ id }, { "Paper.pdf" });
    const auto local = folder.path() + "/Paper.pdf";
    // The fault cuts the content answer short, so the size and SHA-1 check fails the download.
    fake.inject("content", FakeBoxService::Fault::halfContent());
    Reports cut;
    paper->copyToLocalFile(local, cut.progress());
    EXPECT_EQ(cut.wait(), TransferStateFailed);
    EXPECT_FALSE(std::filesystem::exists(local));
    // The etag is recorded only from a download that was taken.
    EXPECT_TRUE(paper->etag().empty()) << "nothing read, nothing to guard";

    Reports whole;
    paper->copyToLocalFile(local, whole.progress());
    EXPECT_EQ(whole.wait(), TransferStateSucceeded);
    std::ifstream in(local, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4000, 'p'));
}

// A new version carries the etag Box gave when the file was last read or
// written here: a version someone else saved meanwhile is told as a change on
// the service and kept, until the user chooses to overwrite it. The program's
// own earlier version whose answer was lost is no such change.
TEST_F(AppFileBoxTest, ANewVersionNeverWritesOverSomeoneElses)
{
    for (bool chunked : { false, true }) {
        SCOPED_TRACE(chunked ? "chunked" : "direct");
        if (chunked) {
            // On the chunked pass every content string below is longer than 8 bytes, the
            // single-upload limit set here. Uploads therefore take the chunked path, whose last
            // request is the commit the fault targets.
            fake.setSizes(8, 8, 4);
            BoxClient::shared().authorizedClient()->setSingleUploadLimit(8);
        }
        const auto id = fake.addFile("0", chunked ? "Big.docx" : "Plan.docx", "plan");
        auto plan = boxFile({ id }, { "Plan.docx" });
        Reports opened;
        // Opening the file by download gives it the etag that its next upload carries.
        plan->copyToLocalFile(folder.path() + (chunked ? "/big" : "/plan"), opened.progress());
        ASSERT_EQ(opened.wait(), TransferStateSucceeded);
        ASSERT_EQ(upload(*plan, "mine one is long"), TransferStateSucceeded);
        // The fake carries out the next upload but loses its answer. The save after it must take
        // that version as its own, not as someone else's.
        fake.inject(chunked ? "commit" : "upload", FakeBoxService::Fault::lostAnswer());
        ASSERT_EQ(upload(*plan, "mine two is long"), TransferStateSucceeded) << "its own version is no change";
        ASSERT_EQ(upload(*plan, "mine three is long"), TransferStateSucceeded);

        // A version saved by someone else on the service: the next upload is refused and their
        // content stays.
        fake.changeFile(id, "theirs, also long");
        EXPECT_EQ(upload(*plan, "mine four is long"), TransferStateFailed);
        EXPECT_EQ(fake.item(id)->content, "theirs, also long");
        ASSERT_TRUE(plan->lastTransferError());
        EXPECT_EQ(plan->lastTransferError()->code(), platform::FileError::ChangedOnService);

        // Overwriting is a one-time choice that lets the next upload replace their version.
        plan->overwriteOnNextCopyIn();
        EXPECT_EQ(upload(*plan, "mine four is long"), TransferStateSucceeded);
        EXPECT_EQ(fake.item(id)->content, "mine four is long");
    }
}

}  // namespace
}  // namespace orvanta
