#include "services/auth/LoopbackRedirectListener.h"

#include "platform/base/MainQueue.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using services::auth::LoopbackRedirectListener;

namespace {

constexpr double Timeout = 10;

int connectTo(int port, bool wait = true)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    timeval limit { 10, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

void sendText(int fd, const std::string& text)
{
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// What the listener answered before it closed the connection.
std::string answerOf(int fd)
{
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

std::string get(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

struct Listening {
    Listening() { EXPECT_TRUE(listener.start(0, "/callback", "s-42", [this](const platform::Url& url) { urls.push_back(url); })); }
    bool handedOn()
    {
        return platform::MainQueue::main().runUntil([this] { return !urls.empty(); }, Timeout);
    }

    LoopbackRedirectListener listener;
    std::vector<platform::Url> urls;
};

}  // namespace

// Requests that are not the sign-in's answer get an error page and are not
// handed on; the one that is waits for the outcome and is told it; a second
// one, even with the right state, is not handed on.
TEST(LoopbackRedirectListenerTest, OnlyTheSignInsOwnAnswerIsHandedOnAndToldTheOutcome)
{
    Listening l;
    struct Case {
        std::string request;
        const char* status;
    } cases[] = {
        { get("/callback?code=c&state=forged"), " 400 " },
        { get("/callback?code=c"), " 400 " },
        { get("/elsewhere?code=c&state=s-42"), " 404 " },
        { "POST /callback?code=c&state=s-42 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", " 405 " },
        { "GET /callback?state=s-42 HTTP/1.1\r\nX: " + std::string(LoopbackRedirectListener::MaximumRequestBytes, 'x'), " 431 " },
    };
    for (const auto& c : cases) {
        int fd = connectTo(l.listener.port());
        sendText(fd, c.request);
        auto answer = answerOf(fd);
        EXPECT_NE(answer.find(c.status), std::string::npos) << c.request.substr(0, 60) << "\n" << answer;
        EXPECT_EQ(answer.find("finished"), std::string::npos) << answer;
    }
    platform::MainQueue::main().runUntilIdle();
    EXPECT_TRUE(l.urls.empty());

    int browser = connectTo(l.listener.port());
    sendText(browser, get("/callback?code=c&state=s-42"));
    ASSERT_TRUE(l.handedOn());
    EXPECT_EQ(l.urls.front().queryValue("code"), "c");
    int replay = connectTo(l.listener.port());
    sendText(replay, get("/callback?code=c&state=s-42"));
    EXPECT_NE(answerOf(replay).find(" 409 "), std::string::npos);

    l.listener.finish(false);
    auto page = answerOf(browser);
    EXPECT_NE(page.find(" 200 "), std::string::npos) << page;
    EXPECT_EQ(page.find("finished"), std::string::npos) << "a failed sign-in is not called finished";
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(l.urls.size(), 1u);
}

// Hundreds of idle connections and one that sends its request a byte at a
// time neither use up the program's descriptors nor keep the browser out; a
// connection that sends nothing is closed after a few seconds.
TEST(LoopbackRedirectListenerTest, IdleAndSlowConnectionsDoNotKeepTheBrowserOut)
{
    Listening l;
    std::size_t before = openDescriptors();
    int slow = connectTo(l.listener.port());
    sendText(slow, "GET /callback?sta");
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i)
        idle.push_back(connectTo(l.listener.port(), false));

    int browser = connectTo(l.listener.port());
    sendText(browser, get("/callback?code=c&state=s-42"));
    ASSERT_TRUE(l.handedOn());
    std::size_t ours = idle.size() + 2;
    EXPECT_LE(openDescriptors(), before + ours + LoopbackRedirectListener::MaximumConnections + 2);
    l.listener.finish(true);
    auto page = answerOf(browser);
    EXPECT_NE(page.find("Signing in is finished"), std::string::npos) << page;
    for (int fd : idle)
        close(fd);

    // Closed by the listener (an end of input), not by the test's own wait (an error).
    int silent = connectTo(l.listener.port());
    char byte;
    EXPECT_EQ(read(silent, &byte, 1), 0);
    close(silent);
    close(slow);
}
