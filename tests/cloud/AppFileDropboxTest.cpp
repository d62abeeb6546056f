/*
 * Exercises AppFileDropbox against a FakeDropboxService. The fixture points the shared
 * DropboxClient at the fake's endpoints, sets the fake's app key, links an account in the shared
 * SecretStore and registers the archive decoder. Teardown unlinks, restores the configured
 * endpoints and resets the Application. Files are identified by root-first lists of path names.
 * Tests drive listing with paging and token refresh, downloads, revision-guarded uploads, moves,
 * deletes, cancellation and sign-in. For sign-in, a recording URL opener captures the browser
 * page, and the test calls the redirect itself. Helpers pump the main queue until each completion
 * comes.
 */
#include "cloud/AppFileDropbox.h"

#include "app/AppDelegate.h"
#include "platform/base/FailureReason.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/RecordingUrlOpener.h"
#include "services/ServiceSettings.h"
#include "services/auth/SecretStore.h"
#include "services/dropbox/DropboxClient.h"
#include "services/auth/OAuthError.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"
#include "services/dropbox/FakeDropboxService.h"
#include "services/http/RetryWaits.h"
#include "storage/AppFileFactory.h"
#include "support/TestEnvironment.h"
#include "vexo/VEXODoc.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvanta {
namespace {

using services::dropbox::DropboxClient;
using test::FakeDropboxService;
using test::TemporaryFolder;

// Upper bound for every runUntil wait in these tests.
constexpr double Timeout = 10;

// Binary read, so downloaded bytes compare exactly.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names run root-first without separators. The object's path joins them with "/", so
// {"Work","Q3","plan.xlsx"} gives "/Work/Q3/plan.xlsx".
std::shared_ptr<AppFileDropbox> dropboxFile(std::vector<std::string> names)
{
    return std::make_shared<AppFileDropbox>(std::move(names));
}

// Everything a transfer reported, checked against the TransferState sequence.
struct Reports {
    std::vector<std::pair<double, TransferState>> calls;
    bool returned = false;

    // The callback captures this, so the Reports object must live until its final report.
    TransferProgress progress()
    {
        return [this](double percent, TransferState state) {
            EXPECT_TRUE(returned) << "reported before the call returned";
            EXPECT_TRUE(calls.empty() || calls.back().second == TransferStateInProgress) << "report after the final one";
            calls.emplace_back(percent, state);
        };
    }
    bool finished() const { return !calls.empty() && calls.back().second != TransferStateInProgress; }
    // Besides the state order, progress may never go back: 30 followed by 20 fails the GE check.
    // The final report must say 100 whatever its state.
    void wait()
    {
        returned = true;
        // This is an ASSERT, so on timeout wait() returns early and skips the checks below.
        ASSERT_TRUE(platform::MainQueue::main().runUntil([this] { return finished(); }, Timeout));
        platform::MainQueue::main().runUntilIdle();
        double last = 0;
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, TransferStateInProgress);
            EXPECT_GE(calls[i].first, last);
            EXPECT_LE(calls[i].first, 100);
            last = calls[i].first;
        }
        EXPECT_EQ(calls.back().first, 100);
    }
    // Read only after wait() has seen the final report.
    TransferState final() const { return calls.back().second; }
};

class AppFileDropboxTest : public testing::Test {
protected:
    AppFileDropboxTest()
    {
        auto& client = DropboxClient::shared();
        client.setEndpoints(fake.endpoints());
        client.setupWithAppKey(FakeDropboxService::AppKey);
        FakeDropboxService::link(services::auth::SecretStore::shared());
        // Registered in every fixture so that archive round-trips can rebuild AppFileDropbox
        // objects by class name.
        platform::KeyedUnarchiver::registerClass(AppFileDropbox::ClassName,
            [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> {
                return AppFileDropbox::decode(coder);
            });
    }
    ~AppFileDropboxTest() override
    {
        auto& client = DropboxClient::shared();
        client.unlinkAndResetClients();
        client.setEndpoints(services::dropbox::DropboxEndpoints::fromSettings(services::ServiceSettings::shared()));
        // The sign-in fixture installs an application delegate, and resetting here keeps it from
        // reaching later tests.
        ui::Application::shared().reset();
    }

    // Same discipline as the Box helper. The callback may not run before enumerateDir returns,
    // must run exactly once, and copies its error out only when asked.
    std::vector<AppFileRef> list(AppFileDropbox& folder, std::optional<platform::Error>* error = nullptr)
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

    // Reads the dropbox-api-arg header of the last /2/files/upload request. Returns its "mode"
    // dumped as JSON text, plain "add" when no mode was sent, and nullopt when nothing was
    // uploaded. A mode sent as the string "add" would dump with quotes, so a comparison with "add"
    // passes only when the mode was left out.
    std::optional<std::string> uploadMode()
    {
        auto request = fake.server.lastRequest("/2/files/upload");
        if (!request)
            return std::nullopt;
        auto argument = nlohmann::json::parse(request->header("dropbox-api-arg"));
        return argument.contains("mode") ? argument["mode"].dump() : "add";
    }

    FakeDropboxService fake;
    // Retries (of the 5xx a test answers with) go at once.
    test::RetryWaits retries;
    TemporaryFolder folder;
};

// The root has an empty path and displays as "DropBox". Every other file displays as "Dropbox/"
// followed by its names.
TEST_F(AppFileDropboxTest, PathsNamesAndFlagsFollowTheNames)
{
    auto root = AppFileDropbox::root();
    EXPECT_EQ(root->path(), "");
    EXPECT_EQ(root->displayPath(), "DropBox");
    EXPECT_TRUE(root->isDir());
    EXPECT_FALSE(root->parentDir());

    struct Case {
        std::vector<std::string> names;
        std::string path;
        std::string displayPath;
    };
    for (const auto& [names, path, displayPath] : std::vector<Case> {
             { { "a.docx" }, "/a.docx", "Dropbox/a.docx" },
             { { "Work", "Q3", "plan.xlsx" }, "/Work/Q3/plan.xlsx", "Dropbox/Work/Q3/plan.xlsx" },
             { { "Ünï côde" }, "/Ünï côde", "Dropbox/Ünï côde" },
         }) {
        auto file = dropboxFile(names);
        EXPECT_EQ(file->path(), path);
        EXPECT_EQ(file->displayPath(), displayPath);
        EXPECT_FALSE(file->isDir());
        EXPECT_EQ(file->docType(), vexo::VEXODoc::docTypeFromFileExtension(names.back()));
    }

    auto file = dropboxFile({ "a.docx" });
    EXPECT_EQ(file->type(), AppFileTypeDropbox);
    EXPECT_EQ(file->typeStr(), "dropbox");
    EXPECT_FALSE(file->url());
    // A file made from names alone has none of the listing's fields and no revision.
    EXPECT_FALSE(file->isReadonly() || file->isTemporary() || file->exists());
    EXPECT_EQ(file->fileSize(), 0);
    EXPECT_FALSE(file->modDate());
    EXPECT_FALSE(file->rev());
    EXPECT_EQ(&file->factory(), &AppFileDropbox::dropboxFactory());

    // A parent built from a path equals the root but is not marked as a folder, since nothing
    // listed it.
    auto parent = file->parentDir();
    ASSERT_TRUE(parent);
    EXPECT_TRUE(parent->isEqual(*root));
    EXPECT_FALSE(parent->isDir()) << "a parent made from a path is not known to be a folder";
    auto child = root->childWithName("b.pptx");
    EXPECT_TRUE(child->isEqual(*dropboxFile({ "b.pptx" })));
    EXPECT_FALSE(child->isDir());
    // childWithName appends the name to the folder's list, and parentDir drops it again.
    auto deep = dropboxFile({ "Work", "Q3" })->childWithName("plan.xlsx");
    EXPECT_EQ(std::static_pointer_cast<AppFileDropbox>(deep)->path(), "/Work/Q3/plan.xlsx");
    EXPECT_EQ(std::static_pointer_cast<AppFileDropbox>(deep->parentDir())->pathComponents(),
        (std::vector<std::string> { "Work", "Q3" }));
}

// Equality and hash go by the exact name list. Case counts, the revision is ignored, and one name
// holding "Work/a.docx" is not the same as the two names "Work" and "a.docx".
TEST_F(AppFileDropboxTest, IdentityIsTheListOfNamesExactly)
{
    auto a = dropboxFile({ "Work", "a.docx" });
    auto same = dropboxFile({ "Work", "a.docx" });
    same->setRev("rev9");
    EXPECT_TRUE(a->isEqual(*same)) << "the revision takes no part";
    EXPECT_EQ(a->hash(), same->hash());
    EXPECT_FALSE(a->isEqual(*dropboxFile({ "work", "a.docx" }))) << "names are compared case-sensitively";
    EXPECT_FALSE(a->isEqual(*dropboxFile({ "Work/a.docx" })));
    EXPECT_FALSE(a->isEqual(*dropboxFile({ "Work" })));

    std::unordered_map<AppFileRef, int, AppFileHash, AppFileEqual> map;
    map[a] = 1;
    EXPECT_EQ(map.count(same), 1u);
}

// A copy keeps what the listing gave (size 3 from "abc", date, folder flag) but starts with no
// revision and no client. Its uploads therefore cannot carry the original's revision.
TEST_F(AppFileDropboxTest, ACopyKeepsTheListingFieldsButNoRevisionOrClient)
{
    fake.addFile("/a.docx", "abc");
    auto children = list(*AppFileDropbox::root());
    ASSERT_EQ(children.size(), 1u);
    auto listed = std::static_pointer_cast<AppFileDropbox>(children[0]);
    listed->setRev("rev1");
    // Succeeds here because the fixture linked an account.
    listed->ensureClient();
    ASSERT_TRUE(listed->client());

    auto twin = std::static_pointer_cast<AppFileDropbox>(listed->copy());
    EXPECT_NE(twin, listed);
    EXPECT_TRUE(twin->isEqual(*listed));
    EXPECT_EQ(twin->fileSize(), 3);
    EXPECT_EQ(twin->modDate(), listed->modDate());
    EXPECT_EQ(twin->isDir(), listed->isDir());
    EXPECT_FALSE(twin->rev());
    EXPECT_FALSE(twin->client());
}

TEST_F(AppFileDropboxTest, TheArchiveKeepsEveryFieldUnderItsKey)
{
    auto file = dropboxFile({ "Work", "a.docx" });
    file->setRev("015f1a2b");
    auto folderItem = AppFileDropbox::root();

    // The archive is JSON text. The object sits under "$root" with its class name and one key per
    // field.
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(*file);
    auto json = nlohmann::json::parse(std::string(data.begin(), data.end()))["$root"];
    EXPECT_EQ(json["$class"], "AppFileDropbox");
    EXPECT_EQ(json["PathNamesKey"], nlohmann::json({ "Work", "a.docx" }));
    EXPECT_EQ(json["RevKey"], "015f1a2b");
    EXPECT_EQ(json["IsDirKey"], false);
    EXPECT_EQ(json["FileSizeKey"], 0);

    auto back = std::dynamic_pointer_cast<AppFileDropbox>(platform::KeyedUnarchiver::unarchiveRootObject(data));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*file));
    EXPECT_EQ(back->rev(), "015f1a2b");

    // The root round-trips as an empty name list marked as a folder, with no revision.
    auto root = std::dynamic_pointer_cast<AppFileDropbox>(
        platform::KeyedUnarchiver::unarchiveRootObject(platform::KeyedArchiver::archivedDataWithRootObject(*folderItem)));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->pathComponents().empty());
    EXPECT_TRUE(root->isDir());
    EXPECT_FALSE(root->rev());
}

TEST_F(AppFileDropboxTest, ListingMakesChildrenOfEveryPageAndSkipsDeletedOnes)
{
    fake.addFolder("/Work");
    fake.addFile("/Work/a.docx", "12345");
    fake.addFolder("/Work/Old");
    // A deleted entry in the listing is skipped, so the folder yields two children, not three.
    fake.addDeleted("/Work/gone.docx");

    std::optional<platform::Error> error;
    auto children = list(*dropboxFile({ "Work" }), &error);
    EXPECT_FALSE(error);
    ASSERT_EQ(children.size(), 2u);
    std::map<std::string, std::shared_ptr<AppFileDropbox>> byName;
    for (const auto& child : children) {
        auto dropbox = std::dynamic_pointer_cast<AppFileDropbox>(child);
        ASSERT_TRUE(dropbox);
        byName[dropbox->pathComponents().back()] = dropbox;
    }
    auto file = byName.at("a.docx");
    EXPECT_EQ(file->pathComponents(), (std::vector<std::string> { "Work", "a.docx" }));
    EXPECT_FALSE(file->isDir());
    EXPECT_EQ(file->fileSize(), 5);
    ASSERT_TRUE(file->modDate());
    EXPECT_EQ(file->modDate()->secondsSince1970(), FakeDropboxService::ModifiedAt);
    auto sub = byName.at("Old");
    EXPECT_TRUE(sub->isDir());
    // A folder from the listing has size 0 and no date.
    EXPECT_EQ(sub->fileSize(), 0);
    EXPECT_FALSE(sub->modDate());

    // Page by page, the deleted entry's page included, up to the last one.
    fake.setPageSize(1);
    EXPECT_EQ(list(*dropboxFile({ "Work" }), &error).size(), 2u);
    EXPECT_FALSE(error);
    EXPECT_EQ(fake.server.requestCount("/2/files/list_folder/continue"), 2u);
    auto last = fake.server.lastRequest("/2/files/list_folder/continue");
    ASSERT_TRUE(last);
    EXPECT_EQ(nlohmann::json::parse(last->body)["cursor"], "2:/Work");

    // A page that fails fails the listing: no part of a folder passes for all of it.
    fake.inject("files/list_folder/continue", FakeDropboxService::Fault::serverError(503), 6);
    EXPECT_TRUE(list(*dropboxFile({ "Work" }), &error).empty());
    EXPECT_TRUE(error);
}

TEST_F(AppFileDropboxTest, ARefusedOrFailedListingIsAnErrorInTheServicesWords)
{
    std::optional<platform::Error> error;
    // A path the service refuses comes back as its 409 with the service's path/not_found/ summary
    // in the message.
    EXPECT_TRUE(list(*dropboxFile({ "No such folder" }), &error).empty());
    ASSERT_TRUE(error) << "a folder the service refuses is not shown as empty";
    EXPECT_EQ(error->code(), 409);
    EXPECT_NE(error->localizedDescription().find("path/not_found/"), std::string::npos)
        << error->localizedDescription();

    fake.failWith(503);
    EXPECT_TRUE(list(*AppFileDropbox::root(), &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 503);

    fake.failWith(0);
    // With no linked account the listing must still call back, with an error.
    DropboxClient::shared().unlinkAndResetClients();
    EXPECT_TRUE(list(*AppFileDropbox::root(), &error).empty());
    EXPECT_TRUE(error) << "with no account linked the listing still completes, with an error";
}

TEST_F(AppFileDropboxTest, ATokenRefusedInTheMiddleOfAListingIsRefreshedUnseenAndOnlyARevokedGrantSignsOut)
{
    fake.addFolder("/Work");
    for (const char* name : { "a.docx", "b.docx", "c.docx", "d.docx", "e.docx" })
        fake.addFile(std::string("/Work/") + name, "x");
    // Five files at two per page take one list_folder call and two continue calls. The continue
    // answered with an expired token is sent once more after the refresh, giving three continue
    // calls in all.
    fake.setPageSize(2);
    fake.inject("files/list_folder/continue", FakeDropboxService::Fault::expiredToken());

    std::optional<platform::Error> error;
    EXPECT_EQ(list(*dropboxFile({ "Work" }), &error).size(), 5u);
    EXPECT_FALSE(error) << error->localizedDescription();
    EXPECT_EQ(fake.server.requestCount("/oauth2/token"), 1u) << "one refresh";
    EXPECT_EQ(fake.server.requestCount("/2/files/list_folder/continue"), 3u) << "the refused page once more";

    // A grant the user revoked: the refresh is refused, the place is signed
    // out, and the listing says so (once, with no second try).
    fake.revoke();
    EXPECT_TRUE(list(*dropboxFile({ "Work" }), &error).empty());
    ASSERT_TRUE(error);
    EXPECT_TRUE(services::auth::OAuthError::is(*error, services::auth::OAuthError::InvalidGrant))
        << error->localizedDescription();
    EXPECT_FALSE(DropboxClient::shared().isLinked());
    EXPECT_EQ(fake.server.requestCount("/oauth2/token"), 2u);
}

TEST_F(AppFileDropboxTest, ACancelledDownloadStopsAndWritesNothingAtTheDestinationAfterwards)
{
    const std::string content(256 * 1024, 'd');
    fake.addFile("/Big.docx", content);
    // The fault holds the download's answer back until releaseStalls, leaving time to cancel in
    // the middle.
    fake.inject("files/download", FakeDropboxService::Fault::stall());
    auto file = dropboxFile({ "Big.docx" });
    const auto destination = folder.file("Big.docx");

    Reports download;
    file->copyToLocalFile(destination, download.progress());
    // Set by hand because runUntil below pumps the queue before wait() would set it, and progress
    // reports come during that pumping.
    download.returned = true;
    ASSERT_TRUE(platform::MainQueue::main().runUntil(
        [&] { return fake.stalledAnswers() > 0 && !download.calls.empty(); },
        Timeout))
        << "the first half never arrived";
    // Cancelling must end the transfer as Failed with an HTTP cancellation error.
    file->cancelTransfers();
    download.wait();
    EXPECT_EQ(download.final(), TransferStateFailed);
    ASSERT_TRUE(file->lastTransferError());
    EXPECT_TRUE(services::http::HttpError::isCancellation(*file->lastTransferError()));

    // The user puts a file of that name there; the service then sends the rest.
    std::ofstream(destination) << "the user's own";
    fake.releaseStalls();
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(readFile(destination), "the user's own");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator {}), 1)
        << "the partial download is gone";
    // A download that did not finish leaves no revision.
    EXPECT_FALSE(file->rev());
}

TEST_F(AppFileDropboxTest, ADownloadReportsProgressAndKeepsTheRevisionForTheNextUpload)
{
    std::string content(200000, 'd');
    auto rev = fake.addFile("/a.docx", content);
    // A stale local file already sits at the destination, and the download must replace it.
    std::ofstream(folder.file("work.docx")) << "stale";

    auto file = dropboxFile({ "a.docx" });
    Reports download;
    file->copyToLocalFile(folder.file("work.docx"), download.progress());
    download.wait();
    EXPECT_EQ(download.final(), TransferStateSucceeded);
    EXPECT_EQ(readFile(folder.file("work.docx")), content);
    // The revision of the downloaded content is kept so the next upload can guard it.
    EXPECT_EQ(file->rev(), rev);

    std::ofstream(folder.file("work.docx")) << "edited";
    Reports upload;
    file->updateFromLocalFile(folder.file("work.docx"), upload.progress());
    upload.wait();
    EXPECT_EQ(upload.final(), TransferStateSucceeded);
    // The upload goes in update mode naming the revision that was read. Afterwards the file holds
    // the new revision the service gave.
    EXPECT_EQ(uploadMode(), nlohmann::json({ { ".tag", "update" }, { "update", rev } }).dump());
    EXPECT_EQ(fake.item("/a.docx")->content, "edited");
    EXPECT_EQ(file->rev(), fake.item("/a.docx")->rev);
    EXPECT_NE(file->rev(), rev);
}

TEST_F(AppFileDropboxTest, UploadsWithoutARevisionAddAndNeverOverwrite)
{
    fake.addFile("/a.docx", "theirs");
    std::ofstream(folder.file("mine.docx")) << "mine";

    auto opened = dropboxFile({ "a.docx" });
    opened->setRev(fake.item("/a.docx")->rev);
    // The copy has no revision, so its upload is sent without a mode, that is as add. The name is
    // already taken, so the upload fails and "theirs" stays.
    auto twin = std::static_pointer_cast<AppFileDropbox>(opened->copy());
    Reports overCopy;
    twin->updateFromLocalFile(folder.file("mine.docx"), overCopy.progress());
    overCopy.wait();
    EXPECT_EQ(uploadMode(), "add");
    EXPECT_EQ(overCopy.final(), TransferStateFailed);
    EXPECT_EQ(fake.item("/a.docx")->content, "theirs");
    EXPECT_FALSE(twin->rev());

    // A new name also uploads as add. It succeeds and the child takes the created file's revision.
    auto child = AppFileDropbox::root()->childWithName("new.docx");
    Reports created;
    child->updateFromLocalFile(folder.file("mine.docx"), created.progress());
    created.wait();
    EXPECT_EQ(uploadMode(), "add");
    EXPECT_EQ(created.final(), TransferStateSucceeded);
    EXPECT_EQ(fake.item("/new.docx")->content, "mine");
    EXPECT_EQ(std::static_pointer_cast<AppFileDropbox>(child)->rev(), fake.item("/new.docx")->rev);
}

TEST_F(AppFileDropboxTest, AFailedTransferKeepsTheRevision)
{
    fake.addFile("/a.docx", "v1");
    std::ofstream(folder.file("mine.docx")) << "mine";
    auto file = dropboxFile({ "a.docx" });
    // A revision the fake no longer holds makes the update upload meet a conflict.
    file->setRev("rev-the-server-no-longer-holds");

    Reports stale;
    file->updateFromLocalFile(folder.file("mine.docx"), stale.progress());
    stale.wait();
    EXPECT_EQ(stale.final(), TransferStateFailed);
    // The failure leaves the revision as it was, so a retry still guards the same one.
    EXPECT_EQ(file->rev(), "rev-the-server-no-longer-holds");
    EXPECT_EQ(fake.item("/a.docx")->content, "v1");
    ASSERT_TRUE(file->lastTransferError());
    EXPECT_NE(file->lastTransferError()->localizedDescription().find("path/conflict/file/"), std::string::npos)
        << "the alert can say why, in Dropbox's words";
    EXPECT_EQ(file->lastTransferError()->domain(), platform::FileError::Domain);
    EXPECT_EQ(file->lastTransferError()->code(), platform::FileError::ChangedOnService);

    // The user chose to overwrite what changed on Dropbox: the next upload
    // replaces it, and the one after goes back to guarding the new revision.
    file->overwriteOnNextCopyIn();
    Reports overwrite;
    file->updateFromLocalFile(folder.file("mine.docx"), overwrite.progress());
    overwrite.wait();
    // overwriteOnNextCopyIn applies to one upload only. That upload goes in overwrite mode, and
    // the next goes back to update mode with the revision the overwrite produced.
    EXPECT_EQ(overwrite.final(), TransferStateSucceeded);
    EXPECT_EQ(uploadMode(), nlohmann::json({ { ".tag", "overwrite" } }).dump());
    EXPECT_EQ(fake.item("/a.docx")->content, "mine");
    const auto overwritten = fake.item("/a.docx")->rev;
    Reports after;
    file->updateFromLocalFile(folder.file("mine.docx"), after.progress());
    after.wait();
    EXPECT_EQ(uploadMode(), nlohmann::json({ { ".tag", "update" }, { "update", overwritten } }).dump())
        << "after the overwrite the revision guards again";
    EXPECT_EQ(after.final(), TransferStateSucceeded);

    Reports missing;
    // Downloading a missing path fails, and so does downloading while unlinked.
    dropboxFile({ "missing.docx" })->copyToLocalFile(folder.file("out.docx"), missing.progress());
    missing.wait();
    EXPECT_EQ(missing.final(), TransferStateFailed);

    DropboxClient::shared().unlinkAndResetClients();
    Reports unlinked;
    dropboxFile({ "a.docx" })->copyToLocalFile(folder.file("out2.docx"), unlinked.progress());
    unlinked.wait();
    EXPECT_EQ(unlinked.final(), TransferStateFailed);
}

TEST_F(AppFileDropboxTest, TheFinalReportComesEvenWhenTheObjectIsGone)
{
    fake.addFile("/a.docx", "content");
    Reports reports;
    {
        auto file = dropboxFile({ "a.docx" });
        file->copyToLocalFile(folder.file("out.docx"), reports.progress());
    }
    reports.wait();
    EXPECT_EQ(reports.final(), TransferStateSucceeded);
    EXPECT_EQ(readFile(folder.file("out.docx")), "content");
}

TEST_F(AppFileDropboxTest, DeleteTellsWhetherTheServiceDeletedTheItem)
{
    fake.addFile("/a.docx", "x");
    // The first delete removes the item and reports true. The second finds nothing and reports
    // false. Both report only after the call returns.
    for (bool expected : { true, false }) {
        int calls = 0;
        bool ok = !expected;
        bool returned = false;
        dropboxFile({ "a.docx" })->deleteFileOnCompletion([&](bool result) {
            EXPECT_TRUE(returned);
            ++calls;
            ok = result;
        });
        returned = true;
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return calls > 0; }, Timeout));
        EXPECT_EQ(ok, expected);
    }
    EXPECT_FALSE(fake.item("/a.docx"));
}

class DropboxSignInFixture : public AppFileDropboxTest {
protected:
    // The Application is reset and given an AppDelegate, through which the Dropbox sign-in
    // callback is reached. The account is unlinked so that authenticateFromVc must open the
    // sign-in page.
    DropboxSignInFixture()
    {
        ui::Application::shared().reset();
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        DropboxClient::shared().unlinkAndResetClients();
    }

    // Signs in and lets the browser come back with the query; returns what the
    // completion got.
    std::optional<platform::Error> signIn(const std::string& query)
    {
        // Starts sign-in, then takes the page the recording opener saw. It appends the query and
        // that page's state to the page's redirect_uri and sends a GET to it, as the browser
        // would. It waits for both the HTTP answer and exactly one completion.
        int calls = 0;
        std::optional<platform::Error> result;
        AppFileDropbox::dropboxFactory().authenticateFromVc(nullptr, [&](std::optional<platform::Error> error) {
            ++calls;
            result = error;
        });
        auto opener = std::dynamic_pointer_cast<ui::RecordingUrlOpener>(ui::Application::shared().urlOpener());
        EXPECT_TRUE(opener && !opener->openedUrls().empty());
        // Without an opened page nothing can be answered, so the failure is recorded above and
        // nothing is returned.
        if (!opener || opener->openedUrls().empty())
            return std::nullopt;
        auto page = opener->openedUrls().back();
        EXPECT_TRUE(delegate->dropboxAuthenticationCallback());

        bool answered = false;
        auto target = page.queryValue("redirect_uri").value_or("") + "?" + query + "&state="
            + page.queryValue("state").value_or("");
        services::http::HttpClient::shared().send(
            services::http::HttpRequest::get(target), [&](services::http::HttpResponse) { answered = true; });
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return answered && calls > 0; }, Timeout));
        platform::MainQueue::main().runUntilIdle();
        EXPECT_EQ(calls, 1);
        return result;
    }

    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(DropboxSignInFixture, SignInThroughTheIncomingUrlRoadAndLogOut)
{
    // The user cancels on Dropbox's page (the OAuth guide: error=access_denied):
    // a cancel, told as one, which nobody shows as a failure.
    auto refused = signIn("error=access_denied");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(services::auth::OAuthError::is(*refused, services::auth::OAuthError::Cancelled));
    EXPECT_FALSE(DropboxClient::shared().isLinked());

    // A code Dropbox does not take: the failure keeps the reason it gave.
    auto failed = signIn("code=stale-code");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(services::auth::OAuthError::is(*failed, services::auth::OAuthError::Failed));
    EXPECT_EQ(failed->localizedDescription(),
        "Signing in to Dropbox did not succeed. The sign-in is no longer valid. Please sign in again.");
    EXPECT_FALSE(DropboxClient::shared().isLinked());

    // A code the fake accepts links the account and completes with no error.
    EXPECT_FALSE(signIn("code=good-code"));
    EXPECT_TRUE(DropboxClient::shared().isLinked());

    // Signed in: the completion comes on a later turn without a new sign-in.
    int calls = 0;
    // Primed with an error so that a completion with no error visibly clears it.
    std::optional<platform::Error> result = platform::Error::posix(1);
    AppFileDropbox::dropboxFactory().authenticateFromVc(nullptr, [&](std::optional<platform::Error> error) {
        ++calls;
        result = error;
    });
    // Already linked: the completion must not run inside the call, only on a later turn of the
    // queue.
    EXPECT_EQ(calls, 0);
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);

    auto holder = dropboxFile({ "a.docx" });
    // A client taken before logOut stays with its object. A file asking afterwards gets none.
    holder->ensureClient();
    AppFileDropbox::dropboxFactory().logOut();
    EXPECT_FALSE(DropboxClient::shared().isLinked());
    EXPECT_TRUE(holder->client()) << "objects that hold a client keep it";
    auto fresh = dropboxFile({ "a.docx" });
    fresh->ensureClient();
    EXPECT_FALSE(fresh->client());
}

TEST_F(AppFileDropboxTest, FactoryRootIsTheTopFolder)
{
    // The factory's root equals the type's own root and is a folder.
    auto root = AppFileDropbox::dropboxFactory().root();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isEqual(*AppFileDropbox::root()));
    EXPECT_TRUE(root->isDir());
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// Fails if the completion runs inside moveToFile. Returns the completion's value, or false when
// none came before Timeout.
bool moveAndWait(const AppFileRef& source, const AppFileRef& destination)
{
    std::optional<bool> moved;
    source->moveToFile(destination, [&](bool ok) { moved = ok; });
    EXPECT_FALSE(moved) << "completed before the call returned";
    EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return moved.has_value(); }, Timeout));
    return moved.value_or(false);
}

// A rename is Dropbox's own move: the same item (its id) under the new name,
// nothing deleted or made again. The same name asks nothing; a change of case
// alone, which files/move_v2 refuses, still ends under the new spelling.
TEST_F(AppFileDropboxTest, ARenameIsTheServicesMoveOfTheSameItem)
{
    struct Case {
        // Each case gives the destination names below the case folder, whether the move succeeds,
        // the sorted paths expected in the case folder afterwards, and how many moves the fake
        // should count.
        std::vector<std::string> to;
        bool ok;
        std::vector<std::string> pathsAfter;
        int moves;
    };
    int n = 0;
    for (const auto& [to, ok, pathsAfter, moves] : std::vector<Case> {
             { { "Report.docx" }, true, { "/Other.docx", "/Report.docx", "/Sub" }, 0 },
             { { "report.docx" }, true, { "/Other.docx", "/Sub", "/report.docx" }, 2 },
             { { "Notes.docx" }, true, { "/Notes.docx", "/Other.docx", "/Sub" }, 1 },
             { { "Sub", "Report.docx" }, true, { "/Other.docx", "/Sub", "/Sub/Report.docx" }, 1 },
             { { "Other.docx" }, false, { "/Other.docx", "/Report.docx", "/Sub" }, 0 },
         }) {
        // Each case in a folder of its own.
        const std::string top = "/case" + std::to_string(++n);
        fake.addFolder(top);
        fake.addFolder(top + "/Sub");
        fake.addFile(top + "/Other.docx", "other");
        const auto rev = fake.addFile(top + "/Report.docx", "report");
        // The item's id is taken before the move, to prove afterwards that the destination is the
        // same item.
        const auto id = fake.item(top + "/Report.docx")->id;
        const int movesBefore = fake.moves();
        auto source = dropboxFile({ top.substr(1), "Report.docx" });
        source->setRev(rev);
        // The case folder's name is put in front, so {"Sub","Report.docx"} in the fourth case
        // becomes /case4/Sub/Report.docx.
        auto names = to;
        names.insert(names.begin(), top.substr(1));
        auto destination = dropboxFile(names);
        const std::string name = to.back();
        EXPECT_EQ(moveAndWait(source, destination), ok) << name;
        std::vector<std::string> paths;
        // Only paths under this case's folder are kept, made relative and sorted, so
        // "/case2/report.docx" is compared as "/report.docx".
        for (const auto& path : fake.paths()) {
            if (path.starts_with(top + "/"))
                paths.push_back(path.substr(top.size()));
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, pathsAfter) << name;
        // A change of case alone is expected to count as two moves. The same name counts none, and
        // the refused move counts none.
        EXPECT_EQ(fake.moves() - movesBefore, moves) << name;
        if (ok) {
            EXPECT_EQ(fake.item(destination->path())->id, id) << name << ": the same item";
            EXPECT_EQ(fake.item(destination->path())->content, "report") << name;
            // The destination takes the moved item's new revision.
            EXPECT_EQ(destination->rev(), fake.item(destination->path())->rev)
                << name << ": a later save guards against someone else's change";
        } else {
            ASSERT_TRUE(source->lastTransferError());
            // A refused move leaves everything in place and puts the service's to/conflict summary
            // in the source's error.
            EXPECT_NE(source->lastTransferError()->localizedDescription().find("to/conflict"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// Only an upload whose answer was lost may meet its own doing: the next save
// finds Dropbox holding what that upload sent and goes ahead over it, while
// a revision anyone else saved meanwhile, even with the same bytes, is a
// change on the service for the user to decide.
TEST_F(AppFileDropboxTest, OnlyAnUploadWhoseAnswerWasLostIsTakenForItsOwn)
{
    // Each case says whether the first upload's answer is lost, what someone else saves before the
    // second upload, if anything, and how the second upload should end.
    struct Case {
        const char* name;
        bool lostFirst;
        std::optional<std::string> theirs;
        TransferState second;
    };
    int n = 0;
    for (const auto& c : std::vector<Case> {
             { "the lost upload went through", true, std::nullopt, TransferStateSucceeded },
             { "someone saved after the lost upload", true, std::string("theirs"), TransferStateFailed },
             { "someone saved these very bytes", false, std::string("mine 1"), TransferStateFailed },
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = "/doc" + std::to_string(++n) + ".docx";
        const auto rev = fake.addFile(path, "original");
        auto file = dropboxFile({ path.substr(1) });
        file->setRev(rev);
        const auto local = folder.path() + "/local" + std::to_string(n);
        std::ofstream(local, std::ios::binary) << "mine 1";
        if (c.lostFirst) {
            // The first upload is carried out but its answer is lost. The server errors queued
            // after it fail the retries, so that upload ends Failed although the fake now holds
            // "mine 1".
            fake.inject("files/upload", FakeDropboxService::Fault::lostAnswer());
            fake.inject("files/upload", FakeDropboxService::Fault::serverError(), 10);
            Reports first;
            file->updateFromLocalFile(local, first.progress());
            first.wait();
            ASSERT_EQ(first.final(), TransferStateFailed);
            // The faults are cleared so the second upload meets only the state the case set up.
            fake.clearFaults();
            ASSERT_EQ(fake.item(path)->content, "mine 1") << "the lost upload was carried out";
        }
        // Adding at an existing path stands for someone else's save: it replaces the content under
        // a new revision.
        if (c.theirs)
            fake.addFile(path, *c.theirs);
        std::ofstream(local, std::ios::binary) << "mine 2";
        Reports second;
        file->updateFromLocalFile(local, second.progress());
        second.wait();
        EXPECT_EQ(second.final(), c.second);
        if (c.second == TransferStateSucceeded) {
            EXPECT_EQ(fake.item(path)->content, "mine 2");
        } else {
            // On a failed case the other person's content stays and the error is ChangedOnService.
            // In the last case that holds even though their bytes equal the ones this file meant
            // to send.
            EXPECT_EQ(fake.item(path)->content, *c.theirs);
            ASSERT_TRUE(file->lastTransferError());
            EXPECT_EQ(file->lastTransferError()->code(), platform::FileError::ChangedOnService);
        }
    }
}

}  // namespace
}  // namespace orvanta
