#include "services/http/HttpClient.h"

#include "services/http/HttpCall.h"

#include "platform/base/MainQueue.h"
#include "services/http/HttpError.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace services::http {
namespace {

using orvanta::test::FakeHttpServer;
using orvanta::test::TemporaryFolder;
using Reply = FakeHttpServer::Reply;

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

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
    return bytes;
}

// A body that trickles out until the client goes away, for cancellation and
// timeouts.
Reply endless()
{
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.chunks = [](std::size_t index) -> std::optional<std::string> {
        if (index > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (index > 1000)
            return std::nullopt;
        return std::string(1024, 'x');
    };
    return reply;
}

struct Outcome {
    std::optional<HttpResponse> response;
    int completions = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
};

class HttpClientTest : public testing::Test {
protected:
    std::shared_ptr<HttpTask> send(HttpRequest request, Outcome& outcome, bool withProgress = false)
    {
        HttpClient::Progress progress;
        if (withProgress)
            progress = [&outcome](std::int64_t done, std::int64_t expected) { outcome.progress.emplace_back(done, expected); };
        return client.send(
            std::move(request),
            [&outcome](HttpResponse response) {
                ++outcome.completions;
                outcome.response = std::move(response);
            },
            progress);
    }

    HttpResponse finish(Outcome& outcome)
    {
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return outcome.completions > 0; }, Timeout));
        platform::MainQueue::main().runUntilIdle();
        EXPECT_EQ(outcome.completions, 1);
        return outcome.response.value_or(HttpResponse{});
    }

    HttpResponse fetch(HttpRequest request)
    {
        Outcome outcome;
        send(std::move(request), outcome);
        return finish(outcome);
    }

    FakeHttpServer server;
    HttpClient client;
    TemporaryFolder folder;
};

TEST_F(HttpClientTest, GetsJsonWithHeadersAndCompletesAfterSendReturnsWhileCountingAsExternalWork)
{
    server.route("GET", "/items", [](const FakeHttpServer::Request&) {
        Reply reply = Reply::json(R"({"name":"Report.docx","size":42})");
        reply.headers.emplace_back("X-Request-Id", "abc");
        return reply;
    });
    HttpRequest request = HttpRequest::get(server.url("/items?cursor=a%20b"));
    request.headers.set("X-Client", "orvanta");

    Outcome outcome;
    send(request, outcome);
    EXPECT_EQ(outcome.completions, 0);
    EXPECT_FALSE(platform::MainQueue::main().isIdle());
    HttpResponse response = finish(outcome);

    EXPECT_TRUE(platform::MainQueue::main().isIdle());
    EXPECT_TRUE(response.isSuccess());
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(response.error());
    EXPECT_EQ(response.headers.value("x-request-id"), "abc");
    EXPECT_EQ(response.headers.value("CONTENT-TYPE"), "application/json");
    ASSERT_TRUE(response.json());
    EXPECT_EQ((*response.json())["size"], 42);

    auto seen = server.lastRequest("/items");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->header("X-Client"), "orvanta");
    EXPECT_EQ(seen->param("cursor"), "a b");
}

TEST_F(HttpClientTest, PostsJsonAndFormBodies)
{
    server.route("POST", "/echo", [](const FakeHttpServer::Request& request) {
        nlohmann::json echo = { { "contentType", request.header("Content-Type") }, { "body", request.body },
            { "code", request.param("code") } };
        return Reply::json(echo.dump());
    });

    HttpResponse json = fetch(HttpRequest::json("POST", server.url("/echo"), { { "path", "/Docs/a b.docx" } }));
    ASSERT_TRUE(json.json());
    EXPECT_EQ((*json.json())["contentType"], "application/json");
    EXPECT_EQ(nlohmann::json::parse((*json.json())["body"].get<std::string>())["path"], "/Docs/a b.docx");

    HttpResponse form = fetch(HttpRequest::form(server.url("/echo"), { { "code", "a+b c&d=é" }, { "x", "1" } }));
    ASSERT_TRUE(form.json());
    EXPECT_EQ((*form.json())["contentType"], "application/x-www-form-urlencoded");
    EXPECT_EQ((*form.json())["code"], "a+b c&d=é");
}

TEST_F(HttpClientTest, UnsuccessfulStatusesKeepTheirBodyAndBecomeStatusErrors)
{
    for (int status : { 400, 401, 404, 409, 500, 503 }) {
        SCOPED_TRACE(status);
        server.route("DELETE", "/status/" + std::to_string(status), [status](const FakeHttpServer::Request&) {
            return Reply::json(R"({"error_summary":"path/not_found/"})", status);
        });
        HttpRequest request = HttpRequest::get(server.url("/status/" + std::to_string(status)));
        request.method = "DELETE";
        HttpResponse response = fetch(request);

        EXPECT_FALSE(response.isSuccess());
        EXPECT_FALSE(response.transportError);
        EXPECT_EQ(response.status, status);
        ASSERT_TRUE(response.error());
        EXPECT_EQ(response.error()->domain(), HttpError::StatusDomain);
        EXPECT_EQ(response.error()->code(), status);
        ASSERT_TRUE(response.json());
        EXPECT_EQ((*response.json())["error_summary"], "path/not_found/");
    }
}

TEST_F(HttpClientTest, TransportFailuresAreTypedAndNeverCarryTheRequest)
{
    HttpRequest refused = HttpRequest::get(
        "http://127.0.0.1:" + std::to_string(FakeHttpServer::unusedPort()) + "/files?access_token=SECRET-TOKEN");
    refused.setBearerToken("SECRET-TOKEN");
    HttpResponse response = fetch(refused);
    ASSERT_TRUE(response.transportError);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.transportError->domain(), HttpError::Domain);
    EXPECT_EQ(response.transportError->code(), HttpError::CannotConnectToHost);
    EXPECT_EQ(response.transportError->localizedDescription().find("SECRET"), std::string::npos);
    EXPECT_EQ(response.transportError->localizedDescription().find("127.0.0.1"), std::string::npos);

    HttpResponse unsupported = fetch(HttpRequest::get("ftp://127.0.0.1/file"));
    ASSERT_TRUE(unsupported.transportError);
    EXPECT_EQ(unsupported.transportError->code(), HttpError::UnsupportedURL);

    HttpRequest missingBody = HttpRequest::get(server.url("/upload"));
    missingBody.method = "PUT";
    missingBody.bodyFile = folder.file("missing.bin");
    HttpResponse noFile = fetch(missingBody);
    ASSERT_TRUE(noFile.transportError);
    EXPECT_EQ(noFile.transportError->code(), HttpError::CannotOpenFile);
    EXPECT_EQ(server.requestCount("/upload"), 0u);
}

TEST_F(HttpClientTest, FollowsRedirectsUpToTheLimit)
{
    server.route("GET", "/target", [](const FakeHttpServer::Request&) { return Reply::text("arrived"); });
    server.route("GET", "/hop", [this](const FakeHttpServer::Request&) { return Reply::redirect(server.url("/target")); });
    server.route("GET", "/loop", [this](const FakeHttpServer::Request&) { return Reply::redirect(server.url("/loop")); });

    HttpResponse hop = fetch(HttpRequest::get(server.url("/hop")));
    EXPECT_EQ(hop.status, 200);
    EXPECT_EQ(hop.body, "arrived");

    HttpRequest loop = HttpRequest::get(server.url("/loop"));
    loop.maxRedirects = 3;
    HttpResponse looped = fetch(loop);
    ASSERT_TRUE(looped.transportError);
    EXPECT_EQ(looped.transportError->code(), HttpError::TooManyRedirects);
    EXPECT_EQ(server.requestCount("/loop"), 4u);
}

TEST_F(HttpClientTest, DownloadsStreamIntoTheFileWithProgressEndingAtTheWhole)
{
    const std::string content = pattern(3 * 1024 * 1024 + 17);
    server.route("GET", "/content", [&](const FakeHttpServer::Request&) {
        Reply reply = Reply::text(content);
        reply.contentType = "application/octet-stream";
        return reply;
    });
    HttpRequest request = HttpRequest::get(server.url("/content"));
    request.responseFile = folder.file("download.bin");
    writeFile(*request.responseFile, "old content that is replaced");

    Outcome outcome;
    send(request, outcome, /*withProgress=*/true);
    HttpResponse response = finish(outcome);

    EXPECT_TRUE(response.isSuccess());
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(readFile(*request.responseFile), content);
    ASSERT_FALSE(outcome.progress.empty());
    const auto total = static_cast<std::int64_t>(content.size());
    EXPECT_EQ(outcome.progress.back(), std::make_pair(total, total));
    for (std::size_t i = 1; i < outcome.progress.size(); ++i)
        EXPECT_GE(outcome.progress[i].first, outcome.progress[i - 1].first);
}

TEST_F(HttpClientTest, AnUnsuccessfulDownloadLeavesTheFileAloneAndKeepsTheErrorBody)
{
    server.route("GET", "/gone", [](const FakeHttpServer::Request&) { return Reply::json(R"({"error":"gone"})", 404); });
    server.route("GET", "/empty", [](const FakeHttpServer::Request&) { return Reply::text(""); });

    HttpRequest gone = HttpRequest::get(server.url("/gone"));
    gone.responseFile = folder.file("gone.bin");
    HttpResponse response = fetch(gone);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, R"({"error":"gone"})");
    EXPECT_FALSE(std::ifstream(*gone.responseFile).good());

    HttpRequest empty = HttpRequest::get(server.url("/empty"));
    empty.responseFile = folder.file("empty.bin");
    EXPECT_TRUE(fetch(empty).isSuccess());
    EXPECT_TRUE(std::ifstream(*empty.responseFile).good());
    EXPECT_EQ(readFile(*empty.responseFile), "");
}

TEST_F(HttpClientTest, UploadsFromAFileWithProgress)
{
    const std::string content = pattern(700 * 1024);
    writeFile(folder.file("upload.bin"), content);
    server.route("POST", "/upload", [](const FakeHttpServer::Request& request) {
        nlohmann::json answer = { { "size", request.body.size() }, { "type", request.header("Content-Type") },
            { "arg", request.header("Dropbox-API-Arg") } };
        return Reply::json(answer.dump());
    });

    HttpRequest request = HttpRequest::get(server.url("/upload"));
    request.method = "POST";
    request.bodyFile = folder.file("upload.bin");
    request.headers.set("Dropbox-API-Arg", R"({"path":"/a.docx"})");
    request.headers.set("Content-Type", "application/octet-stream");
    Outcome outcome;
    send(request, outcome, /*withProgress=*/true);
    HttpResponse response = finish(outcome);

    ASSERT_TRUE(response.isSuccess());
    EXPECT_EQ((*response.json())["size"], content.size());
    EXPECT_EQ((*response.json())["type"], "application/octet-stream");
    EXPECT_EQ((*response.json())["arg"], R"({"path":"/a.docx"})");
    EXPECT_EQ(server.lastRequest("/upload")->body, content);
    const auto total = static_cast<std::int64_t>(content.size());
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), std::make_pair(total, total));
}

TEST_F(HttpClientTest, AFileBodySendsItsPartBetweenItsFraming)
{
    writeFile(folder.file("parts.bin"), "0123456789");
    server.route("PUT", "/part", [](const FakeHttpServer::Request& request) { return Reply::text(request.body); });
    auto part = [&](std::int64_t offset, std::optional<std::int64_t> length) {
        HttpRequest request = HttpRequest::get(server.url("/part"));
        request.method = "PUT";
        request.bodyFile = folder.file("parts.bin");
        request.bodyFileOffset = offset;
        request.bodyFileLength = length;
        request.bodyPrefix = std::string(70000, '<');
        request.bodySuffix = ">>";
        Outcome outcome;
        send(request, outcome, /*withProgress=*/true);
        return finish(outcome);
    };

    auto middle = part(3, 4);
    ASSERT_TRUE(middle.isSuccess());
    EXPECT_EQ(middle.body, std::string(70000, '<') + "3456>>");
    auto rest = part(8, std::nullopt);
    EXPECT_EQ(rest.body, std::string(70000, '<') + "89>>");
    auto pastTheEnd = part(8, 3);
    ASSERT_TRUE(pastTheEnd.transportError);
    EXPECT_EQ(pastTheEnd.transportError->code(), HttpError::CannotOpenFile);
}

TEST_F(HttpClientTest, CancellingEndsTheTransferWithACancellationExactlyOnce)
{
    server.route("GET", "/slow", [](const FakeHttpServer::Request&) { return endless(); });

    HttpRequest request = HttpRequest::get(server.url("/slow"));
    request.responseFile = folder.file("slow.bin");
    Outcome running;
    auto task = send(request, running, /*withProgress=*/true);
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return !running.progress.empty(); }, Timeout));
    task->cancel();
    task->cancel();
    HttpResponse response = finish(running);
    EXPECT_TRUE(response.isCancelled());
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a cancelled download leaves nothing behind";

    Outcome early;
    send(HttpRequest::get(server.url("/slow")), early)->cancel();
    EXPECT_TRUE(finish(early).isCancelled());

    // Cancelling after the end changes nothing.
    server.route("GET", "/quick", [](const FakeHttpServer::Request&) { return Reply::text("done"); });
    Outcome quick;
    auto done = send(HttpRequest::get(server.url("/quick")), quick);
    EXPECT_TRUE(finish(quick).isSuccess());
    done->cancel();
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(quick.completions, 1);
}

// An answer that trickles in below the stall speed is given up once the stall
// limit has passed, as the service not answering; one that keeps moving is
// not, however long it takes.
TEST_F(HttpClientTest, AStalledAnswerIsGivenUpAsTheServiceNotAnswering)
{
    // A few bytes a second, far below the stall speed, for at most ten seconds.
    server.route("GET", "/trickle", [](const FakeHttpServer::Request&) {
        Reply reply;
        reply.contentType = "application/json";
        reply.chunks = [](std::size_t index) -> std::optional<std::string> {
            if (index >= 100)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return std::string(1, index == 0 ? '[' : ' ');
        };
        return reply;
    });
    // Slow but steady: a kilobyte every 25 ms, for longer than the stall limit.
    server.route("GET", "/steady", [](const FakeHttpServer::Request&) {
        Reply reply;
        reply.contentType = "application/octet-stream";
        reply.chunks = [](std::size_t index) -> std::optional<std::string> {
            if (index >= 60)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            return std::string(1024, 'x');
        };
        return reply;
    });
    server.route("GET", "/slow", [](const FakeHttpServer::Request&) { return endless(); });
    client.setStallTimeout(1);

    HttpResponse trickled = fetch(HttpRequest::get(server.url("/trickle")));
    ASSERT_TRUE(trickled.transportError);
    EXPECT_EQ(trickled.transportError->code(), HttpError::TimedOut);
    EXPECT_EQ(trickled.transportError->localizedDescription(), "The service is not answering. Try again later.");

    HttpResponse steady = fetch(HttpRequest::get(server.url("/steady")));
    EXPECT_TRUE(steady.isSuccess()) << (steady.transportError ? steady.transportError->localizedDescription() : "");
    EXPECT_EQ(steady.body.size(), 60u * 1024);

    // A request's own limit wins over the client's.
    HttpRequest patient = HttpRequest::get(server.url("/steady"));
    patient.stallTimeout = 30;
    client.setStallTimeout(0.001);
    EXPECT_TRUE(fetch(patient).isSuccess());

    // And an overall limit ends even a moving answer.
    HttpRequest bounded = HttpRequest::get(server.url("/slow"));
    bounded.timeout = 0.3;
    HttpResponse response = fetch(bounded);
    ASSERT_TRUE(response.transportError);
    EXPECT_EQ(response.transportError->code(), HttpError::TimedOut);
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsWhatIsInFlight)
{
    server.route("GET", "/slow", [](const FakeHttpServer::Request&) { return endless(); });
    Outcome outcome;
    {
        HttpClient shortLived;
        shortLived.send(HttpRequest::get(server.url("/slow")), [&](HttpResponse response) {
            ++outcome.completions;
            outcome.response = std::move(response);
        });
        EXPECT_EQ(shortLived.activeCount(), 1u);
    }
    EXPECT_TRUE(finish(outcome).isCancelled());
    EXPECT_TRUE(platform::MainQueue::main().isIdle());
}

TEST_F(HttpClientTest, SendsOnlyTheHeadersItsCallerSets)
{
    server.route("POST", "/rpc", [](const FakeHttpServer::Request&) { return Reply::json("{}"); });
    server.route("PUT", "/put", [](const FakeHttpServer::Request&) { return Reply::json("{}"); });
    writeFile(folder.file("body.bin"), pattern(2 * 1024 * 1024));

    struct Case {
        const char* name;
        HttpRequest request;
        std::string path;
        std::optional<std::string> contentType;
        std::optional<std::string> accept;
    };
    auto emptyPost = HttpRequest::get(server.url("/rpc"));
    emptyPost.method = "POST";
    emptyPost.headers.set("Dropbox-API-Arg", R"({"path":"/a.docx"})");
    auto filePut = HttpRequest::get(server.url("/put"));
    filePut.method = "PUT";
    filePut.bodyFile = folder.file("body.bin");
    auto accepting = emptyPost;
    accepting.headers.set("Accept", "application/json");
    const Case cases[] = {
        { "a POST without a body", emptyPost, "/rpc", std::nullopt, std::nullopt },
        { "a large upload from a file", filePut, "/put", std::nullopt, std::nullopt },
        { "a form", HttpRequest::form(server.url("/rpc"), { { "a", "b" } }), "/rpc",
            "application/x-www-form-urlencoded", std::nullopt },
        { "a caller's own Accept", accepting, "/rpc", std::nullopt, "application/json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fetch(c.request).isSuccess());
        auto seen = server.lastRequest(c.path);
        ASSERT_TRUE(seen);
        auto header = [&](const char* name) -> std::optional<std::string> {
            auto found = seen->headers.find(name);
            return found == seen->headers.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(header("content-type"), c.contentType);
        EXPECT_EQ(header("accept"), c.accept);
        EXPECT_EQ(header("expect"), std::nullopt);
        for (const auto& [name, value] : c.request.headers.fields())
            EXPECT_EQ(seen->header(name), value);
    }
    EXPECT_EQ(server.lastRequest("/rpc")->header("Dropbox-API-Arg"), R"({"path":"/a.docx"})");
}

TEST_F(HttpClientTest, ABodyCutShortIsNeverASuccessAndLeavesTheDestinationAsItWas)
{
    const std::string whole = pattern(256 * 1024);
    struct Case {
        const char* name;
        Reply reply;
        bool toFile;
    } cases[] = {
        { "into memory, cut midway", Reply::truncated(whole, whole.size() / 2), false },
        { "into a file, cut midway", Reply::truncated(whole, whole.size() / 2), true },
        { "into a file, nothing of the body", Reply::truncated(whole, 0), true },
        { "into a file, an error status", Reply::json(R"({"error":"busy"})", 500), true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder destination;
        const std::string path = destination.file("Report.docx");
        writeFile(path, "the user's own content");
        server.route("GET", "/cut", [reply = c.reply](const FakeHttpServer::Request&) { return reply; });
        HttpRequest request = HttpRequest::get(server.url("/cut"));
        if (c.toFile)
            request.responseFile = path;

        HttpResponse response = fetch(request);
        EXPECT_FALSE(response.isSuccess());
        EXPECT_EQ(readFile(path), "the user's own content");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.path()),
                      std::filesystem::directory_iterator()),
            1)
            << "no temporary file is left beside the destination";
    }
}

// The waits a request asked for, each ended at once.
struct RecordingSleeper {
    std::vector<double> waits;

    HttpClient::Sleeper sleeper()
    {
        return [this](double seconds, std::function<void()> wake) {
            waits.push_back(seconds);
            platform::MainQueue::main().async(std::move(wake));
        };
    }
};

// Answers with the given replies in turn, then with the last one.
FakeHttpServer::Handler inTurn(std::vector<Reply> replies)
{
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    return [replies = std::move(replies), next](const FakeHttpServer::Request&) {
        return replies[std::min(next->fetch_add(1), replies.size() - 1)];
    };
}

Reply withRetryAfter(Reply reply, const std::string& value)
{
    reply.headers.emplace_back("Retry-After", value);
    return reply;
}

TEST_F(HttpClientTest, RetriesWhatTheServiceSaysWillPassWithBoundedWaits)
{
    const Reply ok = Reply::text("content");
    const Reply unavailable = Reply::json("{}", 503);
    const Reply rateLimit403 = Reply::json(R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})", 403);
    const Reply notReady = withRetryAfter(Reply::text("", 202), "3");
    auto rateLimited = [](const HttpResponse& response) {
        return response.status == 403 && response.body.find("rateLimitExceeded") != std::string::npos;
    };
    auto accepted = [](const HttpResponse& response) { return response.status == 202; };

    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::function<bool(const HttpResponse&)> alsoRetry;
        long status;  // 0: a transport error
        std::size_t requests;
        std::vector<std::pair<double, double>> waits;  // each within [first, second]
    } cases[] = {
        { "5xx then success", { unavailable, Reply::json("{}", 502), ok }, {}, 200, 3, { { 1, 2 }, { 2, 3 } } },
        { "429 with Retry-After in seconds", { withRetryAfter(Reply::json("{}", 429), "7"), ok }, {}, 200, 2,
            { { 7, 7 } } },
        { "Retry-After as a date in the past", { withRetryAfter(unavailable, "Wed, 21 Oct 2015 07:28:00 GMT"), ok }, {},
            200, 2, { { 0, 0 } } },
        { "the count runs out", { unavailable }, {}, 503, 4, { { 1, 2 }, { 2, 3 }, { 4, 5 } } },
        { "a wait past the time budget is not taken", { withRetryAfter(Reply::json("{}", 429), "3600"), ok }, {},
            429, 1, {} },
        { "a 4xx is final", { Reply::json("{}", 400), ok }, {}, 400, 1, {} },
        { "a 403 is final for a service without the hook", { rateLimit403, ok }, {}, 403, 1, {} },
        { "a rate-limit 403 passes with the hook", { rateLimit403, ok }, rateLimited, 200, 2, { { 1, 2 } } },
        { "a 2xx not ready yet, then the content", { notReady, ok }, accepted, 200, 2, { { 3, 3 } } },
        { "a 2xx never ready is no success", { notReady }, accepted, 0, 4, { { 3, 3 }, { 3, 3 }, { 3, 3 } } },
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const std::string route = "/file" + std::to_string(index);
        server.route("GET", route, inTurn(c.replies));
        RecordingSleeper sleeper;
        client.setSleeper(sleeper.sleeper());
        TemporaryFolder destination;
        const std::string path = destination.file("Report.docx");
        writeFile(path, "the user's own content");

        HttpRequest request = HttpRequest::get(server.url(route));
        request.responseFile = path;
        request.retry = RetryPolicy {};
        request.retry->maxRetries = 3;
        request.retry->maxTotalDelay = 60;
        request.retry->alsoRetry = c.alsoRetry;
        HttpResponse response = fetch(request);

        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(server.requestCount(route), c.requests);
        ASSERT_EQ(sleeper.waits.size(), c.waits.size());
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            EXPECT_GE(sleeper.waits[i], c.waits[i].first);
            EXPECT_LE(sleeper.waits[i], c.waits[i].second);
        }
        EXPECT_EQ(readFile(path), c.status == 200 ? "content" : "the user's own content");
        if (c.status == 0) {
            ASSERT_TRUE(response.transportError);
            EXPECT_EQ(response.transportError->code(), HttpError::ResourceUnavailable);
        }
    }
}

TEST_F(HttpClientTest, CancellingDuringARetryWaitEndsTheRequestAtOnce)
{
    server.route("GET", "/busy", [](const FakeHttpServer::Request&) { return Reply::json("{}", 503); });
    HttpRequest request = HttpRequest::get(server.url("/busy"));
    request.retry = RetryPolicy {};

    Outcome outcome;
    auto task = send(request, outcome);
    auto& queue = platform::MainQueue::main();
    // The manual clock holds the retry until the test moves it.
    ASSERT_TRUE(queue.runUntil([&] { return queue.pendingTimerCount() > 0; }, Timeout));
    EXPECT_FALSE(queue.isIdle()) << "a retry still to come is work in flight";
    task->cancel();
    EXPECT_TRUE(finish(outcome).isCancelled());
    queue.advance(3600);
    queue.runUntilIdle();
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(server.requestCount("/busy"), 1u);
    EXPECT_TRUE(queue.isIdle());
}

// The answer was already on its way to the main thread when the user
// cancelled: the downloaded file must not replace what now stands at the
// destination, and a request made of several (the handle follows each one)
// stops at the step it is in.
TEST(HttpCallTest, AnAnswerArrivingAfterTheCancelWritesNothing)
{
    TemporaryFolder folder;
    const auto destination = folder.file("report.docx");
    writeFile(destination, "put there by the user");
    HttpClient::Completion answer;
    auto sendAttempt = [&](HttpRequest attempt, HttpClient::Completion done, HttpClient::Progress) {
        writeFile(*attempt.responseFile, "the whole download");
        answer = std::move(done);
        return std::make_shared<HttpTask>();
    };
    HttpRequest request = HttpRequest::get("http://127.0.0.1:9/report.docx");
    request.responseFile = destination;
    std::optional<HttpResponse> result;
    auto task = HttpCall::start(request, [&](HttpResponse response) { result = std::move(response); }, {}, sendAttempt,
        HttpClient::mainQueueSleeper());
    ASSERT_TRUE(answer);

    auto run = std::make_shared<HttpTask>();
    run->follow(task);
    run->cancel();
    EXPECT_TRUE(task->isCancelled());
    HttpResponse success;
    success.status = 200;
    answer(std::move(success));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isCancelled());
    EXPECT_EQ(readFile(destination), "put there by the user");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator {}), 1);

    auto next = std::make_shared<HttpTask>();
    run->follow(next);
    EXPECT_TRUE(next->isCancelled()) << "a step started after the cancel is cancelled at once";
}

}  // namespace
}  // namespace services::http
