#include "platform/base/RegularExpression.h"

#include <re2/re2.h>

namespace platform {

struct RegularExpression::Compiled {
    explicit Compiled(const std::string& pattern, const RE2::Options& options)
        : regex(pattern, options)
    {
    }
    RE2 regex;
};

RegularExpression::RegularExpression(std::string pattern, std::shared_ptr<const Compiled> compiled)
    : pattern_(std::move(pattern))
    , compiled_(std::move(compiled))
{
}

RegularExpression::~RegularExpression() = default;
RegularExpression::RegularExpression(const RegularExpression&) = default;
RegularExpression& RegularExpression::operator=(const RegularExpression&) = default;
RegularExpression::RegularExpression(RegularExpression&&) noexcept = default;
RegularExpression& RegularExpression::operator=(RegularExpression&&) noexcept = default;

std::optional<RegularExpression> RegularExpression::make(const std::string& pattern)
{
    RE2::Options options;
    // Names are matched as the bytes they are, valid UTF-8 or not.
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    auto compiled = std::make_shared<const Compiled>(pattern, options);
    if (!compiled->regex.ok())
        return std::nullopt;
    return RegularExpression(pattern, std::move(compiled));
}

bool RegularExpression::firstMatch(const std::string& text) const
{
    return RE2::PartialMatch(text, compiled_->regex);
}

std::size_t RegularExpression::numberOfMatches(const std::string& text) const
{
    re2::StringPiece whole(text);
    re2::StringPiece match;
    std::size_t count = 0;
    std::size_t position = 0;
    while (position <= text.size()
        && compiled_->regex.Match(whole, position, text.size(), RE2::UNANCHORED, &match, 1)) {
        ++count;
        auto end = static_cast<std::size_t>(match.data() - whole.data()) + match.size();
        // An empty match moves the search on by one byte.
        position = match.empty() ? end + 1 : end;
    }
    return count;
}

}  // namespace platform
