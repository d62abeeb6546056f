#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A URL: either a file URL made from an absolute path, or a URL read from text
// (an incoming link, an OAuth redirect, a service address).
//
// The parts are kept decoded; absoluteString() percent-encodes them again. Two
// file URLs are equal when their paths are; other URLs when their texts are.
class Url {
public:
    using QueryItem = std::pair<std::string, std::string>;

    Url() = default;

    // A relative path is taken against the current folder; the path is tidied
    // (doubled and trailing slashes removed).
    static Url fileURLWithPath(const std::string& path);
    // Nothing when the text has no scheme ("name:" before anything else) or holds
    // characters a URL cannot have (spaces, controls).
    static std::optional<Url> parse(const std::string& text);

    bool isFileURL() const { return scheme_ == "file"; }
    bool isEmpty() const { return scheme_.empty(); }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    // Percent-decoded.
    const std::string& path() const { return path_; }
    // The raw text after "?" and after "#", as written.
    const std::string& query() const { return query_; }
    const std::string& fragment() const { return fragment_; }
    // Name and value pairs of the query, percent-decoded, in order; "+" stays "+".
    std::vector<QueryItem> queryItems() const;
    // The first query item of that name.
    std::optional<std::string> queryValue(const std::string& name) const;

    std::string absoluteString() const;

    std::string lastPathComponent() const;
    std::string pathExtension() const;
    Url appendingPathComponent(const std::string& component) const;
    Url deletingLastPathComponent() const;

    // File URLs only: the path with every symbolic link of its existing part
    // resolved and "." and ".." removed. Other URLs come back unchanged.
    Url resolvingSymlinksInPath() const;
    // File URLs only: the same for the folder that holds the item, while the
    // last component stays as it is, so that a link names itself and not its
    // target. Two paths to one item through linked folders come out equal.
    Url resolvingSymlinksInFolder() const;

    bool operator==(const Url& other) const;
    std::size_t hash() const;

    static std::string percentEncode(const std::string& text, const std::string& keep);
    // Nothing when a "%" is not followed by two hexadecimal digits.
    static std::optional<std::string> percentDecode(const std::string& text);

private:
    std::string scheme_;
    std::string user_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::string query_;
    std::string fragment_;
    bool hasAuthority_ = false;
};

}  // namespace platform

template <>
struct std::hash<platform::Url> {
    std::size_t operator()(const platform::Url& url) const noexcept { return url.hash(); }
};
