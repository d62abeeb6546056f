#include "platform/base/Url.h"

#include "platform/base/Path.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

bool isUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lowercase(std::string text)
{
    for (auto& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

constexpr const char* PathKeep = "/!$&'()*+,;=:@";

}  // namespace

std::string Url::percentEncode(const std::string& text, const std::string& keep)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c) || (c && keep.find(char(c)) != std::string::npos)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> Url::percentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(char(high * 16 + low));
        i += 2;
    }
    return out;
}

Url Url::fileURLWithPath(const std::string& path)
{
    Url url;
    url.scheme_ = "file";
    url.hasAuthority_ = true;
    std::string absolute = path;
    if (!Path::isAbsolute(absolute)) {
        std::error_code ec;
        auto current = std::filesystem::current_path(ec);
        absolute = Path::appendingPathComponent(ec ? std::string("/") : current.string(), path);
    }
    url.path_ = Path::tidied(absolute);
    return url;
}

std::optional<Url> Url::parse(const std::string& text)
{
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
    }
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = text[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    Url url;
    url.scheme_ = lowercase(text.substr(0, colon));
    std::string rest = text.substr(colon + 1);

    if (auto hash = rest.find('#'); hash != std::string::npos) {
        url.fragment_ = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (auto question = rest.find('?'); question != std::string::npos) {
        url.query_ = rest.substr(question + 1);
        rest.resize(question);
    }
    if (rest.starts_with("//")) {
        url.hasAuthority_ = true;
        auto slash = rest.find('/', 2);
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        if (auto at = authority.rfind('@'); at != std::string::npos) {
            url.user_ = authority.substr(0, at);
            authority = authority.substr(at + 1);
        }
        std::string::size_type portColon = std::string::npos;
        if (authority.starts_with("[")) {
            auto close = authority.find(']');
            if (close == std::string::npos)
                return std::nullopt;
            if (close + 1 < authority.size()) {
                if (authority[close + 1] != ':')
                    return std::nullopt;
                portColon = close + 1;
            }
        } else {
            portColon = authority.rfind(':');
        }
        if (portColon != std::string::npos) {
            std::string port = authority.substr(portColon + 1);
            authority.resize(portColon);
            if (!port.empty()) {
                if (port.size() > 5)
                    return std::nullopt;
                int value = 0;
                for (char c : port) {
                    if (!std::isdigit(static_cast<unsigned char>(c)))
                        return std::nullopt;
                    value = value * 10 + (c - '0');
                }
                if (value > 65535)
                    return std::nullopt;
                url.port_ = value;
            }
        }
        auto host = percentDecode(authority);
        if (!host)
            return std::nullopt;
        url.host_ = lowercase(*host);
    }
    auto path = percentDecode(rest);
    if (!path)
        return std::nullopt;
    url.path_ = *path;
    if (url.isFileURL()) {
        if (!url.hasAuthority_ || !Path::isAbsolute(url.path_))
            return std::nullopt;
        url.path_ = Path::tidied(url.path_);
        if (url.host_ == "localhost")
            url.host_.clear();
    }
    return url;
}

std::vector<Url::QueryItem> Url::queryItems() const
{
    std::vector<QueryItem> items;
    std::size_t start = 0;
    while (start <= query_.size() && !query_.empty()) {
        auto amp = query_.find('&', start);
        if (amp == std::string::npos)
            amp = query_.size();
        std::string item = query_.substr(start, amp - start);
        if (!item.empty()) {
            auto equals = item.find('=');
            std::string name = item.substr(0, equals);
            std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
            items.emplace_back(percentDecode(name).value_or(name), percentDecode(value).value_or(value));
        }
        start = amp + 1;
    }
    return items;
}

std::optional<std::string> Url::queryValue(const std::string& name) const
{
    for (auto& [itemName, value] : queryItems()) {
        if (itemName == name)
            return value;
    }
    return std::nullopt;
}

std::string Url::absoluteString() const
{
    if (isEmpty())
        return std::string();
    std::string text = scheme_ + ":";
    if (hasAuthority_) {
        text += "//";
        if (!user_.empty())
            text += user_ + "@";
        text += host_.find(':') != std::string::npos ? host_ : percentEncode(host_, "!$&'()*+,;=[]");
        if (port_)
            text += ":" + std::to_string(*port_);
    }
    text += percentEncode(path_, PathKeep);
    if (!query_.empty())
        text += "?" + query_;
    if (!fragment_.empty())
        text += "#" + fragment_;
    return text;
}

std::string Url::lastPathComponent() const
{
    return Path::lastPathComponent(path_);
}

std::string Url::pathExtension() const
{
    return Path::pathExtension(path_);
}

Url Url::appendingPathComponent(const std::string& component) const
{
    Url url = *this;
    url.path_ = Path::appendingPathComponent(path_.empty() ? "/" : path_, component);
    return url;
}

Url Url::deletingLastPathComponent() const
{
    Url url = *this;
    url.path_ = Path::deletingLastPathComponent(path_);
    return url;
}

Url Url::resolvingSymlinksInPath() const
{
    if (!isFileURL())
        return *this;
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(path_, ec);
    Url url = *this;
    url.path_ = Path::tidied(ec ? std::filesystem::path(path_).lexically_normal().string() : resolved.string());
    return url;
}

Url Url::resolvingSymlinksInFolder() const
{
    if (!isFileURL())
        return *this;
    std::string name = Path::lastPathComponent(path_);
    if (path_ == "/" || name == "." || name == "..")
        return resolvingSymlinksInPath();
    Url folder = deletingLastPathComponent().resolvingSymlinksInPath();
    Url url = *this;
    url.path_ = Path::appendingPathComponent(folder.path_, name);
    return url;
}

bool Url::operator==(const Url& other) const
{
    if (isFileURL() || other.isFileURL())
        return isFileURL() && other.isFileURL() && host_ == other.host_ && path_ == other.path_;
    return absoluteString() == other.absoluteString();
}

std::size_t Url::hash() const
{
    if (isFileURL())
        return std::hash<std::string>()(path_);
    return std::hash<std::string>()(absoluteString());
}

}  // namespace platform
