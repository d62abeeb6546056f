/*
 * These tests run DropboxUserClient against FakeDropboxService on a local HTTP server, with
 * retries, listing, download, upload, upload sessions, delete and error reporting covered. The
 * fixture constructor sets the app key and stores tokens, so account() yields an authorized
 * client. Each test then makes one call, spins the main queue until its completion runs, and
 * checks two things. The first is what the completion received. The second is what the fake
 * recorded: the requests sent and the items now stored. Several tests also check that no
 * completion runs before the call returns.
 */
#include "services/dropbox/DropboxUserClient.h"

#include "FakeDropboxService.h"
#include "platform/base/MainQueue.h"
#include "services/auth/SecretStore.h"
#include "services/dropbox/DropboxClient.h"
#include "services/http/HttpClient.h"
#include "services/http/RetryWaits.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>

namespace services::dropbox {
namespace {

using orvanta::test::FakeDropboxService;
using orvanta::test::TemporaryFolder;

// The upper bound handed to runUntil for every wait. The oversized upload test passes its own
// larger bound of 60.
constexpr double Timeout = 10;

// Reads the whole file in binary mode, so the exact downloaded bytes can be compared with what the
// fake served.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the one answer of a metadata call. done tells wait() when to stop spinning the queue.
struct Outcome {
    bool done = false;
    std::optional<DropboxMetadata> metadata;
    std::optional<DropboxError> error;

    DropboxUserClient::MetadataCompletion completion()
    {
        // Captures this, so the Outcome must outlive the call. Each test keeps it on the stack and
        // waits on it before it goes.
        return [this](std::optional<DropboxMetadata> m, std::optional<DropboxError> e) {
            // A second call of the same completion is a failure, not a silent overwrite.
            EXPECT_FALSE(done) << "completion called twice";
            done = true;
            metadata = std::move(m);
            error = std::move(e);
        };
    }
    // An ASSERT inside a helper only returns from wait(). After a timeout the test goes on, and
    // its next checks fail on the empty outcome.
    void wait() { ASSERT_TRUE(platform::MainQueue::main().runUntil([this] { return done; }, Timeout)); }
};

class DropboxUserClientTest : public testing::Test {
protected:
    // Members are built in declaration order, so fake, http and store exist before dropbox takes
    // the fake's endpoints and both references.
    DropboxUserClientTest()
        : store(nullptr)
        , dropbox(fake.endpoints(), http, store)
    {
        // The app key is set before the tokens are stored, and both must be in place before
        // authorizedClient() can hand out a client.
        dropbox.setupWithAppKey(FakeDropboxService::AppKey);
        FakeDropboxService::link(store);
    }

    // Asks for a fresh client on every call. EXPECT_TRUE does not stop the test, so a null client
    // would only fail later, where it is used.
    std::shared_ptr<DropboxUserClient> account()
    {
        auto client = dropbox.authorizedClient();
        EXPECT_TRUE(client);
        return client;
    }

    // Runs one listing page and waits for it. With next set, pathOrCursor is the cursor of the
    // previous page; otherwise it is the folder path. The error is copied out only when the caller
    // asks for it.
    std::optional<DropboxListFolderResult> list(bool next, const std::string& pathOrCursor,
        std::optional<DropboxError>* error = nullptr)
    {
        bool done = false;
        std::optional<DropboxListFolderResult> result;
        auto completion = [&](std::optional<DropboxListFolderResult> r, std::optional<DropboxError> e) {
            done = true;
            result = std::move(r);
            if (error)
                *error = std::move(e);
        };
        if (next)
            account()->listFolderContinue(pathOrCursor, completion);
        else
            account()->listFolder(pathOrCursor, completion);
        // The completion must come through the main queue, never from inside the call itself.
        EXPECT_FALSE(done) << "completion ran before the call returned";
        // On timeout this records a failure and returns an empty result, so callers see no page.
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, Timeout));
        return result;
    }

    FakeDropboxService fake;
    http::HttpClient http;
    orvanta::test::RetryWaits retries { http };
    auth::SecretStore store;
    DropboxClient dropbox;
    TemporaryFolder folder;
};

// Four children of /Reports, at two per page, take exactly two pages. The first page has two
// entries and has_more set; one continue brings the other two, and its has_more is false. The
// deleted entry counts among the four.
TEST_F(DropboxUserClientTest, ListsAFolderPageByPageWithItsKinds)
{
    fake.addFolder("/Reports");
    fake.addFile("/Reports/a.docx", "aaaa");
    fake.addFile("/Reports/b.xlsx", "bb");
    fake.addFolder("/Reports/Old");
    fake.addDeleted("/Reports/gone.pptx");
    fake.setPageSize(2);

    std::vector<DropboxMetadata> all;
    auto page = list(false, "/Reports");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->hasMore);
    EXPECT_EQ(page->entries.size(), 2u);
    // The first page is kept before the loop, so the loop only appends continuation pages.
    all = page->entries;
    while (page && page->hasMore) {
        page = list(true, page->cursor);
        ASSERT_TRUE(page);
        all.insert(all.end(), page->entries.begin(), page->entries.end());
    }
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(fake.server.requestCount("/2/files/list_folder/continue"), 1u);

    std::map<std::string, DropboxMetadata> byName;
    for (const auto& entry : all)
        byName[entry.name] = entry;
    EXPECT_TRUE(byName.at("a.docx").isFile());
    EXPECT_EQ(byName.at("a.docx").size, 4);
    EXPECT_FALSE(byName.at("a.docx").rev.empty());
    ASSERT_TRUE(byName.at("a.docx").serverModified);
    // The fake stamps every item with ModifiedAt, so the parsed date must round-trip to those
    // seconds.
    EXPECT_EQ(byName.at("a.docx").serverModified->secondsSince1970(), FakeDropboxService::ModifiedAt);
    EXPECT_TRUE(byName.at("Old").isFolder());
    EXPECT_EQ(byName.at("gone.pptx").tag, DropboxMetadata::Tag::Deleted);

    auto request = fake.server.lastRequest("/2/files/list_folder");
    ASSERT_TRUE(request);
    // The body must hold the path and nothing else; any extra field would make the JSON unequal.
    EXPECT_EQ(nlohmann::json::parse(request->body), nlohmann::json({ { "path", "/Reports" } }));
    // The bearer token is the access token that FakeDropboxService::link stored in the fixture.
    EXPECT_EQ(request->header("authorization"), "Bearer access-token-1");
}

TEST_F(DropboxUserClientTest, DownloadGoesIntoTheFileWithProgressUpToTheWhole)
{
    // 300000 bytes that cycle through the alphabet, so a chunk written at the wrong offset shows
    // up as a content mismatch.
    std::string content(300000, 'x');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    // The non-ASCII name exercises the escaping of the Dropbox-API-Arg header on download.
    auto rev = fake.addFile("/Big Ünïcode.docx", content);
    // The destination already holds other bytes, and overwrite=true must replace them entirely.
    std::ofstream(folder.file("copy.docx")) << "old content";

    Outcome outcome;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    std::int64_t chunks = 0;
    // Progress reports the bytes of the latest chunk, the total written so far and the expected
    // total.
    account()->download("/Big Ünïcode.docx", folder.file("copy.docx"), /*overwrite=*/true, outcome.completion(),
        [&](std::int64_t chunk, std::int64_t written, std::int64_t expected) {
            EXPECT_FALSE(outcome.done) << "progress after the completion";
            chunks += chunk;
            reports.emplace_back(written, expected);
        });
    outcome.wait();

    ASSERT_TRUE(outcome.metadata) << (outcome.error ? outcome.error->error.localizedDescription() : "");
    EXPECT_EQ(outcome.metadata->rev, rev);
    EXPECT_EQ(outcome.metadata->name, "Big Ünïcode.docx");
    EXPECT_EQ(readFile(folder.file("copy.docx")), content);
    ASSERT_FALSE(reports.empty());
    // The last report must reach the whole size, both as written and as expected.
    EXPECT_EQ(reports.back().first, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(reports.back().second, static_cast<std::int64_t>(content.size()));
    // The chunk deltas must add up to the file size, so no chunk is counted twice or skipped.
    EXPECT_EQ(chunks, static_cast<std::int64_t>(content.size()));
}

TEST_F(DropboxUserClientTest, DownloadWithoutOverwriteLeavesAnExistingFileAlone)
{
    // The local file already exists and overwrite is false, so the call must fail before any
    // request is made.
    fake.addFile("/a.docx", "new");
    std::ofstream(folder.file("a.docx")) << "mine";
    Outcome outcome;
    account()->download("/a.docx", folder.file("a.docx"), /*overwrite=*/false, outcome.completion());
    // Even this early failure reaches the caller asynchronously.
    EXPECT_FALSE(outcome.done);
    outcome.wait();
    EXPECT_FALSE(outcome.metadata);
    EXPECT_EQ(readFile(folder.file("a.docx")), "mine");
    // Zero download requests shows the existing file was checked locally.
    EXPECT_EQ(fake.server.requestCount("/2/files/download"), 0u);
}

// A download whose metadata cannot be read, or tells of other bytes than
// came, fails and leaves the destination as it was, with nothing beside it:
// the failure told is what is on disk.
TEST_F(DropboxUserClientTest, ADownloadIsPutInPlaceOnlyWhenItsResultHeaderIsReadAndAgrees)
{
    using Fault = FakeDropboxService::Fault;
    // The third fault is well-formed metadata claiming 3 bytes, while the body carries the 11
    // bytes of "new content". The mismatch alone must fail the download.
    fake.addFile("/a.docx", "new content");
    services::dropbox::DropboxMetadata otherSize;
    otherSize.name = "a.docx";
    otherSize.pathDisplay = otherSize.pathLower = "/a.docx";
    otherSize.id = "id:/a.docx";
    otherSize.rev = "rev9";
    otherSize.size = 3;
    for (const auto& fault : { Fault::result("{not json"), Fault::result(""),
             Fault::result(dropboxHeaderArgument(otherSize.toJson())) }) {
        // Each fault is traced by its result header, so a failure names which of the three broke.
        SCOPED_TRACE(*fault.resultHeader);
        // The destination is rewritten before every case, so each case starts from "mine".
        std::ofstream(folder.file("a.docx")) << "mine";
        fake.inject("files/download", fault);
        Outcome outcome;
        account()->download("/a.docx", folder.file("a.docx"), /*overwrite=*/true, outcome.completion());
        outcome.wait();
        EXPECT_FALSE(outcome.metadata);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, DropboxError::Kind::BadResponse);
        EXPECT_EQ(readFile(folder.file("a.docx")), "mine");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
            ++entries;
        // The folder holds only a.docx: any temporary download file must be removed on failure.
        EXPECT_EQ(entries, 1u) << "no temporary file is left beside it";
    }
}

TEST_F(DropboxUserClientTest, UploadAddsOrUpdatesOnlyTheKnownRevision)
{
    std::ofstream(folder.file("local.docx")) << "version 1";
    // Uploads the same local file each time, with whatever contents the test last wrote into it.
    auto upload = [&](const std::string& path, const DropboxWriteMode& mode) {
        Outcome outcome;
        account()->upload(path, mode, folder.file("local.docx"), outcome.completion());
        outcome.wait();
        return outcome;
    };

    auto added = upload("/new.docx", DropboxWriteMode::add());
    ASSERT_TRUE(added.metadata);
    auto argument = nlohmann::json::parse(fake.server.lastRequest("/2/files/upload")->header("dropbox-api-arg"));
    // With add, the header argument carries only the path; no mode field is sent.
    EXPECT_EQ(argument, nlohmann::json({ { "path", "/new.docx" } })) << "add is the service's default and goes unsaid";
    EXPECT_EQ(fake.item("/new.docx")->content, "version 1");
    EXPECT_EQ(fake.item("/new.docx")->rev, added.metadata->rev);

    std::ofstream(folder.file("local.docx")) << "version 2";
    // A second add to an existing path is a route error, and the first version stays.
    auto again = upload("/new.docx", DropboxWriteMode::add());
    ASSERT_TRUE(again.error);
    EXPECT_TRUE(again.error->isRouteError());
    EXPECT_EQ(fake.item("/new.docx")->content, "version 1");

    // Update with the revision from the add succeeds, and the service issues a new revision.
    auto updated = upload("/new.docx", DropboxWriteMode::update(added.metadata->rev));
    ASSERT_TRUE(updated.metadata);
    EXPECT_NE(updated.metadata->rev, added.metadata->rev);
    argument = nlohmann::json::parse(fake.server.lastRequest("/2/files/upload")->header("dropbox-api-arg"));
    EXPECT_EQ(argument["mode"], nlohmann::json({ { ".tag", "update" }, { "update", added.metadata->rev } }));
    EXPECT_EQ(fake.item("/new.docx")->content, "version 2");

    std::ofstream(folder.file("local.docx")) << "version 3";
    // The old revision is stale after the update, so the service reports a conflict and keeps
    // version 2.
    auto stale = upload("/new.docx", DropboxWriteMode::update(added.metadata->rev));
    ASSERT_TRUE(stale.error);
    EXPECT_EQ(stale.error->kind, DropboxError::Kind::Route);
    // The fake appends ".." to each summary it reports.
    EXPECT_EQ(stale.error->summary, "path/conflict/file/..");
    EXPECT_EQ(fake.item("/new.docx")->content, "version 2");
}

// An upload carried out by the service whose answer is lost (a 5xx in its
// place) is sent again and meets its own file: that is done, with the file's
// metadata, in one request or in a session. A file of other bytes at the path
// is still a conflict.
TEST_F(DropboxUserClientTest, AnUploadThatFindsItsOwnFileAfterALostAnswerIsDone)
{
    using Fault = FakeDropboxService::Fault;
    // With a single-upload limit of 1 MiB, the 4-byte "mine" goes up in one request. The 5 MiB
    // file goes in a session with 4 MiB chunks.
    std::string big(5 * 1024 * 1024, 'b');
    std::ofstream(folder.file("small.docx")) << "mine";
    std::ofstream(folder.file("big.docx"), std::ios::binary) << big;
    auto client = account();
    client->setSingleUploadLimit(1024 * 1024);
    client->setSessionChunkSize(4 * 1024 * 1024);
    struct Case {
        const char* name;
        const char* route;
        const char* local;
        DropboxWriteMode mode;
        const char* path;
    };
    // kept.docx's current revision is taken before the loop, so the update case names the revision
    // the service holds.
    const auto rev = fake.addFile("/kept.docx", "old");
    for (const auto& test : std::vector<Case> {
             { "a new file", "files/upload", "small.docx", DropboxWriteMode::add(), "/small.docx" },
             { "a new version", "files/upload", "small.docx", DropboxWriteMode::update(rev), "/kept.docx" },
             { "a session's finish", "files/upload_session/finish", "big.docx", DropboxWriteMode::add(), "/big.docx" } }) {
        SCOPED_TRACE(test.name);
        // lostAnswer lets the route do its work, then answers 503 in place of the result. The
        // resend meets the file the first attempt already stored.
        fake.inject(test.route, Fault::lostAnswer());
        Outcome outcome;
        client->upload(test.path, test.mode, folder.file(test.local), outcome.completion());
        outcome.wait();
        // Success means the client recognised its own file and reported that file's metadata
        // instead of the conflict.
        ASSERT_TRUE(outcome.metadata) << outcome.error->error.localizedDescription();
        EXPECT_EQ(outcome.metadata->rev, fake.item(test.path)->rev);
        EXPECT_EQ(fake.item(test.path)->content, test.local == std::string("big.docx") ? big : "mine");
    }
    // The three cases together ask for metadata three times when they meet their own files.
    EXPECT_EQ(fake.server.requestCount("/2/files/get_metadata"), 3u);

    // A file of other bytes already at the path is a genuine conflict, and its contents stay.
    fake.addFile("/theirs.docx", "theirs");
    Outcome theirs;
    client->upload("/theirs.docx", DropboxWriteMode::add(), folder.file("small.docx"), theirs.completion());
    theirs.wait();
    ASSERT_TRUE(theirs.error);
    EXPECT_EQ(theirs.error->summary, "path/conflict/file/..");
    EXPECT_EQ(fake.item("/theirs.docx")->content, "theirs");
}

// A file larger than one request may carry goes up in a session: chunks of
// the size given, in order, the last one closing the session, and a finish
// that commits it with the write mode. An append whose answer is lost is sent
// again, and the upload goes on from where the service says it is.
TEST_F(DropboxUserClientTest, ALargeFileGoesUpInASessionChunkByChunk)
{
    // The file is 2 × 4 MiB + 1000 bytes, over the single-upload limit, so it goes up in a
    // session. The start carries bytes 0 to 4 MiB and one append carries 4 to 8 MiB. A closing
    // append carries the last 1000 bytes, and the finish follows at offset 8389608.
    constexpr std::int64_t Chunk = 4 * 1024 * 1024;
    std::string content(2 * Chunk + 1000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    std::ofstream(folder.file("big.bin"), std::ios::binary) << content;
    auto client = account();
    client->setSingleUploadLimit(Chunk);
    client->setSessionChunkSize(Chunk);
    auto upload = [&](const DropboxWriteMode& mode, std::vector<std::int64_t>* written = nullptr) {
        Outcome outcome;
        client->upload("/big.bin", mode, folder.file("big.bin"), outcome.completion(),
            [&](std::int64_t, std::int64_t done, std::int64_t expected) {
                // Every report names the whole file size as expected, from the first chunk on.
                EXPECT_EQ(expected, static_cast<std::int64_t>(content.size()));
                if (written)
                    written->push_back(done);
            });
        outcome.wait();
        return outcome;
    };

    std::vector<std::int64_t> written;
    auto added = upload(DropboxWriteMode::add(), &written);
    ASSERT_TRUE(added.metadata) << added.error->error.localizedDescription();
    EXPECT_EQ(fake.item("/big.bin")->content, content);
    EXPECT_EQ(added.metadata->rev, fake.item("/big.bin")->rev);
    // No plain upload request is made once the file is over the limit.
    EXPECT_EQ(fake.server.requestCount("/2/files/upload"), 0u);
    EXPECT_EQ(fake.server.requestCount("/2/files/upload_session/start"), 1u);
    EXPECT_EQ(fake.server.requestCount("/2/files/upload_session/append_v2"), 2u);
    auto last = nlohmann::json::parse(fake.server.lastRequest("/2/files/upload_session/append_v2")->header("dropbox-api-arg"));
    EXPECT_EQ(last["cursor"]["offset"], 2 * Chunk);
    EXPECT_EQ(last["close"], true);
    auto finish = nlohmann::json::parse(fake.server.lastRequest("/2/files/upload_session/finish")->header("dropbox-api-arg"));
    EXPECT_EQ(finish["cursor"]["offset"], content.size());
    // The commit carries only the path, since add is left unsaid.
    EXPECT_EQ(finish["commit"], nlohmann::json({ { "path", "/big.bin" } }));
    ASSERT_FALSE(written.empty());
    // Bytes written never go backwards across reports.
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    EXPECT_EQ(written.back(), static_cast<std::int64_t>(content.size()));

    // The first append arrives but its answer is lost: it goes again, the
    // service names the offset it holds, and the upload goes on from there.
    for (auto& byte : content)
        byte = static_cast<char>(byte ^ 0x5a);
    // XOR with 0x5a changes every byte, so the second upload must replace all of the content.
    std::ofstream(folder.file("big.bin"), std::ios::binary) << content;
    // The first append is stored, moving the session to 8 MiB, but its answer is lost. The resend
    // at 4 MiB gets incorrect_offset with 8 MiB, and the closing append goes from 8 MiB. That
    // makes three appends this time, five in all.
    fake.inject("files/upload_session/append_v2", FakeDropboxService::Fault::lostAnswer());
    // added's revision is still current here, so this update is accepted.
    auto updated = upload(DropboxWriteMode::update(added.metadata->rev));
    ASSERT_TRUE(updated.metadata) << updated.error->error.localizedDescription();
    EXPECT_EQ(fake.item("/big.bin")->content, content);
    EXPECT_EQ(fake.server.requestCount("/2/files/upload_session/append_v2"), 5u) << "one append sent twice";

    // An update from a revision the service no longer holds is refused at the finish.
    const auto stored = content;
    // One flipped byte makes this content differ from the stored content.
    content[0] = static_cast<char>(content[0] ^ 1);
    std::ofstream(folder.file("big.bin"), std::ios::binary) << content;
    // The previous update changed the revision, so added's revision is stale and the finish is
    // refused.
    auto stale = upload(DropboxWriteMode::update(added.metadata->rev));
    ASSERT_TRUE(stale.error);
    EXPECT_EQ(stale.error->summary, "path/conflict/file/..");
    EXPECT_EQ(fake.item("/big.bin")->content, stored);
}

// One files/upload request carries at most 150 MiB: the service refuses a
// larger body, which is why a larger file goes up in a session.
TEST_F(DropboxUserClientTest, TheServiceRefusesAnUploadBodyOverItsLimit)
{
    const auto path = folder.file("huge.bin");
    // The comma expression creates the empty file with a temporary stream, then resizes it to one
    // byte over the service's limit.
    std::filesystem::resize_file((std::ofstream(path), path), FakeDropboxService::PayloadLimit + 1);
    auto client = account();
    // An unlimited single-upload limit forces one files/upload request, however large the file.
    client->setSingleUploadLimit(std::numeric_limits<std::int64_t>::max());
    Outcome outcome;
    client->upload("/huge.bin", DropboxWriteMode::add(), path, outcome.completion());
    // Sending over 150 MiB takes longer, so this wait uses a larger bound.
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return outcome.done; }, 60));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->summary, "payload_too_large/..");
    // A refused body stores nothing at the path.
    EXPECT_FALSE(fake.item("/huge.bin"));
}

TEST_F(DropboxUserClientTest, DeleteAnswersWithTheItemOrARouteError)
{
    fake.addFile("/a.docx", "a");
    Outcome deleted;
    account()->deleteV2("/a.docx", deleted.completion());
    deleted.wait();
    ASSERT_TRUE(deleted.metadata);
    EXPECT_EQ(deleted.metadata->name, "a.docx");
    EXPECT_FALSE(fake.item("/a.docx"));

    Outcome missing;
    // The file is gone after the first delete, so deleting it again is a route error.
    account()->deleteV2("/a.docx", missing.completion());
    missing.wait();
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(missing.error->isRouteError());
}

TEST_F(DropboxUserClientTest, FailuresAreToldApartByKind)
{
    struct Case {
        int status;
        DropboxError::Kind kind;
    };
    // 401 is classed as Auth, while 500 and 429 are both plain Http. The status also becomes the
    // error's code in DropboxError::Domain.
    for (const auto& [status, kind] : std::vector<Case> {
             { 401, DropboxError::Kind::Auth }, { 500, DropboxError::Kind::Http }, { 429, DropboxError::Kind::Http } }) {
        // failWith answers every request with this status, until it is set back to 0.
        fake.failWith(status);
        std::optional<DropboxError> error;
        // An empty path lists the root; under the failure no page comes back.
        EXPECT_FALSE(list(false, "", &error));
        ASSERT_TRUE(error) << status;
        EXPECT_EQ(error->kind, kind) << status;
        EXPECT_EQ(error->status, status);
        EXPECT_EQ(error->error.domain(), DropboxError::Domain);
        EXPECT_EQ(error->error.code(), status);
    }
    fake.failWith(0);

    // Only the middle endpoint points anywhere, at a port with no server, so the connection itself
    // fails. The fixture's stored tokens still make authorizedClient() non-null.
    DropboxClient unreachable({ "", "http://127.0.0.1:" + std::to_string(orvanta::test::FakeHttpServer::unusedPort()), "" },
        http, store);
    unreachable.setupWithAppKey(FakeDropboxService::AppKey);
    bool done = false;
    std::optional<DropboxError> error;
    unreachable.authorizedClient()->listFolder("", [&](auto, std::optional<DropboxError> e) {
        done = true;
        error = e;
    });
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, Timeout));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, DropboxError::Kind::Transport);
}

TEST_F(DropboxUserClientTest, EachKindOfRouteSendsExactlyItsDocumentedHeaders)
{
    fake.addFile("/Ünï\x7f.docx", "content");
    std::ofstream(folder.file("up.docx")) << "up";
    Outcome download;
    account()->download("/Ünï\x7f.docx", folder.file("down.docx"), /*overwrite=*/true, download.completion());
    download.wait();
    ASSERT_TRUE(download.metadata) << download.error->error.localizedDescription();
    Outcome upload;
    account()->upload("/up.docx", DropboxWriteMode::add(), folder.file("up.docx"), upload.completion());
    upload.wait();
    ASSERT_TRUE(upload.metadata) << upload.error->error.localizedDescription();
    ASSERT_TRUE(list(false, ""));

    auto sent = fake.server.lastRequest("/2/files/download");
    ASSERT_TRUE(sent);
    // A download has no body, so it carries no Content-Type at all.
    EXPECT_EQ(sent->headers.count("content-type"), 0u) << "a POST without a body carries no type";
    EXPECT_TRUE(sent->body.empty());
    EXPECT_EQ(sent->header("dropbox-api-arg"), R"({"path":"/\u00dcn\u00ef\u007f.docx"})");
    sent = fake.server.lastRequest("/2/files/upload");
    EXPECT_EQ(sent->header("content-type"), "application/octet-stream");
    EXPECT_EQ(sent->body, "up");
    sent = fake.server.lastRequest("/2/files/list_folder");
    EXPECT_EQ(sent->header("content-type"), "application/json");
    // RPC routes carry their arguments in the body, never in Dropbox-API-Arg.
    EXPECT_EQ(sent->headers.count("dropbox-api-arg"), 0u);
    // Every request, whatever its route, carries the bearer token and neither Accept nor Expect.
    for (const auto& request : fake.server.requests()) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.header("authorization"), "Bearer access-token-1");
        EXPECT_EQ(request.headers.count("accept"), 0u);
        EXPECT_EQ(request.headers.count("expect"), 0u);
    }
}

TEST_F(DropboxUserClientTest, FaultsReachTheCallerInTheServicesWords)
{
    using Fault = FakeDropboxService::Fault;
    Fault badInput;
    badInput.status = 400;
    // A plain-text 400 body of two lines; only its first line may reach the description.
    badInput.body = "Error in call to API function \"files/download\": Invalid authorization value\nmore detail";
    // A 429 that asks for a wait of zero seconds.
    Fault rateLimited = Fault::tooManyRequests(0);
    // What a proxy or load balancer in front of the service answers.
    Fault htmlPage;
    htmlPage.status = 502;
    htmlPage.contentType = "text/html";
    htmlPage.body = "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>";
    // The same HTML page, now labelled text/plain and sent with 403. Its markup must still be kept
    // out of the description.
    Fault htmlAsText = htmlPage;
    htmlAsText.status = 403;
    htmlAsText.contentType = "text/plain";
    struct Case {
        const char* name;
        Fault fault;
        DropboxError::Kind kind;
        long status;
        const char* words;
    };
    // For "body cut short" the expected words are empty, and find("") always succeeds, so only its
    // kind and status are checked.
    const std::vector<Case> cases {
        { "bad input", badInput, DropboxError::Kind::Http, 400,
            "Error in call to API function \"files/download\": Invalid authorization value" },
        { "server fault", Fault::serverError(500), DropboxError::Kind::Http, 500, "Internal Server Error" },
        { "too many requests", rateLimited, DropboxError::Kind::Http, 429, "too_many_requests/.." },
        { "body cut short", Fault::cutShort(), DropboxError::Kind::Transport, 0, "" },
        { "html error page", htmlPage, DropboxError::Kind::Http, 502,
            "The service had a problem of its own. Try again later. (502 Bad Gateway)" },
        { "html sent as text", htmlAsText, DropboxError::Kind::Http, 403,
            "The service refused access to this item. (403 Forbidden)" },
    };
    fake.addFile("/a.docx", std::string(5000, 'a'));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Enough of the fault that no retry gets past it.
        fake.inject("files/download", test.fault, 10);
        Outcome outcome;
        account()->download("/a.docx", folder.file("a.docx"), /*overwrite=*/true, outcome.completion());
        outcome.wait();
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.metadata);
        EXPECT_EQ(outcome.error->kind, test.kind);
        EXPECT_EQ(outcome.error->status, test.status);
        const auto& description = outcome.error->error.localizedDescription();
        EXPECT_NE(description.find(test.words), std::string::npos) << description;
        EXPECT_EQ(description.find("more detail"), std::string::npos) << "only the first line is shown";
        EXPECT_EQ(description.find('<'), std::string::npos) << "no markup is shown";
        // Drops the copies left over, so the next case starts with only its own fault.
        fake.clearFaults();
    }
}

TEST_F(DropboxUserClientTest, AClientKeptAfterUnlinkFailsWithoutAsking)
{
    auto client = account();
    // Unlinking also removes the stored tokens, as the final check shows.
    dropbox.unlinkAndResetClients();
    EXPECT_FALSE(dropbox.isLinked());
    EXPECT_FALSE(dropbox.authorizedClient());

    Outcome outcome;
    // The client kept from before the unlink must fail with Auth, without sending any request.
    client->deleteV2("/a.docx", outcome.completion());
    EXPECT_FALSE(outcome.done);
    outcome.wait();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, DropboxError::Kind::Auth);
    // The route is never asked.
    EXPECT_EQ(fake.server.requestCount("/2/files/delete_v2"), 0u);
    // The secret stored under DropboxClient::SecretService for "default" is gone.
    EXPECT_FALSE(store.load(DropboxClient::SecretService, "default"));
}

}  // namespace
}  // namespace services::dropbox
