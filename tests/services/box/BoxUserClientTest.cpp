/*
 * Exercises BoxUserClient against FakeBoxService: folder listing across pages, downloads with
 * progress, single and session uploads, deletes, and how faults injected by kind are waited on,
 * retried or reported. The fixture signs the fake in through the store, so box.authorizedClient
 * yields an account, and RetryWaits hooked into the HttpClient records each retry wait asked for.
 * run starts an operation with a done callback, checks that it runs exactly once and only after
 * the call returned, then drains the main queue. runUntilDone does the same for a condition and
 * hands back the waits recorded meanwhile.
 */
#include "services/box/BoxUserClient.h"

#include "FakeBoxService.h"
#include "platform/base/MainQueue.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxClient.h"
#include "services/http/HttpClient.h"
#include "services/http/RetryPolicy.h"
#include "services/http/RetryWaits.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace services::box {
namespace {

using orvanta::test::FakeBoxService;
using orvanta::test::TemporaryFolder;

constexpr double Timeout = 10;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    // The temporary stream truncates the file, writes and closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << content;
}

class BoxUserClientTest : public testing::Test {
protected:
    BoxUserClientTest()
        : store(nullptr)
        , box(fake.endpoints(), http, store)
    {
        box.setClientIdAndSecret(FakeBoxService::ClientId, FakeBoxService::ClientSecret);
        // Puts signed-in tokens for the fake into the store before any test asks for an account.
        FakeBoxService::signIn(store);
    }

    std::shared_ptr<BoxUserClient> account()
    {
        // Asks the client anew on each call, so after logOutAll no account comes back.
        auto client = box.authorizedClient();
        EXPECT_TRUE(client);
        return client;
    }

    template <typename Start>
    void run(Start start)
    {
        bool done = false;
        start([&] {
            EXPECT_FALSE(done) << "completion called twice";
            done = true;
        });
        // The operation must not complete synchronously; its completion has to come through the
        // main queue.
        EXPECT_FALSE(done) << "completion ran before the call returned";
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, Timeout));
        platform::MainQueue::main().runUntilIdle();
    }

    // Lists a folder with the given page size and stores the error through the pointer.
    std::vector<BoxItem> items(const std::string& folderId, std::int64_t pageSize, std::optional<BoxError>* error)
    {
        std::vector<BoxItem> result;
        run([&](auto done) {
            account()->folderItems(
                folderId,
                [&, done](std::vector<BoxItem> found, std::optional<BoxError> e) {
                    result = std::move(found);
                    *error = std::move(e);
                    done();
                },
                pageSize);
        });
        return result;
    }

    // Runs the queue until done holds; the retry waits asked for meanwhile.
    std::vector<double> runUntilDone(const std::function<bool()>& done)
    {
        EXPECT_TRUE(platform::MainQueue::main().runUntil(done, Timeout));
        platform::MainQueue::main().runUntilIdle();
        return retries.take();
    }

    FakeBoxService fake;
    http::HttpClient http;
    // Declared after http, which it hooks into, so http already exists when it is built.
    orvanta::test::RetryWaits retries { http };
    auth::SecretStore store;
    BoxClient box;
    TemporaryFolder folder;
};

TEST_F(BoxUserClientTest, ListsEveryPageOfAFolderWithAllFieldsInOrder)
{
    // Two files with a subfolder between them, plus a file in the root that must not appear in the
    // listing.
    auto reports = fake.addFolder("0", "Reports");
    fake.addFile(reports, "a.docx", "aaaa");
    auto sub = fake.addFolder(reports, "Old");
    fake.addFile(reports, "b.xlsx", "bb");
    fake.addFile("0", "elsewhere.txt", "x");

    std::optional<BoxError> error;
    // A page size of 2 forces a second page for the three items.
    auto found = items(reports, 2, &error);
    EXPECT_FALSE(error);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "a.docx");
    EXPECT_EQ(found[0].size, 4);
    EXPECT_FALSE(found[0].isFolder());
    EXPECT_EQ(found[1].id, sub);
    EXPECT_TRUE(found[1].isFolder());
    EXPECT_EQ(found[2].name, "b.xlsx");
    // The service's zone offset is taken into account.
    ASSERT_TRUE(found[2].modifiedAt);
    // The fake dates each item ModifiedAt plus its numeric id in seconds, so the expected instant
    // is computed from the id.
    EXPECT_EQ(found[2].modifiedAt->secondsSince1970(),
        FakeBoxService::ModifiedAt + std::stoll(fake.idOf(reports, "b.xlsx")));

    auto request = fake.server.lastRequest("/2.0/folders/" + reports + "/items");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("fields"), BoxUserClient::AllItemFields);
    EXPECT_EQ(request->param("offset"), "2") << "the second page follows the first";

    // The root holds Reports and elsewhere.txt: two items in one page of up to 1000.
    EXPECT_TRUE(items("0", 1000, &error).size() == 2u && !error);
    // An unknown folder yields no items and the service's 404 with code not_found.
    EXPECT_TRUE(items("999", 1000, &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 404);
    EXPECT_EQ(error->code, "not_found");
}

TEST_F(BoxUserClientTest, DownloadsIntoTheLocalFileWithProgress)
{
    auto id = fake.addFile("0", "a.docx", std::string(100000, 'z'));
    auto target = folder.path() + "/a.docx";
    // The target already holds other bytes, which the download must replace.
    writeFile(target, "old content");
    std::optional<BoxError> error;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    run([&](auto done) {
        account()->downloadFile(
            id, target,
            [&, done](std::optional<BoxError> e) {
                error = std::move(e);
                done();
            },
            [&](std::int64_t transferred, std::int64_t expected) { reports.emplace_back(transferred, expected); });
    });
    EXPECT_FALSE(error);
    EXPECT_EQ(readFile(target), std::string(100000, 'z'));
    ASSERT_FALSE(reports.empty());
    // The last progress report covers all 100000 bytes.
    EXPECT_EQ(reports.back().first, 100000);

    run([&](auto done) {
        // The overload without a progress callback; an unknown id fails with 404.
        account()->downloadFile("404", folder.path() + "/none", [&, done](std::optional<BoxError> e) {
            error = std::move(e);
            done();
        });
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 404);
}

TEST_F(BoxUserClientTest, UploadsANewFileThenNewVersionsAndDeletes)
{
    auto work = fake.addFolder("0", "Work");
    auto source = folder.path() + "/source";
    writeFile(source, "first");

    std::optional<BoxItem> file;
    std::optional<BoxError> error;
    // Makes a completion that keeps the item and the error and signals done; reused for every
    // upload below.
    auto fileCompletion = [&](auto done) {
        return [&, done](std::optional<BoxItem> f, std::optional<BoxError> e) {
            file = std::move(f);
            error = std::move(e);
            done();
        };
    };
    // A name with spaces and quotes has to arrive unchanged.
    run([&](auto done) { account()->uploadNewFile(work, source, "Plan \"Q3\".docx", fileCompletion(done)); });
    ASSERT_TRUE(file) << (error ? error->error.localizedDescription() : "");
    auto created = fake.item(file->id);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->parentId, work);
    EXPECT_EQ(created->name, "Plan \"Q3\".docx");
    EXPECT_EQ(created->content, "first");

    // A second new file of that name, with other bytes, is refused by the service.
    writeFile(source, "other");
    run([&](auto done) { account()->uploadNewFile(work, source, "Plan \"Q3\".docx", fileCompletion(done)); });
    EXPECT_FALSE(file);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "item_name_in_use");
    // The refusal names the one file in conflict, and that file keeps its first content.
    ASSERT_EQ(error->conflicts.size(), 1u);
    EXPECT_EQ(fake.item(fake.idOf(work, "Plan \"Q3\".docx"))->content, "first");

    const auto id = fake.idOf(work, "Plan \"Q3\".docx");
    writeFile(source, "second");
    run([&](auto done) { account()->uploadNewVersion(id, source, fileCompletion(done)); });
    ASSERT_TRUE(file);
    // A new version keeps the file's id and raises its version count to 2.
    EXPECT_EQ(file->id, id);
    EXPECT_EQ(fake.item(id)->content, "second");
    EXPECT_EQ(fake.item(id)->versions, 2);

    run([&](auto done) { account()->uploadNewVersion(id, folder.path() + "/missing", fileCompletion(done)); });
    EXPECT_TRUE(error) << "a local file that cannot be read fails the upload";

    std::optional<BoxError> deleteError;
    auto deleteCompletion = [&](auto done) {
        return [&, done](std::optional<BoxError> e) {
            deleteError = std::move(e);
            done();
        };
    };
    run([&](auto done) { account()->deleteFile(id, deleteCompletion(done)); });
    EXPECT_FALSE(deleteError);
    EXPECT_FALSE(fake.item(id));
    run([&](auto done) { account()->deleteFile(id, deleteCompletion(done)); });
    // A second delete fails because the item is already gone.
    EXPECT_TRUE(deleteError);
}

// A create carried out by the service whose answer is lost (a 5xx in its
// place) is sent again and meets its own file under its name: that is done,
// with that file, and no second file is made.
TEST_F(BoxUserClientTest, ACreateSentAgainAfterALostAnswerFindsItsOwnFileAndIsDone)
{
    auto source = folder.path() + "/source";
    writeFile(source, "the plan");
    // Injected on one upload: the service makes the file but answers with a server error.
    fake.inject("upload", FakeBoxService::Fault::lostAnswer());
    std::optional<BoxItem> file;
    std::optional<BoxError> error;
    run([&](auto done) {
        account()->uploadNewFile("0", source, "Plan.docx", [&, done](std::optional<BoxItem> f, std::optional<BoxError> e) {
            file = std::move(f);
            error = std::move(e);
            done();
        });
    });
    ASSERT_TRUE(file) << error->error.localizedDescription();
    EXPECT_EQ(file->id, fake.idOf("0", "Plan.docx"));
    EXPECT_EQ(file->name, "Plan.docx");
    EXPECT_EQ(file->size, 8);
    EXPECT_EQ(fake.item(file->id)->content, "the plan");
    // Two upload requests: the one whose answer was lost and the one sent again that meets the
    // existing file.
    EXPECT_EQ(fake.server.requestCount("/2.0/files/content"), 2u) << "sent again after the lost answer";
}

TEST_F(BoxUserClientTest, DownloadFaultsWaitWhenTheServiceSaysAndOtherwiseFailInItsWords)
{
    using Fault = FakeBoxService::Fault;
    struct Case {
        const char* name;
        const char* kind;
        Fault fault;
        int times;
        bool succeeds;
        std::vector<double> waits;
        const char* words;
    };
    // Tries per download: the first plus RetryPolicy's default maxRetries; a fault injected that
    // many times fails every try, leaving tries − 1 waits between them.
    const int tries = http::RetryPolicy {}.maxRetries + 1;
    // Retry-After is waited to the second; without one the wait is the first
    // step of the backoff, between 1 and 2 seconds (checked to within 0.5).
    const std::vector<Case> cases {
        { "not ready, then ready", "download", Fault::notReady(3), 2, true, { 3, 3 }, "" },
        { "never ready", "download", Fault::notReady(1), tries, false, std::vector<double>(tries - 1, 1), "not ready" },
        { "not ready without a wait", "download", { 202, "", {}, false }, 1, true, { 1.5 }, "" },
        { "a wait past every bound is not waited", "download", Fault::notReady(86400), 1, false, {}, "not ready" },
        { "a server fault, then fine", "download", Fault::error(503, "unavailable", "Unavailable"), 1, true, { 1.5 },
            "" },
        { "success without content", "download", { 204, "", {}, false }, 1, false, {}, "" },
        { "body cut short", "content", Fault::cutShort(), 1, false, {}, "" },
        { "missing", "download", Fault::error(404, "not_found", "Not Found"), 1, false, {}, "Not Found (not_found)" },
        { "too many requests", "download", Fault::tooManyRequests(0), tries, false, std::vector<double>(tries - 1, 0),
            "(rate_limit_exceeded)" },
        { "an html error page", "download", Fault::htmlPage(404), 1, false, {},
            "The service could not find this item. (404 Not Found)" },
    };
    const std::string content(20000, 'c');
    auto id = fake.addFile("0", "a.docx", content);
    // One target for every case, written over before each.
    const auto target = folder.file("a.docx");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case injects its fault on the given number of requests of its kind.
        fake.inject(test.kind, test.fault, test.times);
        // The target is reset to other bytes so a failed download can be seen not to leave the
        // content there.
        writeFile(target, "kept");
        bool done = false;
        std::optional<BoxError> error;
        account()->downloadFile(id, target, [&](std::optional<BoxError> e) {
            EXPECT_FALSE(done);
            done = true;
            error = std::move(e);
        });
        // Only this case's waits come back, since they are taken out of RetryWaits.
        auto waits = runUntilDone([&] { return done; });
        ASSERT_TRUE(done);
        EXPECT_EQ(!error, test.succeeds) << (error ? error->error.localizedDescription() : "");
        if (test.succeeds) {
            EXPECT_EQ(readFile(target), content);
        } else {
            EXPECT_NE(readFile(target), content);
        }
        ASSERT_EQ(waits.size(), test.waits.size());
        for (std::size_t i = 0; i < waits.size(); ++i)
            EXPECT_NEAR(waits[i], test.waits[i], 0.5) << i;
        if (error) {
            // The description must carry the case's words; an empty expectation matches any
            // description.
            EXPECT_NE(error->error.localizedDescription().find(test.words), std::string::npos)
                << error->error.localizedDescription();
        }
        // Faults are cleared so the next case starts without them.
        fake.clearFaults();
    }
}

TEST_F(BoxUserClientTest, ALargeFileGoesUpInASessionOfDigestedParts)
{
    // Box's sizes, scaled down: single requests up to 1000 bytes, sessions
    // from 1000 bytes, parts of 400.
    fake.setSizes(1000, 1000, 400);
    auto client = account();
    // The client's single-request limit matches the fake's 1000 bytes, so the 1500-byte file goes
    // up in a session.
    client->setSingleUploadLimit(1000);
    auto work = fake.addFolder("0", "Work");
    std::string content(1500, '\0');
    // Bytes that cycle through 251 values, so a part written at the wrong offset would change the
    // content.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 251);
    writeFile(folder.file("big.bin"), content);

    std::optional<BoxItem> file;
    std::optional<BoxError> error;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    // Runs one upload after resetting the item and the progress reports, and returns the retry
    // waits asked for during it.
    auto upload = [&](auto start) {
        bool done = false;
        file.reset();
        reports.clear();
        start([&](std::optional<BoxItem> f, std::optional<BoxError> e) {
            EXPECT_FALSE(done);
            done = true;
            file = std::move(f);
            error = std::move(e);
        }, [&](std::int64_t sent, std::int64_t expected) { reports.emplace_back(sent, expected); });
        return runUntilDone([&] { return done; });
    };

    upload([&](auto completion, auto progress) {
        client->uploadNewFile(work, folder.file("big.bin"), "big.bin", completion, progress);
    });
    ASSERT_TRUE(file) << (error ? error->error.localizedDescription() : "");
    EXPECT_EQ(fake.item(file->id)->content, content);
    EXPECT_EQ(fake.item(file->id)->parentId, work);
    EXPECT_EQ(fake.server.requestCount("/2.0/files/content"), 0u) << "no single request for a large file";
    auto session = nlohmann::json::parse(fake.server.lastRequest("/2.0/files/upload_sessions")->body);
    // The session is opened with the folder, the name and the full size.
    EXPECT_EQ(session, nlohmann::json({ { "folder_id", work }, { "file_name", "big.bin" }, { "file_size", 1500 } }));
    std::vector<std::string> ranges;
    for (const auto& request : fake.server.requests()) {
        if (request.method == "PUT")
            ranges.push_back(request.header("content-range"));
    }
    // 1500 bytes in parts of 400 give four inclusive ranges, the last holding the remaining 300
    // bytes, 1200–1499.
    EXPECT_EQ(ranges, (std::vector<std::string> { "bytes 0-399/1500", "bytes 400-799/1500", "bytes 800-1199/1500",
                          "bytes 1200-1499/1500" }));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t(1500), std::int64_t(1500)));
    // Progress never goes backwards.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    // A committed session is no longer open.
    EXPECT_EQ(fake.openSessions(), 0u);

    // A new version, whose commit the service first answers "still processing".
    std::reverse(content.begin(), content.end());
    writeFile(folder.file("big.bin"), content);
    // The commit is answered not ready once, asking for 2 seconds; the upload waits that long and
    // commits again.
    fake.inject("commit", FakeBoxService::Fault::notReady(2));
    auto waits = upload([&](auto completion, auto progress) {
        client->uploadNewVersion(file->id, folder.file("big.bin"), completion, progress);
    });
    ASSERT_TRUE(file) << (error ? error->error.localizedDescription() : "");
    // Exactly one wait, of the 2 seconds asked for.
    EXPECT_EQ(waits, std::vector<double> { 2 });
    EXPECT_EQ(fake.item(file->id)->content, content);
    EXPECT_EQ(fake.item(file->id)->versions, 2);

    // A part the service refuses ends the upload, and the session with it.
    fake.inject("part", FakeBoxService::Fault::error(416, "range_not_satisfiable", "Requested Range Not Satisfiable"));
    const auto id = file->id;
    upload([&](auto completion, auto progress) {
        client->uploadNewVersion(id, folder.file("big.bin"), completion, progress);
    });
    EXPECT_FALSE(file);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "range_not_satisfiable");
    // The abort may land after the completion, so the queue runs until no session is open.
    EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return fake.openSessions() == 0; }, Timeout))
        << "the failed session was not aborted";
    // The refused upload adds no version.
    EXPECT_EQ(fake.item(id)->versions, 2);
}

// The commit of a session may be carried out while its answer never comes
// back. The upload then looks for the file with its bytes' SHA-1: found, the
// upload is done, with one file or one new version; not found after an
// answer that never came, the commit goes once more; otherwise its error
// stands and the session is aborted.
TEST_F(BoxUserClientTest, ACommitWhoseAnswerIsLostIsDoneWhenTheFileHoldsItsBytes)
{
    using Fault = FakeBoxService::Fault;
    fake.setSizes(1000, 1000, 400);
    auto client = account();
    client->setSingleUploadLimit(1000);
    std::string content(1500, '\0');
    // A different byte pattern from the other tests, in 1500 bytes so that a session is used.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 11 % 253);
    writeFile(folder.file("big.bin"), content);
    // A 503 for each commit it is injected on.
    auto serverErrors = Fault::error(503, "unavailable", "Unavailable");
    struct Case {
        const char* name;
        bool version;
        Fault fault;
        // How many commit requests in a row the fault is injected on.
        int times;
        bool succeeds;
        // Commit requests the case should send in all.
        std::size_t commits;
        std::string code;  // the error's when it fails
    } cases[] = {
        { "a new file whose commit's answer is cut off", false, Fault::cutShort(), 1, true, 1, "" },
        { "a version whose commit's answer is cut off", true, Fault::cutShort(), 1, true, 1, "" },
        { "a new file whose commit a server error answers", false, Fault::lostAnswer(), 1, true, 2, "" },
        { "a version whose commit a server error answers", true, Fault::lostAnswer(), 1, true, 2, "" },
        { "a commit that never arrived is sent again", true, Fault::noAnswer(), 1, true, 2, "" },
        { "a new file's commit that never arrived is sent again", false, Fault::noAnswer(), 1, true, 2, "" },
        { "a commit the service keeps failing is told", false, serverErrors, 6, false, 6, "unavailable" },
        { "a commit sent again that gets no answer either is told", true, Fault::noAnswer(), 2, false, 2, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uploads into a new folder named after it, so idOf sees only that case's file.
        const auto work = fake.addFolder("0", c.name);
        std::string fileId;
        // A version case starts from an existing file with other bytes, which a failure must leave
        // in place.
        if (c.version)
            fileId = fake.addFile(work, "big.bin", "old bytes");
        // Commits the shared fake server has already seen, so the case counts only its own.
        const auto commitsBefore = [&] {
            std::size_t count = 0;
            for (const auto& request : fake.server.requests())
                count += request.path.ends_with("/commit");
            return count;
        }();
        fake.inject("commit", c.fault, c.times);
        bool done = false;
        std::optional<BoxItem> file;
        std::optional<BoxError> error;
        auto completion = [&](std::optional<BoxItem> f, std::optional<BoxError> e) {
            EXPECT_FALSE(done);
            done = true;
            file = std::move(f);
            error = std::move(e);
        };
        if (c.version)
            client->uploadNewVersion(fileId, folder.file("big.bin"), completion);
        else
            client->uploadNewFile(work, folder.file("big.bin"), "big.bin", completion);
        runUntilDone([&] { return done; });
        fake.clearFaults();

        std::size_t commits = 0;
        for (const auto& request : fake.server.requests())
            commits += request.path.ends_with("/commit");
        EXPECT_EQ(commits - commitsBefore, c.commits);
        const auto id = fake.idOf(work, "big.bin");
        if (c.succeeds) {
            ASSERT_TRUE(file) << (error ? error->error.localizedDescription() : "");
            EXPECT_EQ(file->id, id);
            EXPECT_EQ(fake.item(id)->content, content);
            EXPECT_EQ(fake.item(id)->versions, c.version ? 2 : 1) << "one new version, not two";
        } else {
            EXPECT_FALSE(file);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.code);
            // On failure a version keeps its old bytes, and a new file does not exist at all, so
            // idOf finds no id.
            EXPECT_TRUE(c.version ? fake.item(id)->content == "old bytes" : id.empty());
        }
        // Whatever the outcome, no session stays open once the queue settles.
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return fake.openSessions() == 0; }, Timeout))
            << "a failed session is aborted";
    }
}

TEST_F(BoxUserClientTest, ARefusedTokenAndAMissingAccountEndInAnAuthError)
{
    // Every request is refused with 401 until the failWith call below lifts it.
    fake.failWith(401);
    std::optional<BoxError> error;
    items("0", 10, &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, BoxError::Kind::Auth);
    fake.failWith(0);

    // The account is taken before logging out, so the later delete goes through an account whose
    // tokens are gone.
    auto client = account();
    box.logOutAll();
    EXPECT_FALSE(box.authorizedClient());
    EXPECT_FALSE(store.load(BoxClient::SecretService, "default"));
    run([&](auto done) {
        client->deleteFile("1", [&, done](std::optional<BoxError> e) {
            error = std::move(e);
            done();
        });
    });
    ASSERT_TRUE(error);
    // The delete fails as an auth error rather than as a service error.
    EXPECT_EQ(error->kind, BoxError::Kind::Auth);
}

}  // namespace
}  // namespace services::box

namespace services::box {
namespace {

// A part the session took whose answer was lost (a server error in its place,
// or an answer cut off) is found in the session's list of parts and the
// upload goes on from there, instead of failing the whole upload; a part
// that never arrived is sent again.
TEST_F(BoxUserClientTest, APartWhoseAnswerIsLostIsTakenFromWhatTheSessionHolds)
{
    using Fault = FakeBoxService::Fault;
    fake.setSizes(1000, 1000, 400);
    auto client = account();
    client->setSingleUploadLimit(1000);
    std::string content(1500, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 251);
    writeFile(folder.file("big.bin"), content);
    // Three ways a part's answer goes missing: in the first two the session holds the part, and in
    // the third the part has to be sent again.
    const std::pair<const char*, Fault> cases[] = {
        { "a server error in place of the answer", Fault::lostAnswer() },
        { "an answer cut off", Fault::cutShort() },
        { "a part that never arrived", Fault::noAnswer() },
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        const auto work = fake.addFolder("0", name);
        // One part request per case is hit by the fault.
        fake.inject("part", fault);
        bool done = false;
        std::optional<BoxItem> file;
        std::optional<BoxError> error;
        client->uploadNewFile(work, folder.file("big.bin"), "big.bin",
            [&](std::optional<BoxItem> f, std::optional<BoxError> e) {
                done = true;
                file = std::move(f);
                error = std::move(e);
            });
        runUntilDone([&] { return done; });
        fake.clearFaults();
        ASSERT_TRUE(file) << (error ? error->error.localizedDescription() : "");
        EXPECT_EQ(fake.item(file->id)->content, content);
        // Each case ends with the full content in the file and no session left open.
        EXPECT_EQ(fake.openSessions(), 0u);
    }
}

}  // namespace
}  // namespace services::box
