/*
 * Serves the sign-in redirect from one background thread that polls a non-blocking listening
 * socket, a wake pipe and every open connection. A connection goes from Reading to AwaitingOutcome
 * (at most once per listener) or straight to Writing with an error page, and is closed once
 * written. The owner and the thread share only outcome and stopping, which are guarded by mutex.
 * finish and stop set them and write a byte to the pipe so poll returns at once. stop joins the
 * thread before the Server is freed, which keeps the raw pointer the thread holds valid.
 */
#include "services/auth/LoopbackRedirectListener.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace services::auth {

namespace {

using Clock = std::chrono::steady_clock;

// Builds a complete HTTP/1.1 response with Connection: close and an exact Content-Length, so
// nothing more follows once the bytes are sent.
std::string page(int status, const std::string& text)
{
    // Covers the statuses this file sends. The last branch is for 431, the only other one used.
    const char* reason = status == 200 ? "OK"
        : status == 400                ? "Bad Request"
        : status == 404                ? "Not Found"
        : status == 405                ? "Method Not Allowed"
        : status == 409                ? "Conflict"
                                       : "Request Header Fields Too Large";
    std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Orvanta</title></head>"
                       "<body style=\"font-family: sans-serif; text-align: center; margin-top: 4em\"><p>"
        + text + "</p></body></html>";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason
        + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// true gives the success page and false the failure page. No outcome, meaning the wait ran out or
// the listener stopped first, gives a neutral page. All three are sent with status 200.
std::string outcomePage(std::optional<bool> succeeded)
{
    if (succeeded.value_or(false))
        return page(200, platform::localized("Signing in is finished. You can close this window and return to Orvanta."));
    if (succeeded)
        return page(200, platform::localized("Signing in did not succeed. Return to Orvanta to try again."));
    return page(200, platform::localized("You can close this window and return to Orvanta."));
}

// One accepted socket. fd becomes -1 once closed, and such entries are erased before the next
// poll.
struct Connection {
    enum class Phase { Reading, AwaitingOutcome, Writing };
    int fd = -1;
    Phase phase = Phase::Reading;
    std::string data;  // the request while reading, the answer while writing
    // Set to RequestSeconds ahead while reading or writing, and to OutcomeSeconds ahead while
    // awaiting the outcome.
    Clock::time_point deadline;
};

}  // namespace

class LoopbackRedirectListener::Server {
public:
    ~Server()
    {
        for (int fd : { listening, wake[0], wake[1] }) {
            if (fd >= 0)
                close(fd);
        }
    }

    void run();
    void accept();
    void read(Connection& connection);
    void answer(Connection& connection, std::string text);
    void write(Connection& connection);
    // The pipe is non-blocking: if it is full the byte is dropped, but the bytes already in it
    // still wake poll.
    void notify()
    {
        char byte = 0;
        (void)!::write(wake[1], &byte, 1);
    }

    int listening = -1;
    int wake[2] = { -1, -1 };
    int port = 0;
    std::string path;
    std::string state;
    Handler handler;
    std::thread thread;
    std::vector<Connection> connections;
    // Set by the first request that passes the path and state checks; every later one gets 409.
    bool taken = false;

    std::mutex mutex;
    std::optional<bool> outcome;
    bool stopping = false;
};

void LoopbackRedirectListener::Server::run()
{
    for (;;) {
        // The shared flags are read once per round under the lock, so the whole round works from
        // one snapshot.
        std::optional<bool> known;
        bool ending;
        {
            std::lock_guard lock(mutex);
            known = outcome;
            ending = stopping;
        }
        auto now = Clock::now();
        for (auto& connection : connections) {
            // A waiting browser is answered once the outcome is known, the listener stops, or its
            // deadline passes. Any other connection past its deadline gets its data emptied, so
            // the write below closes it.
            if (connection.phase == Connection::Phase::AwaitingOutcome && (known || ending || now >= connection.deadline))
                answer(connection, outcomePage(known));
            else if (now >= connection.deadline)
                connection.phase = Connection::Phase::Writing, connection.data.clear();
        }
        for (auto& connection : connections) {
            if (connection.phase == Connection::Phase::Writing)
                write(connection);
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        // Replies queued above got one send attempt; whatever is still open is closed without
        // further waiting.
        if (ending) {
            for (auto& connection : connections)
                close(connection.fd);
            connections.clear();
            return;
        }

        // Index 0 is the listening socket, 1 is the wake pipe, and i + 2 is the connection at
        // index i. For that reason connections must not change until the loop below has run.
        std::vector<pollfd> waits { { listening, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
        auto next = Clock::time_point::max();
        for (const auto& connection : connections) {
            // A connection awaiting the outcome asks for no events, but poll still reports hang-up
            // or error, and that is how a browser that leaves is noticed.
            short events = connection.phase == Connection::Phase::Reading ? POLLIN
                : connection.phase == Connection::Phase::Writing          ? POLLOUT
                                                                           : 0;
            waits.push_back({ connection.fd, events, 0 });
            next = std::min(next, connection.deadline);
        }
        int timeout = -1;
        // The remaining time is truncated to milliseconds and then 1 is added, so poll wakes just
        // after the nearest deadline. For example, 2.4 ms left gives 2 + 1 = 3. A past deadline
        // gives 0. With no connections, poll waits until woken.
        if (next != Clock::time_point::max())
            timeout = static_cast<int>(std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1));
        // Any poll failure other than an interrupted call ends the thread.
        if (poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR)
            return;
        if (waits[1].revents != 0) {
            char drain[64];
            // Drains the pipe so the next poll does not return at once for the same bytes.
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (waits[i + 2].revents == 0)
                continue;
            if (connections[i].phase == Connection::Phase::Reading)
                read(connections[i]);
            else if (connections[i].phase == Connection::Phase::AwaitingOutcome)
                connections[i].phase = Connection::Phase::Writing, connections[i].data.clear();  // the browser left
        }
        // Accepted last because accept changes connections, which would break the waits indexing
        // above.
        if (waits[0].revents != 0)
            accept();
    }
}

void LoopbackRedirectListener::Server::accept()
{
    // Keeps taking pending connections until accept4 fails, which on this non-blocking socket
    // happens once none are left.
    for (;;) {
        int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // A new connection takes the place of the oldest one still sending its
        // request (one that sent nothing first), so idle connections can
        // neither use up descriptors nor keep the browser out.
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        if (connections.size() >= MaximumConnections) {
            auto reading = [](const Connection& c) { return c.phase == Connection::Phase::Reading; };
            auto oldest = std::find_if(connections.begin(), connections.end(),
                [&reading](const Connection& c) { return reading(c) && c.data.empty(); });
            // If no connection is idle, the first one still reading with partial data goes
            // instead. If none is reading at all, the newcomer is closed, so a browser awaiting
            // its answer is never dropped.
            if (oldest == connections.end())
                oldest = std::find_if(connections.begin(), connections.end(), reading);
            if (oldest == connections.end()) {
                close(fd);
                continue;
            }
            close(oldest->fd);
            connections.erase(oldest);
        }
        connections.push_back({ fd, Connection::Phase::Reading, {},
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RequestSeconds)) });
        // A browser sends its request with the connection: taken at once, it is
        // past the reach of the connections that follow.
        read(connections.back());
    }
}

void LoopbackRedirectListener::Server::read(Connection& connection)
{
    char buffer[4096];
    // One read per wake-up; a request longer than the buffer arrives over several rounds.
    ssize_t n = ::read(connection.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of stream or a real error closes the connection without a reply.
    if (n <= 0) {
        close(connection.fd);
        connection.fd = -1;
        return;
    }
    connection.data.append(buffer, static_cast<std::size_t>(n));
    auto end = connection.data.find("\r\n\r\n");
    if (end == std::string::npos) {
        // Until the header block is complete, more than MaximumRequestBytes buffered is refused;
        // under that, the read waits for the rest until the deadline.
        if (connection.data.size() > MaximumRequestBytes)
            answer(connection, page(431, platform::localized("This request is too large.")));
        return;
    }
    // The headers must end within the limit even when their terminator came in the read that
    // crossed it.
    if (end > MaximumRequestBytes) {
        answer(connection, page(431, platform::localized("This request is too large.")));
        return;
    }
    // "GET <target> HTTP/1.1"
    std::string line = connection.data.substr(0, connection.data.find("\r\n"));
    auto firstSpace = line.find(' ');
    auto secondSpace = firstSpace == std::string::npos ? std::string::npos : line.find(' ', firstSpace + 1);
    // The request line needs a method and a target separated by spaces, and the method must be
    // GET.
    if (secondSpace == std::string::npos || line.compare(0, firstSpace, "GET") != 0) {
        answer(connection, page(405, platform::localized("This request is not one Orvanta answers.")));
        return;
    }
    std::string target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // The target is path and query only, so it is parsed against this listener's own address to
    // get a full URL. Any other path gets 404.
    auto url = platform::Url::parse("http://127.0.0.1:" + std::to_string(port) + target);
    if (!url || url->path() != path) {
        answer(connection, page(404, platform::localized("This request is not one Orvanta answers.")));
        return;
    }
    // The state must equal the one given to start; a request without one is compared as an empty
    // value.
    if (url->queryValue("state").value_or("") != state) {
        answer(connection, page(400, platform::localized("This is not the sign-in Orvanta is waiting for.")));
        return;
    }
    // Only the first matching request reaches the handler; a repeat, such as a page reload, gets
    // 409.
    if (taken) {
        answer(connection, page(409, platform::localized("This sign-in has been answered already.")));
        return;
    }
    taken = true;
    // The handler and URL are copied into the task because it runs later on the main queue while
    // this thread goes on.
    platform::MainQueue::main().post([handler = handler, url = *url] { handler(url); });
    // The connection stays open with no reply until run sees an outcome, a stop, or the end of
    // OutcomeSeconds.
    connection.phase = Connection::Phase::AwaitingOutcome;
    connection.data.clear();
    connection.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(OutcomeSeconds));
}

void LoopbackRedirectListener::Server::answer(Connection& connection, std::string text)
{
    // Gives the reply RequestSeconds to be sent. Shutting the reading side means anything more the
    // client sends is ignored.
    connection.phase = Connection::Phase::Writing;
    connection.data = std::move(text);
    connection.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RequestSeconds));
    shutdown(connection.fd, SHUT_RD);
}

void LoopbackRedirectListener::Server::write(Connection& connection)
{
    // EAGAIN returns so the loop can wait for POLLOUT. Finishing, a send failure or the deadline
    // closes the socket. MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE.
    while (!connection.data.empty() && Clock::now() < connection.deadline) {
        ssize_t n = send(connection.fd, connection.data.data(), connection.data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0)
            break;
        connection.data.erase(0, static_cast<std::size_t>(n));
    }
    close(connection.fd);
    connection.fd = -1;
}

LoopbackRedirectListener::LoopbackRedirectListener() = default;

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    stop();
}

bool LoopbackRedirectListener::start(int port, const std::string& path, const std::string& state, Handler handler)
{
    // One sign-in at a time: any earlier listener is stopped first.
    stop();
    auto server = std::make_unique<Server>();
    server->listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // On failure, the Server is destroyed on return and its destructor closes whatever descriptors
    // were opened; no thread has started yet.
    if (server->listening < 0 || pipe2(server->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    int on = 1;
    setsockopt(server->listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Bound to the loopback address only, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t size = sizeof address;
    // getsockname reads back the port actually bound, which is the system's choice when port is 0.
    if (bind(server->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(server->listening, SOMAXCONN) != 0
        || getsockname(server->listening, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    server->port = ntohs(address.sin_port);
    server->path = path;
    server->state = state;
    server->handler = std::move(handler);
    // The thread holds a raw pointer; stop joins it before the Server is freed.
    server->thread = std::thread([raw = server.get()] { raw->run(); });
    // port_ becomes non-zero only on success, and isListening reports exactly that.
    port_ = server->port;
    path_ = path;
    server_ = std::move(server);
    return true;
}

void LoopbackRedirectListener::finish(bool succeeded)
{
    // Does nothing when not listening; otherwise the outcome is picked up on the thread's next
    // round.
    if (!server_)
        return;
    {
        std::lock_guard lock(server_->mutex);
        server_->outcome = succeeded;
    }
    server_->notify();
}

void LoopbackRedirectListener::stop()
{
    if (!server_)
        return;
    {
        std::lock_guard lock(server_->mutex);
        // run then answers a browser still waiting with the outcome given to finish, if any,
        // closes every connection and returns, so join does not block on a browser.
        server_->stopping = true;
    }
    server_->notify();
    server_->thread.join();
    server_.reset();
    // port_ back at 0 marks the listener idle. path_ is kept, so redirectUri then gives port 0.
    port_ = 0;
}

std::string LoopbackRedirectListener::redirectUri() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path_;
}

}  // namespace services::auth
