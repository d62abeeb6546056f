// Quitting with an edited document whose "Save changes?" question shows: the
// time from the request to the end of the process, for each way out (the
// "quit" command, the end of the automation input, SIGTERM, SIGINT). Quitting
// first saves the typing into the working copy. Goal: under 2000 ms each.
//
// Then quitting with nothing in flight, once the document shows and right
// after launch while the office starts (goal: under 500 ms each), and quitting
// at once after Save of a document of about 30 MB: the quit waits for the
// save, so it takes about as long as the same save alone, the ratio of the
// two shown (goal: near 1, never the process ending first).
//
//   QuitBench [PROGRAM [DOCUMENT]]
// PROGRAM defaults to the orvanta program of this build, DOCUMENT to the
// built-in letter.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/base/Image.h"

#include <cstdint>
#include <fstream>
#include <vector>
#include <zlib.h>

#include "AutomatedChild.h"

namespace {

struct Program : AutomatedChild {
    // Milliseconds until the process ended by itself, or -1 after the limit.
    double waitForEnd(std::chrono::steady_clock::time_point since, int limitSeconds = 10)
    {
        for (;;) {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
            if (std::chrono::steady_clock::now() - since > std::chrono::seconds(limitSeconds)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

std::string build()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

double quitWhileAsking(const std::string& program, const std::string& document, const std::string& road)
{
    char pattern[] = "/tmp/orvanta-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return -1;
    std::string home = pattern;
    Program app;
    if (!app.start(program, home))
        return -1;
    app.send(R"({"cmd":"idle","timeout":30})");
    app.send(R"({"cmd":"open","path":")" + document + "\"}");
    for (int i = 0; i < 120 && app.send(R"({"cmd":"tree"})").find("\"page0\"") == std::string::npos; ++i)
        app.send(R"({"cmd":"wait","seconds":0.5})");
    app.send(R"({"cmd":"idle","timeout":30})");
    app.send(R"({"cmd":"tap","target":{"id":"page0"}})");
    app.send(R"({"cmd":"type","text":"Zebra"})");
    app.send(R"({"cmd":"tap","target":{"id":"doneButton"}})");
    app.send(R"({"cmd":"idle","timeout":30})");
    auto since = std::chrono::steady_clock::now();
    if (road == "quit")
        app.send(R"({"cmd":"quit"})");
    else if (road == "end of input")
        close(app.in);
    else
        kill(app.pid, road == "SIGTERM" ? SIGTERM : SIGINT);
    double ms = app.waitForEnd(since);
    close(app.in);
    close(app.out);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ms;
}

std::string temporaryHome()
{
    char pattern[] = "/tmp/orvanta-bench-XXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

void waitForPage(Program& app)
{
    for (int i = 0; i < 240 && app.send(R"({"cmd":"tree"})").find("\"page0\"") == std::string::npos; ++i)
        app.send(R"({"cmd":"wait","seconds":0.5})");
    app.send(R"({"cmd":"idle","timeout":60})");
}

// With nothing edited and nothing in flight: right after launch, while the
// office is still starting, or once the document shows.
double quitWithNothingInFlight(const std::string& program, const std::string& document, bool afterLaunch)
{
    auto home = temporaryHome();
    Program app;
    if (home.empty() || !app.start(program, home))
        return -1;
    if (!afterLaunch) {
        app.send(R"({"cmd":"idle","timeout":30})");
        app.send(R"({"cmd":"open","path":")" + document + "\"}");
        waitForPage(app);
    }
    auto since = std::chrono::steady_clock::now();
    app.send(R"({"cmd":"quit"})");
    double ms = app.waitForEnd(since);
    close(app.in);
    close(app.out);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ms;
}

// A stored (uncompressed) zip archive of the members, in order.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string out, directory;
    auto put = [](std::string& to, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const auto& [name, data] : members) {
        auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
        auto offset = static_cast<std::uint32_t>(out.size());
        put(out, 0x04034b50, 4);
        put(out, 20, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 2);
        put(out, crc, 4), put(out, data.size(), 4), put(out, data.size(), 4);
        put(out, name.size(), 2), put(out, 0, 2);
        out += name + data;
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2), put(directory, 20, 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2);
        put(directory, crc, 4), put(directory, data.size(), 4), put(directory, data.size(), 4);
        put(directory, name.size(), 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 4), put(directory, offset, 4);
        directory += name;
    }
    auto start = static_cast<std::uint32_t>(out.size());
    out += directory;
    put(out, 0x06054b50, 4);
    put(out, 0, 2), put(out, 0, 2), put(out, members.size(), 2), put(out, members.size(), 2);
    put(out, directory.size(), 4), put(out, start, 4), put(out, 0, 2);
    return out;
}

// A text document of about 30 MB, nearly all of it a picture of noise.
bool writeLargeDocument(const std::string& path)
{
    constexpr int Width = 3200, Height = 2400;
    std::vector<std::uint8_t> pixels(std::size_t(Width) * Height * 4);
    std::uint32_t state = 12345;
    for (auto& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    auto png = platform::Image(Width, Height, std::move(pixels)).pngData();
    if (!png)
        return false;
    std::ofstream(path, std::ios::binary) << storedZip({
        { "mimetype", "application/vnd.oasis.opendocument.text" },
        { "META-INF/manifest.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Pictures/noise.png" manifest:media-type="image/png"/>
</manifest:manifest>)" },
        { "content.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.2"><office:body><office:text>
<text:p><draw:frame text:anchor-type="as-char" svg:width="2cm" svg:height="1.5cm"><draw:image xlink:href="Pictures/noise.png"
 xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></text:p>
<text:p>Start</text:p></office:text></office:body></office:document-content>)" },
        { "Pictures/noise.png", std::string(png->begin(), png->end()) },
    });
    return true;
}

// Polls the view tree until it holds the text.
bool waitForTree(Program& app, const std::string& text)
{
    for (int i = 0; i < 240; ++i) {
        if (app.send(R"({"cmd":"tree"})").find(text) != std::string::npos)
            return true;
        app.send(R"({"cmd":"wait","seconds":0.25})");
    }
    return false;
}

// Typing then Save in the large document, opened from the device's files as
// a user does; then, with quit, a quit at once. Milliseconds from the Save to
// the end of the process (with quit) or to the program settling (without).
double saveLarge(const std::string& program, const std::string& document, bool quit)
{
    auto home = temporaryHome();
    Program app;
    std::error_code ignored;
    if (home.empty() || !std::filesystem::create_directories(home + "/Documents", ignored)
        || !std::filesystem::copy_file(document, home + "/Documents/Large.odt", ignored) || !app.start(program, home))
        return -1;
    app.send(R"({"cmd":"idle","timeout":30})");
    app.send(R"({"cmd":"tap","target":{"label":"Device Files"}})");
    app.send(R"({"cmd":"idle","timeout":30})");
    app.send(R"({"cmd":"tap","target":{"label":"Large.odt"}})");
    if (!waitForTree(app, "\"previewPage0\""))
        return -1;
    app.send(R"({"cmd":"idle","timeout":60})");
    app.send(R"({"cmd":"tap","target":{"id":"previewPage0"}})");
    if (!waitForTree(app, "\"page0\""))
        return -1;
    app.send(R"({"cmd":"idle","timeout":60})");
    app.send(R"({"cmd":"tap","target":{"id":"page0"}})");
    app.send(R"({"cmd":"type","text":"Zebra"})");
    app.send(R"({"cmd":"idle","timeout":60})");
    auto since = std::chrono::steady_clock::now();
    app.send(R"({"cmd":"tap","target":{"id":"saveButton"}})");
    double ms = -1;
    if (quit) {
        app.send(R"({"cmd":"quit"})");
        ms = app.waitForEnd(since, 300);
    } else {
        app.send(R"({"cmd":"idle","timeout":300})");
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
        app.send(R"({"cmd":"quit"})");
        app.waitForEnd(std::chrono::steady_clock::now(), 300);
    }
    close(app.in);
    close(app.out);
    std::filesystem::remove_all(home, ignored);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 1 ? argv[1] : build() + "/src/orvanta";
    std::string document = argc > 2 ? argv[2] : build() + "/resources/documents/document-letter.docx";
    if (!std::filesystem::exists(program) || !std::filesystem::exists(document)) {
        std::fprintf(stderr, "name the program and a document to open\n");
        return 1;
    }
    int failures = 0;
    for (const char* road : { "quit", "end of input", "SIGTERM", "SIGINT" }) {
        double ms = quitWhileAsking(program, std::filesystem::canonical(document).string(), road);
        if (ms < 0)
            ++failures;
        std::printf("%-13s %s\n", road, ms < 0 ? "did not end within 10 s" : (std::to_string(ms) + " ms (goal < 2000 ms)").c_str());
    }

    for (bool afterLaunch : { false, true }) {
        double ms = quitWithNothingInFlight(program, std::filesystem::canonical(document).string(), afterLaunch);
        if (ms < 0)
            ++failures;
        std::printf("quit with nothing in flight, %s: %s\n", afterLaunch ? "right after launch" : "document shown",
            ms < 0 ? "did not end within 10 s" : (std::to_string(ms) + " ms (goal < 500 ms)").c_str());
    }

    auto large = (std::filesystem::temp_directory_path() / ("orvanta-quit-bench-" + std::to_string(getpid()) + ".odt")).string();
    if (writeLargeDocument(large)) {
        double alone = saveLarge(program, large, false);
        double quitting = saveLarge(program, large, true);
        if (alone < 0 || quitting < 0)
            ++failures;
        std::printf("save of a %.0f MB document alone: %.0f ms; quit at once after it: %.0f ms; ratio %.2f (goal near 1)\n",
            std::filesystem::file_size(large) / 1e6, alone, quitting, alone > 0 ? quitting / alone : 0.0);
        std::filesystem::remove(large);
    }
    return failures ? 1 : 0;
}
