#include "platform/desktop/LaunchArguments.h"

#include "platform/base/Url.h"

#include <filesystem>

namespace desktop {

namespace {

std::optional<ui::Size> parseSize(const std::string& text)
{
    auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    try {
        std::size_t used = 0;
        double w = std::stod(text.substr(0, x), &used);
        if (used != x)
            return std::nullopt;
        std::string rest = text.substr(x + 1);
        double h = std::stod(rest, &used);
        if (used != rest.size() || w < 1 || h < 1 || w > 16384 || h > 16384)
            return std::nullopt;
        return ui::Size{w, h};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A file named by a file URL, as a desktop may pass it, or by a path.
std::string absoluteFilePath(const std::string& arg)
{
    std::string path = arg;
    if (arg.rfind("file:", 0) == 0) {
        if (auto url = platform::Url::parse(arg); url && url->host().empty())
            path = url->path();
    }
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

}  // namespace

std::optional<LaunchArguments> LaunchArguments::parse(int argc, const char* const* argv, std::string& error)
{
    LaunchArguments args;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            if (arg.rfind(name + "=", 0) == 0)
                return arg.substr(name.size() + 1);
            if (arg == name && i + 1 < argc)
                return std::string(argv[++i]);
            return std::nullopt;
        };
        if (onlyFiles || arg.empty() || arg[0] != '-') {
            args.files.push_back(absoluteFilePath(arg));
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--headless") {
            args.headless = true;
        } else if (arg == "--automation") {
            args.automation = true;
        } else if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg.rfind("--size", 0) == 0) {
            auto text = value("--size");
            auto size = text ? parseSize(*text) : std::nullopt;
            if (!size) {
                error = "--size takes WIDTHxHEIGHT in points, such as 1024x768";
                return std::nullopt;
            }
            args.size = *size;
        } else if (arg.rfind("--home", 0) == 0) {
            auto text = value("--home");
            if (!text || text->empty()) {
                error = "--home takes a folder";
                return std::nullopt;
            }
            std::error_code ignored;
            args.home = std::filesystem::absolute(*text, ignored).lexically_normal().string();
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return args;
}

std::string LaunchArguments::usage()
{
    return "usage: orvanta [--headless] [--automation] [--size WxH] [--home DIR] [FILE...]\n"
           "  --headless    run without a window, drawing off screen\n"
           "  --automation  read JSON commands, one a line, on standard input\n"
           "  --size WxH    the window's size in points (default 1024x768)\n"
           "  --home DIR    keep every file of the application under DIR\n";
}

}  // namespace desktop
