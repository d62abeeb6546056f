#include "cloud/AppFileGoogleDrive.h"

#include "app/AppDelegate.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/FailureReason.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/Application.h"
#include "records/RecordsFixture.h"
#include "services/google/DriveService.h"
#include "services/google/FakeGoogleDriveService.h"
#include "services/http/HttpClient.h"
#include "storage/AppFileFactory.h"
#include "storage/DocType.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvanta {
namespace {

using test::FakeGoogleDriveService;
using test::TemporaryFolder;

constexpr double Timeout = 10;
constexpr const char* GoogleDocument = "application/vnd.google-apps.document";
constexpr const char* WordDocument = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::shared_ptr<AppFileGoogleDrive> driveFile(std::vector<std::string> ids, std::vector<std::string> names)
{
    return std::make_shared<AppFileGoogleDrive>(std::move(ids), std::move(names));
}

// Everything a transfer reported, checked against the TransferState sequence.
struct Reports {
    std::vector<std::pair<double, TransferState>> calls;
    bool returned = false;

    TransferProgress progress()
    {
        return [this](double percent, TransferState state) {
            EXPECT_TRUE(returned) << "reported before the call returned";
            EXPECT_TRUE(calls.empty() || calls.back().second == TransferStateInProgress) << "report after the final one";
            calls.emplace_back(percent, state);
        };
    }
    bool finished() const { return !calls.empty() && calls.back().second != TransferStateInProgress; }
    void wait()
    {
        returned = true;
        ASSERT_TRUE(platform::MainQueue::main().runUntil([this] { return finished(); }, Timeout));
        platform::MainQueue::main().runUntilIdle();
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, TransferStateInProgress);
            EXPECT_GE(calls[i].first, 0);
            EXPECT_LE(calls[i].first, 100);
        }
        EXPECT_EQ(calls.back().first, 100);
    }
    TransferState final() const { return calls.back().second; }
};

class AppFileGoogleDriveTest : public test::RecordsFixture {
protected:
    AppFileGoogleDriveTest()
    {
        app = std::make_shared<AppDelegate>();
        app->setWindow(window);
        ui::Application::shared().setDelegate(app);
        app->didFinishLaunchingWithOptions(ui::Application::shared(), {});
        service()->setEndpoints(fake.endpoints());
        service()->setAuthorizer(std::make_shared<FakeGoogleDriveService::TokenAuthorizer>());
        // Retry waits are recorded and end at once.
        services::http::HttpClient::shared().setSleeper([this](double seconds, std::function<void()> wake) {
            waits.push_back(seconds);
            platform::MainQueue::main().async(std::move(wake));
        });
        platform::KeyedUnarchiver::registerClass(AppFileGoogleDrive::ClassName,
            [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> {
                return AppFileGoogleDrive::decode(coder);
            });
    }

    ~AppFileGoogleDriveTest() override
    {
        services::http::HttpClient::shared().setSleeper(services::http::HttpClient::mainQueueSleeper());
    }

    std::shared_ptr<services::google::DriveService> service() { return app->googleDriveService(); }

    std::vector<AppFileRef> list(AppFileGoogleDrive& folder, std::optional<platform::Error>* error = nullptr)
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

    TransferState upload(AppFileGoogleDrive& file, const std::string& content)
    {
        auto local = folder.path() + "/upload.bin";
        std::ofstream(local, std::ios::binary) << content;
        Reports reports;
        file.updateFromLocalFile(local, reports.progress());
        reports.wait();
        return reports.final();
    }

    static AppFileGoogleDrive& drive(const AppFileRef& file) { return dynamic_cast<AppFileGoogleDrive&>(*file); }

    FakeGoogleDriveService fake;
    TemporaryFolder folder;
    std::shared_ptr<AppDelegate> app;
    std::vector<double> waits;
};

TEST_F(AppFileGoogleDriveTest, IdentityPathsAndParents)
{
    auto root = AppFileGoogleDrive::root();
    EXPECT_EQ(root->displayPath(), "GoogleDrive");
    EXPECT_FALSE(root->isDir());
    EXPECT_FALSE(root->mimeType());
    EXPECT_FALSE(root->parentDir());
    EXPECT_EQ(root->type(), AppFileTypeGoogleDrive);
    EXPECT_EQ(root->typeStr(), "googledocs");

    auto file = driveFile({ "a1", "b2" }, { "A", "B" });
    EXPECT_EQ(file->displayPath(), "GoogleDrive/A/B");
    auto top = file->parentDir()->parentDir();
    EXPECT_TRUE(top->isEqual(*root));
    EXPECT_EQ(drive(file->parentDir()).pathNames(), std::vector<std::string> { "A" });
    EXPECT_FALSE(file->parentDir()->isDir());

    // Names take no part in identity; ids do.
    auto renamed = driveFile({ "a1", "b2" }, { "X", "Y" });
    EXPECT_TRUE(file->isEqual(*renamed));
    EXPECT_EQ(file->hash(), renamed->hash());
    EXPECT_FALSE(file->isEqual(*driveFile({ "a1", "c3" }, { "A", "B" })));
    EXPECT_FALSE(file->exists());
    EXPECT_FALSE(file->url());
}

TEST_F(AppFileGoogleDriveTest, ChildTypesComeFromTheExtension)
{
    auto root = AppFileGoogleDrive::root();
    struct Case {
        std::string name;
        std::string mimeType;
        int docType;
    };
    for (const auto& c : std::vector<Case> {
             { "Book.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", DocTypeXlsx },
             { "notes", "text/plain", DocTypeText },
             { "deck.potm", "application/vnd.ms-powerpoint.presentation.macroenabled.12", DocTypePptx },
             { "a.b.emf", "windows/metafile", DocTypeMetafile },
             { "odd.xyz", "text/plain", DocTypeText },
         }) {
        auto child = root->childWithName(c.name);
        EXPECT_EQ(drive(child).mimeType(), c.mimeType) << c.name;
        EXPECT_EQ(child->docType(), c.docType) << c.name;
        EXPECT_EQ(drive(child).pathIDs(), std::vector<std::string> { "INVALID_ID" });
    }
    // Every extension's type has a document type.
    for (const auto& [extension, type] : AppFileGoogleDrive::extMap())
        EXPECT_TRUE(AppFileGoogleDrive::typeMap().count(type)) << extension;
    EXPECT_TRUE(root->childWithName("a.doc")->isEqual(*root->childWithName("b.pdf")));
}

TEST_F(AppFileGoogleDriveTest, ListingMergesPagesAndMapsTypes)
{
    fake.add("f1", { "Folder", "application/vnd.google-apps.folder", "root", "", false });
    fake.add("g1", { "Memo", GoogleDocument, "root", "memo text", false });
    fake.add("d1", { "Drawing", "application/vnd.google-apps.drawing", "root", "lines", false });
    fake.add("s1", { "Shared.pdf", "application/pdf", "elsewhere", "pdf!", true, true });
    fake.add("t1", { "Gone.txt", "text/plain", "root", "x", true, false, true });
    fake.add("n1", { "Inner.docx", WordDocument, "f1", "inner" });
    fake.setPageSize(2);

    auto root = AppFileGoogleDrive::root();
    auto children = list(*root);
    ASSERT_EQ(children.size(), 4u);
    std::map<std::string, AppFileRef> byId;
    for (const auto& child : children)
        byId[drive(child).pathIDs().back()] = child;
    EXPECT_TRUE(byId["f1"]->isDir());
    EXPECT_EQ(byId["f1"]->docType(), DocTypeUnknown);
    EXPECT_EQ(byId["g1"]->fileSize(), 0);
    EXPECT_EQ(byId["g1"]->docType(), DocTypeDocx);
    EXPECT_EQ(byId["d1"]->docType(), DocTypeUnknown);
    EXPECT_EQ(byId["s1"]->fileSize(), 4);
    EXPECT_EQ(byId["s1"]->modDate()->secondsSince1970(), FakeGoogleDriveService::ModifiedAt);
    EXPECT_EQ(byId["s1"]->displayPath(), "GoogleDrive/Shared.pdf");

    auto inner = list(drive(byId["f1"]));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(drive(inner[0]).pathIDs(), (std::vector<std::string> { "f1", "n1" }));
    EXPECT_EQ(drive(inner[0]).pathNames(), (std::vector<std::string> { "Folder", "Inner.docx" }));
    EXPECT_EQ(fake.server.lastRequest("/drive/v3/files")->param("q"), "'f1' in parents and trashed = false");
    EXPECT_EQ(fake.server.lastRequest("/drive/v3/files")->param("fields"),
        "files(id, name, modifiedTime, size, mimeType, parents), nextPageToken");
}

// A large folder is listed in the largest pages the service gives, and an
// empty page that still carries a token does not end the listing.
TEST_F(AppFileGoogleDriveTest, LargeFoldersTakeFewRequestsAndEmptyPagesDoNotEndThem)
{
    fake.add("f1", { "Big", "application/vnd.google-apps.folder", "root", "", false });
    for (int i = 0; i < 2500; ++i)
        fake.add("n" + std::to_string(i), { "file-" + std::to_string(i) + ".txt", "text/plain", "f1", "x" });
    auto folder = driveFile({ "f1" }, { "Big" });

    EXPECT_EQ(list(*folder).size(), 2500u);
    EXPECT_EQ(fake.askedPageSizes(), (std::vector<std::size_t> { 1000, 1000, 1000 }));

    fake.setEmptyFirstPage(true);
    EXPECT_EQ(list(*folder).size(), 2500u);
    EXPECT_EQ(fake.askedPageSizes().size(), 7u);
}

TEST_F(AppFileGoogleDriveTest, ListingErrorGivesNothingAndTheError)
{
    fake.add("f1", { "Folder", "application/vnd.google-apps.folder", "root", "", false });
    fake.failWith(500);
    std::optional<platform::Error> error;
    EXPECT_TRUE(list(*AppFileGoogleDrive::root(), &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 500);
    EXPECT_EQ(error->localizedDescription(), "Backend Error");
}

TEST_F(AppFileGoogleDriveTest, DownloadsExportGoogleDocumentsAndFetchOthers)
{
    fake.add("g1", { "Memo", GoogleDocument, "root", "memo text", false });
    fake.add("d1", { "Drawing", "application/vnd.google-apps.drawing", "root", "lines", false });
    fake.add("p1", { "Paper.pdf", "application/pdf", "root", "pdf bytes" });
    auto children = list(*AppFileGoogleDrive::root());
    ASSERT_EQ(children.size(), 3u);
    std::map<std::string, std::string> got;
    for (const auto& child : children) {
        auto local = folder.path() + "/" + drive(child).pathIDs().back();
        Reports reports;
        child->copyToLocalFile(local, reports.progress());
        reports.wait();
        got[drive(child).pathIDs().back()] = reports.final() == TransferStateSucceeded ? readFile(local) : "failed";
    }
    EXPECT_EQ(got["g1"], "memo text");
    EXPECT_NE(fake.server.lastRequest("/drive/v3/files/g1/export")->param("mimeType"), "") << "exported, not fetched";
    EXPECT_EQ(got["p1"], "pdf bytes");
    // A Drive type outside the export map cannot be had at all: it is not
    // asked for, and the reason names its type.
    EXPECT_EQ(got["d1"], "failed");
    const auto& drawing = *std::find_if(children.begin(), children.end(),
        [](const AppFileRef& child) { return drive(child).pathIDs().back() == "d1"; });
    ASSERT_TRUE(drawing->lastTransferError());
    const auto reason = drawing->lastTransferError()->localizedDescription();
    EXPECT_NE(reason.find("application/vnd.google-apps.drawing"), std::string::npos) << reason;
    EXPECT_NE(reason.find("cannot export"), std::string::npos) << reason;
    for (const auto& request : fake.server.requests())
        EXPECT_NE(request.path, "/drive/v3/files/d1") << "a Drive type without an export is never fetched";

    Reports missing;
    driveFile({ "nope" }, { "Nope" })->copyToLocalFile(folder.path() + "/nope", missing.progress());
    missing.wait();
    EXPECT_EQ(missing.final(), TransferStateFailed);
}

TEST_F(AppFileGoogleDriveTest, FirstUploadCreatesThenUpdates)
{
    fake.add("f1", { "Folder", "application/vnd.google-apps.folder", "root", "", false });
    struct Case {
        std::shared_ptr<AppFileGoogleDrive> folder;
        std::string parent;
    };
    for (const auto& c : std::vector<Case> { { AppFileGoogleDrive::root(), "root" },
             { driveFile({ "f1" }, { "Folder" }), "f1" } }) {
        auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(c.folder->childWithName("Report.docx"));
        auto before = child->copy();
        ASSERT_EQ(upload(*child, "first"), TransferStateSucceeded);
        auto id = child->pathIDs().back();
        ASSERT_NE(id, "INVALID_ID");
        EXPECT_EQ(fake.item(id)->parent, c.parent);
        EXPECT_EQ(fake.item(id)->name, "Report.docx");
        EXPECT_EQ(fake.item(id)->mimeType, WordDocument);
        // Copies made before keep the placeholder.
        EXPECT_EQ(drive(before).pathIDs().back(), "INVALID_ID");
        EXPECT_FALSE(before->isEqual(*child));

        ASSERT_EQ(upload(*child, "second"), TransferStateSucceeded);
        EXPECT_EQ(child->pathIDs().back(), id);
        EXPECT_EQ(fake.item(id)->content, "second");
    }
}

// A create whose content arrived but whose answer was lost (a 503 in its
// place) sends the content again to its upload session, which answers with
// the file it made: one file, and the upload is done.
TEST_F(AppFileGoogleDriveTest, ACreateWhoseAnswerIsLostMakesOneFile)
{
    FakeGoogleDriveService::Fault lost;
    lost.status = 503;
    lost.afterWork = true;
    lost.pathPrefix = "/upload/session/";
    fake.failNext(lost);
    auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(AppFileGoogleDrive::root()->childWithName("Report.docx"));
    ASSERT_EQ(upload(*child, "first"), TransferStateSucceeded);
    EXPECT_EQ(fake.server.requestCount("/upload/session/0"), 2u) << "the content, then the question what was stored";
    EXPECT_EQ(fake.server.lastRequest("/upload/session/0")->header("content-range"), "bytes */5");
    auto children = list(*AppFileGoogleDrive::root());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(drive(children[0]).pathIDs().back(), child->pathIDs().back());
    EXPECT_EQ(fake.item(child->pathIDs().back())->content, "first");
}

// A create that failed after Drive may have made the file (its answer lost,
// or a server error in its place) is sent again at the next save with the id
// Drive gave it: the file made the first time is the one kept, given the
// bytes of that next save, and no second file appears.
TEST_F(AppFileGoogleDriveTest, ASaveTriedAgainAfterAFailedCreateMakesOneFile)
{
    using Fault = FakeGoogleDriveService::Fault;
    Fault lost;
    lost.status = 200;
    lost.truncate = true;
    lost.afterWork = true;
    lost.pathPrefix = "/upload/session/";
    Fault serverError { 503, "backendError", "Backend Error" };
    serverError.afterWork = true;
    serverError.pathPrefix = "/upload/session/";
    Fault startLost = lost;
    startLost.pathPrefix = "/upload/drive/v3/files";
    Fault idsRefused { 500, "backendError", "Backend Error" };
    idsRefused.pathPrefix = "/drive/v3/files/generateIds";
    // Where the next save comes from: the same file, the file as the records
    // kept it (after a relaunch), or a new one of the same name (a copy or a
    // Save As tried again).
    enum class Again { Same, Archived, NewPlaceholder };
    struct Case {
        const char* name;
        Fault fault;
        std::string again;  // what the next save sends
        bool madeFirstTime;
        Again from;
    } cases[] = {
        { "the content's answer is lost", lost, "first", true, Again::Same },
        { "a server error answers content that was stored", serverError, "first", true, Again::Same },
        { "the document changed before the next save", lost, "second", true, Again::Same },
        { "the next save comes after a relaunch", lost, "first", true, Again::Archived },
        { "a copy is tried again", lost, "first", true, Again::NewPlaceholder },
        { "the session's answer is lost", startLost, "first", false, Again::Same },
        { "no id could be had", idsRefused, "first", false, Again::Same },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder place;
        const auto folderId = std::string("f-") + std::to_string(&c - cases);
        fake.add(folderId, { "Folder", AppFileGoogleDrive::FolderMimeType, "root", "", false });
        auto folder = driveFile({ folderId }, { "Folder" });
        auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(folder->childWithName("Report.docx"));
        service()->setRetryEnabled(false);
        fake.failNext(c.fault);
        EXPECT_EQ(upload(*child, "first"), TransferStateFailed);
        fake.clearFaults();
        service()->setRetryEnabled(true);
        EXPECT_EQ(list(*folder).size(), c.madeFirstTime ? 1u : 0u);
        EXPECT_EQ(child->pathIDs().back(), "INVALID_ID");

        auto again = child;
        if (c.from == Again::Archived) {
            auto data = platform::KeyedArchiver::archivedDataWithRootObject(*child);
            // The relaunched program's service knows nothing of the first try.
            service()->setPendingCreateId(folderId, "Report.docx", std::nullopt);
            again = std::dynamic_pointer_cast<AppFileGoogleDrive>(platform::KeyedUnarchiver::unarchiveRootObject(data));
            ASSERT_TRUE(again);
        } else if (c.from == Again::NewPlaceholder) {
            again = std::dynamic_pointer_cast<AppFileGoogleDrive>(folder->childWithName("Report.docx"));
        }
        ASSERT_EQ(upload(*again, c.again), TransferStateSucceeded);
        auto children = list(*folder);
        ASSERT_EQ(children.size(), 1u);
        const auto id = again->pathIDs().back();
        EXPECT_EQ(drive(children[0]).pathIDs().back(), id);
        EXPECT_EQ(fake.item(id)->content, c.again);
        EXPECT_EQ(fake.item(id)->name, "Report.docx");
        EXPECT_FALSE(again->pendingId());

        // Later saves update the file as any other.
        ASSERT_EQ(upload(*again, "third"), TransferStateSucceeded);
        EXPECT_EQ(list(*folder).size(), 1u);
        EXPECT_EQ(fake.item(id)->content, "third");
    }
}

// An id Drive does not take for a create (not one it gave this account, as
// after a sign-in to another account) fails that save and is given up: the
// next save asks for a fresh id and makes the file.
TEST_F(AppFileGoogleDriveTest, AnIdDriveRefusesIsGivenUp)
{
    service()->setPendingCreateId("root", "Report.docx", std::string("someone-elses-id"));
    auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(AppFileGoogleDrive::root()->childWithName("Report.docx"));
    EXPECT_EQ(upload(*child, "first"), TransferStateFailed);
    ASSERT_TRUE(child->lastTransferError());
    EXPECT_EQ(child->lastTransferError()->code(), 400);
    EXPECT_FALSE(child->pendingId());
    EXPECT_FALSE(service()->pendingCreateId("root", "Report.docx"));

    ASSERT_EQ(upload(*child, "first"), TransferStateSucceeded);
    EXPECT_EQ(fake.item(child->pathIDs().back())->content, "first");
    EXPECT_EQ(list(*AppFileGoogleDrive::root()).size(), 1u);

    // Another sign-in forgets what the last one kept.
    service()->setPendingCreateId("root", "Other.docx", std::string("new-1"));
    service()->setAuthorizer(std::make_shared<FakeGoogleDriveService::TokenAuthorizer>());
    EXPECT_FALSE(service()->pendingCreateId("root", "Other.docx"));
}

// An update of a file deleted on Drive meanwhile (the reference's 404 "File
// not found") is told as the file gone from Drive, in Drive's words; the user
// may choose to put it back, which makes it anew in its folder.
TEST_F(AppFileGoogleDriveTest, AFileGoneFromDriveIsToldAndCanBePutBack)
{
    auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(AppFileGoogleDrive::root()->childWithName("Gone.docx"));
    ASSERT_EQ(upload(*child, "first"), TransferStateSucceeded);
    const auto id = child->pathIDs().back();
    bool deleted = false;
    child->deleteFileOnCompletion([&](bool ok) { deleted = ok; });
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return deleted; }, 10));

    EXPECT_EQ(upload(*child, "edited"), TransferStateFailed);
    ASSERT_TRUE(child->lastTransferError());
    EXPECT_EQ(child->lastTransferError()->domain(), platform::FileError::Domain);
    EXPECT_EQ(child->lastTransferError()->code(), platform::FileError::GoneFromService);
    EXPECT_NE(child->lastTransferError()->localizedDescription().find(id), std::string::npos)
        << child->lastTransferError()->localizedDescription();

    child->overwriteOnNextCopyIn();
    ASSERT_EQ(upload(*child, "edited"), TransferStateSucceeded);
    EXPECT_NE(child->pathIDs().back(), id);
    EXPECT_EQ(fake.item(child->pathIDs().back())->content, "edited");
    EXPECT_EQ(fake.item(child->pathIDs().back())->parent, "root");
}

// A Google document is saved back into itself through Drive's import of its
// export type: it stays a Google document. A save sends no name, so one the
// file was given on Drive since it was opened stays.
TEST_F(AppFileGoogleDriveTest, GoogleDocumentsSaveBackIntoThemselvesAndASaveNeverRenames)
{
    fake.add("g1", { "Memo renamed on Drive", GoogleDocument, "root", "memo", false });
    fake.add("w1", { "Plan renamed on Drive.docx", WordDocument, "root", "plan" });
    auto memo = driveFile({ "g1" }, { "Memo" });
    memo->setMimeType(std::string(GoogleDocument));
    ASSERT_EQ(upload(*memo, "new text"), TransferStateSucceeded);
    EXPECT_EQ(fake.item("g1")->mimeType, GoogleDocument);
    EXPECT_EQ(fake.item("g1")->content, "new text");
    EXPECT_EQ(fake.imports(), 1);
    EXPECT_EQ(fake.item("g1")->name, "Memo renamed on Drive");

    auto plan = driveFile({ "w1" }, { "Plan.docx" });
    plan->setMimeType(std::string(WordDocument));
    ASSERT_EQ(upload(*plan, "new plan"), TransferStateSucceeded);
    EXPECT_EQ(fake.item("w1")->content, "new plan");
    EXPECT_EQ(fake.item("w1")->name, "Plan renamed on Drive.docx");
}

// What the user gets when Drive fails, in Drive's own words, and what passes
// after a wait.
TEST_F(AppFileGoogleDriveTest, DriveFaultsAreRetriedWhereDriveSaysSoAndOtherwiseToldInItsWords)
{
    using Fault = FakeGoogleDriveService::Fault;
    enum class Operation { List, Download, Upload };
    struct Case {
        const char* name;
        Operation operation;
        Fault fault;
        int times;
        bool retrySwitch;
        bool succeeds;
        std::size_t waits;
        std::string message;  // the error's text when it fails
    } cases[] = {
        { "a rate-limit 403 passes after a wait", Operation::Download,
            { 403, "rateLimitExceeded", "Rate Limit Exceeded", {}, false }, 1, true, true, 1, "" },
        { "a user rate-limit 403 passes after a wait", Operation::List,
            { 403, "userRateLimitExceeded", "User Rate Limit Exceeded", {}, false }, 2, true, true, 2, "" },
        { "429 waits as long as Retry-After says", Operation::Upload, { 429, "rateLimitExceeded", "Too many", "4" },
            1, true, true, 1, "" },
        { "a 503 passes after a wait", Operation::Download, { 503, "backendError", "Backend Error", {}, false }, 1, true, true,
            1, "" },
        { "a 500 that lasts ends after the bounded retries", Operation::List,
            { 500, "backendError", "Backend Error", {}, false }, 100, true, false, 5, "Backend Error" },
        { "with the switch off nothing is retried", Operation::Download, { 503, "backendError", "Backend Error", {}, false }, 1,
            false, false, 0, "Backend Error" },
        { "other 403s are final and say why", Operation::Upload,
            { 403, "storageQuotaExceeded", "The user's Drive storage quota has been exceeded.", {}, false }, 1, true, false, 0,
            "The user's Drive storage quota has been exceeded." },
        { "a missing file says so", Operation::Download, { 404, "notFound", "File not found: p1.", {}, false }, 1, true, false,
            0, "File not found: p1." },
        { "a download cut short fails and keeps what was there", Operation::Download, { 200, "", "", {}, true }, 1,
            true, false, 0, "The network connection was lost." },
        { "an html error page is told by its status", Operation::List, { 502, "", "", {}, false, true }, 100, true,
            false, 5, "The service had a problem of its own. Try again later. (502 Bad Gateway)" },
        // The reference's "401: Invalid Credentials": the access token expired
        // or was revoked early; a fresh one is fetched and the request sent once
        // more, retry switch or not.
        { "a token refused once passes with a fresh one", Operation::List,
            { 401, "authError", "Invalid Credentials", {}, false }, 1, false, true, 0, "" },
        { "an upload whose token is refused once passes with a fresh one", Operation::Upload,
            { 401, "authError", "Invalid Credentials", {}, false }, 1, false, true, 0, "" },
        { "a token refused twice is told", Operation::Download, { 401, "authError", "Invalid Credentials", {}, false },
            2, true, false, 0, "Invalid Credentials" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.add("p1", { "Paper.pdf", "application/pdf", "root", "pdf bytes" });
        waits.clear();
        service()->setRetryEnabled(c.retrySwitch);
        fake.failNext(c.fault, c.times);
        std::optional<platform::Error> error;
        bool succeeded = false;
        auto file = driveFile({ "p1" }, { "Paper.pdf" });
        const std::string local = folder.file("Paper.pdf");
        std::ofstream(local, std::ios::binary) << "kept";
        if (c.operation == Operation::List) {
            list(*AppFileGoogleDrive::root(), &error);
            succeeded = !error;
        } else {
            Reports reports;
            if (c.operation == Operation::Download)
                file->copyToLocalFile(local, reports.progress());
            else
                file->updateFromLocalFile(local, reports.progress());
            reports.wait();
            succeeded = reports.final() == TransferStateSucceeded;
            error = file->lastTransferError();
            EXPECT_EQ(readFile(local), succeeded && c.operation == Operation::Download ? "pdf bytes" : "kept");
        }
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(waits.size(), c.waits);
        if (c.fault.retryAfter && !waits.empty()) {
            EXPECT_EQ(waits[0], std::stod(*c.fault.retryAfter));
        }
        if (!c.succeeds) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->localizedDescription(), c.message);
        }
        // What a case leaves queued is not the next case's.
        fake.clearFaults();
    }
    service()->setRetryEnabled(true);
}

TEST_F(AppFileGoogleDriveTest, FailedCreateKeepsThePlaceholder)
{
    auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(AppFileGoogleDrive::root()->childWithName("a.txt"));
    fake.failWith(503);
    EXPECT_EQ(upload(*child, "text"), TransferStateFailed);
    EXPECT_EQ(child->pathIDs().back(), "INVALID_ID");
}

TEST_F(AppFileGoogleDriveTest, DeleteReportsWhetherItWorked)
{
    fake.add("p1", { "Paper.pdf", "application/pdf", "root", "pdf" });
    for (bool expected : { true, false }) {
        std::optional<bool> result;
        driveFile({ "p1" }, { "Paper.pdf" })->deleteFileOnCompletion([&](bool ok) { result = ok; });
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return result.has_value(); }, Timeout));
        EXPECT_EQ(*result, expected);
    }
    EXPECT_FALSE(fake.item("p1"));
}

TEST_F(AppFileGoogleDriveTest, UnsignedRequestsFail)
{
    service()->setAuthorizer(std::make_shared<services::google::Authorizer>());
    fake.add("p1", { "Paper.pdf", "application/pdf", "root", "pdf" });
    std::optional<platform::Error> error;
    EXPECT_TRUE(list(*AppFileGoogleDrive::root(), &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 401);
}

TEST_F(AppFileGoogleDriveTest, ArchiveKeepsEveryField)
{
    fake.add("g1", { "Memo", GoogleDocument, "root", "memo", false });
    fake.add("p1", { "Paper.pdf", "application/pdf", "root", "pdf" });
    for (const auto& original : list(*AppFileGoogleDrive::root())) {
        auto data = platform::KeyedArchiver::archivedDataWithRootObject(*original);
        auto back = std::dynamic_pointer_cast<AppFileGoogleDrive>(platform::KeyedUnarchiver::unarchiveRootObject(data));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*original));
        EXPECT_EQ(back->pathNames(), drive(original).pathNames());
        EXPECT_EQ(back->mimeType(), drive(original).mimeType());
        EXPECT_EQ(back->fileSize(), original->fileSize());
        EXPECT_EQ(back->modDate(), original->modDate());
        EXPECT_EQ(back->isDir(), original->isDir());
    }
}

TEST_F(AppFileGoogleDriveTest, SignInAsksTheDelegateOnlyWithoutAnAuthorizer)
{
    std::optional<std::optional<platform::Error>> answer;
    auto& factory = AppFileGoogleDrive::googleDriveFactory();
    factory.authenticateFromVc(nullptr, [&](std::optional<platform::Error> error) { answer = error; });
    EXPECT_FALSE(answer);
    platform::MainQueue::main().runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(app->googleDriveAuthenticationBlock());

    factory.logOut();
    EXPECT_FALSE(service()->authorizer());
    answer.reset();
    factory.authenticateFromVc(nullptr, [&](std::optional<platform::Error> error) { answer = error; });
    EXPECT_TRUE(app->googleDriveAuthenticationBlock());
    // The test settings hold no client identifier, so the sign-in ends at once with its error.
    platform::MainQueue::main().runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A rename or move is files.update of the same file: its id (and with it its
// sharing, comments and history) stays, a Google document stays one, and
// the destination the caller keeps stands for it. The same name asks nothing.
TEST_F(AppFileGoogleDriveTest, ARenameIsAnUpdateOfTheSameFile)
{
    struct Case {
        std::vector<std::string> toIds;
        std::string toName;
        std::string name;
        std::string parent;
        int renames;
    };
    for (const auto& [toIds, toName, name, parent, renames] : std::vector<Case> {
             { { "f1", "INVALID_ID" }, "Memo", "Memo", "f1", 0 },
             { { "f1", "INVALID_ID" }, "memo", "memo", "f1", 1 },
             { { "f1", "INVALID_ID" }, "Minutes", "Minutes", "f1", 1 },
             { { "INVALID_ID" }, "Memo", "Memo", "root", 1 },
         }) {
        fake.add("f1", { "Folder", "application/vnd.google-apps.folder", "root", "" });
        fake.add("g1", { "Memo", GoogleDocument, "f1", "memo", false });
        const int before = fake.renames();
        auto memo = driveFile({ "f1", "g1" }, { "Folder", "Memo" });
        memo->setMimeType(std::string(GoogleDocument));
        auto destination = driveFile(toIds, std::vector<std::string>(toIds.size(), "Folder"));
        auto names = destination->pathNames();
        names.back() = toName;
        destination->setPathNames(names);
        std::optional<bool> moved;
        memo->moveToFile(destination, [&](bool ok) { moved = ok; });
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return moved.has_value(); }, Timeout));
        EXPECT_TRUE(*moved) << toName;
        ASSERT_TRUE(fake.item("g1")) << toName << ": never deleted";
        EXPECT_EQ(fake.item("g1")->name, name);
        EXPECT_EQ(fake.item("g1")->parent, parent);
        EXPECT_EQ(fake.item("g1")->mimeType, GoogleDocument);
        EXPECT_EQ(fake.itemsNamed(name), 1u) << toName << ": nothing made again";
        EXPECT_EQ(fake.renames() - before, renames) << toName;
        EXPECT_EQ(destination->pathIDs().back(), "g1");
        EXPECT_EQ(destination->mimeType(), std::optional<std::string>(GoogleDocument));
    }
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A download is put in place only when it has the size and MD5 Drive lists:
// content that ended early is a failed download, and nothing lies at the
// destination.
// Working copies are named so that the office can open and save them: a
// Drive name that does not say the content's type gets the extension of that
// type (a Google document's that of its export).
TEST_F(AppFileGoogleDriveTest, WorkingCopyNamesCarryAnExtensionOfTheContentsType)
{
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        { { "Budget", GoogleDocument }, "GoogleDrive/Budget.docx" },
        { { "Budget.docx", GoogleDocument }, "GoogleDrive/Budget.docx" },
        { { "Sheet", "application/vnd.google-apps.spreadsheet" }, "GoogleDrive/Sheet.xlsx" },
        { { "Plan.DOCX", WordDocument }, "GoogleDrive/Plan.DOCX" },
        { { "Plan", WordDocument }, "GoogleDrive/Plan.docx" },
        { { "Plan.", WordDocument }, "GoogleDrive/Plan..docx" },
        { { "Plan.docx ", WordDocument }, "GoogleDrive/Plan.docx .docx" },
        { { "notes.txt", "text/csv" }, "GoogleDrive/notes.txt.csv" },
        { { "photo", "image/x-unknown" }, "GoogleDrive/photo" },
    };
    for (const auto& [file, expected] : cases) {
        auto item = driveFile({ "x1" }, { file.first });
        item->setMimeType(std::string(file.second));
        EXPECT_EQ(item->workingCopyName(), expected);
    }
}

// An upload interrupted after Drive took part of it asks the session what it
// holds and sends only the rest; the file ends whole.
TEST_F(AppFileGoogleDriveTest, AnInterruptedUploadGoesOnFromWhatTheSessionHolds)
{
    fake.add("w1", { "Plan.docx", WordDocument, "root", "old" });
    auto plan = driveFile({ "w1" }, { "Plan.docx" });
    plan->setMimeType(std::string(WordDocument));
    FakeGoogleDriveService::Fault half;
    half.keepsHalf = true;
    half.pathPrefix = "/upload/session/";
    fake.failNext(half);
    ASSERT_EQ(upload(*plan, "0123456789"), TransferStateSucceeded);
    EXPECT_EQ(fake.item("w1")->content, "0123456789");
    auto last = fake.server.lastRequest("/upload/session/0");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->header("content-range"), "bytes 5-9/10");
    EXPECT_EQ(last->body, "56789");
}

TEST_F(AppFileGoogleDriveTest, ADownloadIsTakenOnlyWhenWhole)
{
    fake.add("p1", { "Paper.pdf", "application/pdf", "root", std::string(4000, 'p') });
    auto paper = driveFile({ "p1" }, { "Paper.pdf" });
    paper->setMimeType(std::string("application/pdf"));
    FakeGoogleDriveService::Fault early;
    early.status = 200;
    early.shortBody = true;
    early.withParam = "alt";
    fake.failNext(early);
    const auto local = folder.path() + "/Paper.pdf";
    Reports cut;
    paper->copyToLocalFile(local, cut.progress());
    cut.wait();
    EXPECT_EQ(cut.final(), TransferStateFailed);
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_FALSE(paper->revision()) << "nothing read, nothing to guard";

    Reports whole;
    paper->copyToLocalFile(local, whole.progress());
    whole.wait();
    EXPECT_EQ(whole.final(), TransferStateSucceeded);
    EXPECT_EQ(readFile(local), std::string(4000, 'p'));
}

// A save goes ahead only while Drive holds what this program last read or
// wrote: a newer version saved by someone else (a binary file's head
// revision, a Google document's modification) is told as a change on the
// service and left alone, until the user chooses to overwrite it.
TEST_F(AppFileGoogleDriveTest, ASaveNeverWritesOverANewerVersion)
{
    fake.add("w1", { "Plan.docx", WordDocument, "root", "plan" });
    auto plan = driveFile({ "w1" }, { "Plan.docx" });
    plan->setMimeType(std::string(WordDocument));
    Reports opened;
    plan->copyToLocalFile(folder.path() + "/Plan.docx", opened.progress());
    opened.wait();
    ASSERT_EQ(opened.final(), TransferStateSucceeded);
    ASSERT_EQ(upload(*plan, "mine 1"), TransferStateSucceeded);
    ASSERT_EQ(upload(*plan, "mine 2"), TransferStateSucceeded) << "its own saves are no change";

    fake.changeContent("w1", "theirs");
    EXPECT_EQ(upload(*plan, "mine 3"), TransferStateFailed);
    EXPECT_EQ(fake.item("w1")->content, "theirs");
    ASSERT_TRUE(plan->lastTransferError());
    EXPECT_EQ(plan->lastTransferError()->code(), platform::FileError::ChangedOnService);

    // The guard outlives a relaunch: the record archives its file.
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(*plan);
    auto restored = std::dynamic_pointer_cast<AppFileGoogleDrive>(platform::KeyedUnarchiver::unarchiveRootObject(data));
    ASSERT_TRUE(restored);
    EXPECT_EQ(upload(*restored, "mine 3"), TransferStateFailed);

    plan->overwriteOnNextCopyIn();
    EXPECT_EQ(upload(*plan, "mine 3"), TransferStateSucceeded);
    EXPECT_EQ(fake.item("w1")->content, "mine 3");
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A new file is made on Drive only where its folder has no file of that name
// (Drive itself would take a twin): a copy or Save As onto a name in use is
// refused, as on the device. A name in the trash, or one with a quote in it,
// is no obstacle.
TEST_F(AppFileGoogleDriveTest, ANewFileNeverTakesANameInUse)
{
    fake.add("w1", { "Report.docx", WordDocument, "root", "theirs" });
    fake.add("t1", { "Old.docx", WordDocument, "root", "trashed" });
    fake.add("q1", { "Bobs plan.docx", WordDocument, "root", "other" });
    auto trashed = *fake.item("t1");
    trashed.trashed = true;
    fake.add("t1", trashed);
    struct Case {
        const char* name;
        TransferState state;
        std::size_t named;
    };
    for (const auto& [name, state, named] : std::vector<Case> {
             { "Report.docx", TransferStateFailed, 1 },
             { "Old.docx", TransferStateSucceeded, 2 },
             { "Bob's plan.docx", TransferStateSucceeded, 1 },
         }) {
        auto child = std::dynamic_pointer_cast<AppFileGoogleDrive>(AppFileGoogleDrive::root()->childWithName(name));
        EXPECT_EQ(upload(*child, "mine"), state) << name;
        EXPECT_EQ(fake.itemsNamed(name), named) << name;
        if (state == TransferStateFailed) {
            EXPECT_EQ(child->lastTransferError(), platform::Error::posix(EEXIST)) << name;
        }
    }
    EXPECT_EQ(fake.item("w1")->content, "theirs");
}

}  // namespace
}  // namespace orvanta
