#include "platform/base/RegularExpression.h"

#include <iterator>

// GCC 12 reports a false "may be used uninitialized" inside libstdc++'s regex
// compiler when building with the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace platform {

struct RegularExpression::Compiled {
    std::regex regex;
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
    try {
        auto compiled = std::make_shared<Compiled>(Compiled { std::regex(pattern, std::regex::ECMAScript) });
        return RegularExpression(pattern, std::move(compiled));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool RegularExpression::firstMatch(const std::string& text) const
{
    try {
        return std::regex_search(text, compiled_->regex);
    } catch (const std::exception&) {
        // Pathological patterns can exhaust the matcher; count that as no match.
        return false;
    }
}

std::size_t RegularExpression::numberOfMatches(const std::string& text) const
{
    try {
        return std::size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), compiled_->regex),
            std::sregex_iterator()));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace platform
