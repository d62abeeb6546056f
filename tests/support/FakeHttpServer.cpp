#include "support/FakeHttpServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvanta::test {

class FakeHttpServer::Impl {
public:
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> ended = false;
};

std::string FakeHttpServer::Request::param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string FakeHttpServer::Request::header(const std::string& name) const
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = headers.find(lower);
    return it == headers.end() ? std::string() : it->second;
}

FakeHttpServer::Reply FakeHttpServer::Reply::json(const std::string& text, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = text;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::text(const std::string& text, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = text;
    reply.contentType = "text/plain";
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::redirect(const std::string& location, int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.headers.emplace_back("Location", location);
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::truncated(const std::string& whole, std::size_t sent, int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "application/octet-stream";
    reply.body = whole.substr(0, sent);
    reply.declaredLength = whole.size();
    return reply;
}

FakeHttpServer::FakeHttpServer()
    : impl_(std::make_unique<Impl>())
{
    // A few threads are plenty for a test, and keep small machines responsive.
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(4); };
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("FakeHttpServer: no port on 127.0.0.1");
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->server.listen_after_bind();
        impl->ended = true;
    });
    while (!impl_->server.is_running() && !impl_->ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (impl_->ended) {
        impl_->thread.join();
        throw std::runtime_error("FakeHttpServer: could not listen");
    }
}

FakeHttpServer::~FakeHttpServer()
{
    impl_->server.stop();
    impl_->thread.join();
}

void FakeHttpServer::route(const std::string& method, const std::string& pathPattern, Handler handler)
{
    auto serve = [this, handler = std::move(handler)](const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = in.method;
        request.path = in.path;
        request.body = in.body;
        for (const auto& [name, value] : in.params)
            request.params.emplace(name, value);
        for (const auto& [name, value] : in.headers) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            request.headers.emplace(lower, value);
        }
        record(request);

        Reply reply = handler(request);
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            out.set_header(name, value);
        if (reply.declaredLength) {
            out.set_content_provider(*reply.declaredLength, reply.contentType,
                [body = reply.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Asked for more than the body holds, the provider gives up,
                    // and the server closes the connection.
                    if (offset >= body.size())
                        return false;
                    return sink.write(body.data() + offset, body.size() - offset);
                });
        } else if (reply.chunks) {
            out.set_chunked_content_provider(reply.contentType,
                [chunks = reply.chunks](std::size_t, httplib::DataSink& sink) {
                    std::size_t index = 0;
                    while (auto chunk = chunks(index++)) {
                        if (!sink.is_writable() || !sink.write(chunk->data(), chunk->size()))
                            return false;
                    }
                    sink.done();
                    return true;
                });
        } else {
            out.set_content(reply.body, reply.contentType.c_str());
        }
    };

    auto& server = impl_->server;
    if (method == "GET")
        server.Get(pathPattern, serve);
    else if (method == "POST")
        server.Post(pathPattern, serve);
    else if (method == "PUT")
        server.Put(pathPattern, serve);
    else if (method == "PATCH")
        server.Patch(pathPattern, serve);
    else if (method == "DELETE")
        server.Delete(pathPattern, serve);
    else if (method == "OPTIONS")
        server.Options(pathPattern, serve);
    else
        throw std::invalid_argument("FakeHttpServer: unsupported method " + method);
}

std::string FakeHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeHttpServer::record(Request request)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        requests_.begin(), requests_.end(), [&](const Request& request) { return request.path == path; }));
}

std::optional<FakeHttpServer::Request> FakeHttpServer::lastRequest(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return std::nullopt;
}

namespace {

// A port the system gives out now and that nothing holds at this moment. It
// may be handed to another socket as soon as it is released.
int systemChosenPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool nothingHolds(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// The first port the system gives out for outgoing connections and for
// servers that ask for any port.
int firstSystemPort()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return range >> low ? low : 0;
}

}  // namespace

int FakeHttpServer::unusedPort()
{
    // A port released again is soon the local end of some connection or the
    // port of a server started with any port, in this test program or in one
    // running beside it. Ports below the range the system gives out are never
    // taken so; each one is claimed by a lock on a file of its own, held until
    // this test program ends, so that programs side by side never pick the
    // same one.
    constexpr int First = 16384;
    const int count = std::min(firstSystemPort(), 65536) - First;
    if (count < 1024)
        return systemChosenPort();
    static std::mutex mutex;
    static std::vector<int> claims;
    std::lock_guard lock(mutex);
    std::error_code ignored;
    auto folder = std::filesystem::temp_directory_path() / "orvanta-test-ports";
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit, ignored);
    const int start = static_cast<int>(std::random_device {}() % static_cast<unsigned>(count));
    for (int step = 0; step < count; ++step) {
        int port = First + (start + step) % count;
        int fd = ::open((folder / std::to_string(port)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && nothingHolds(port)) {
            claims.push_back(fd);
            return port;
        }
        ::close(fd);
    }
    return systemChosenPort();
}

}  // namespace orvanta::test
