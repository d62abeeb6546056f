#include "services/box/BoxUserClient.h"

#include "FakeBoxService.h"
#include "platform/base/MainQueue.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxClient.h"
#include "services/http/HttpClient.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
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
    std::ofstream(path, std::ios::binary) << content;
}

class BoxUserClientTest : public testing::Test {
protected:
    BoxUserClientTest()
        : store(nullptr)
        , box(fake.endpoints(), http, store)
    {
        box.setClientIdAndSecret(FakeBoxService::ClientId, FakeBoxService::ClientSecret);
        FakeBoxService::signIn(store);
    }

    std::shared_ptr<BoxUserClient> account()
    {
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
        EXPECT_FALSE(done) << "completion ran before the call returned";
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, Timeout));
        platform::MainQueue::main().runUntilIdle();
    }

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

    FakeBoxService fake;
    http::HttpClient http;
    auth::SecretStore store;
    BoxClient box;
    TemporaryFolder folder;
};

TEST_F(BoxUserClientTest, ListsEveryPageOfAFolderWithAllFieldsInOrder)
{
    auto reports = fake.addFolder("0", "Reports");
    fake.addFile(reports, "a.docx", "aaaa");
    auto sub = fake.addFolder(reports, "Old");
    fake.addFile(reports, "b.xlsx", "bb");
    fake.addFile("0", "elsewhere.txt", "x");

    std::optional<BoxError> error;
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
    EXPECT_EQ(found[2].modifiedAt->secondsSince1970(),
        FakeBoxService::ModifiedAt + std::stoll(fake.idOf(reports, "b.xlsx")));

    auto request = fake.server.lastRequest("/2.0/folders/" + reports + "/items");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("fields"), BoxUserClient::AllItemFields);
    EXPECT_EQ(request->param("offset"), "2") << "the second page follows the first";

    EXPECT_TRUE(items("0", 1000, &error).size() == 2u && !error);
    EXPECT_TRUE(items("999", 1000, &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 404);
    EXPECT_EQ(error->code, "not_found");
}

TEST_F(BoxUserClientTest, DownloadsIntoTheLocalFileWithProgress)
{
    auto id = fake.addFile("0", "a.docx", std::string(100000, 'z'));
    auto target = folder.path() + "/a.docx";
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
    EXPECT_EQ(reports.back().first, 100000);

    run([&](auto done) {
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
    auto fileCompletion = [&](auto done) {
        return [&, done](std::optional<BoxItem> f, std::optional<BoxError> e) {
            file = std::move(f);
            error = std::move(e);
            done();
        };
    };
    run([&](auto done) { account()->uploadNewFile(work, source, "Plan \"Q3\".docx", fileCompletion(done)); });
    ASSERT_TRUE(file) << (error ? error->error.localizedDescription() : "");
    auto created = fake.item(file->id);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->parentId, work);
    EXPECT_EQ(created->name, "Plan \"Q3\".docx");
    EXPECT_EQ(created->content, "first");

    // A second new file of that name is refused by the service.
    run([&](auto done) { account()->uploadNewFile(work, source, "Plan \"Q3\".docx", fileCompletion(done)); });
    EXPECT_FALSE(file);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "item_name_in_use");

    const auto id = fake.idOf(work, "Plan \"Q3\".docx");
    writeFile(source, "second");
    run([&](auto done) { account()->uploadNewVersion(id, source, fileCompletion(done)); });
    ASSERT_TRUE(file);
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
    EXPECT_TRUE(deleteError);
}

TEST_F(BoxUserClientTest, ARefusedTokenAndAMissingAccountEndInAnAuthError)
{
    fake.failWith(401);
    std::optional<BoxError> error;
    items("0", 10, &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, BoxError::Kind::Auth);
    fake.failWith(0);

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
    EXPECT_EQ(error->kind, BoxError::Kind::Auth);
}

}  // namespace
}  // namespace services::box
