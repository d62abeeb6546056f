#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// A compiled regular expression, case-sensitive, with no options; it searches
// anywhere in a string, byte by byte. The syntax is RE2's (the common Perl
// syntax without back-references or look-around), and matching takes time
// linear in the text whatever the pattern, so a pattern built from what a user
// types cannot stall the program.
class RegularExpression {
public:
    // Nothing when the pattern does not compile.
    static std::optional<RegularExpression> make(const std::string& pattern);

    const std::string& pattern() const { return pattern_; }
    // Whether the pattern is found anywhere in the text.
    bool firstMatch(const std::string& text) const;
    std::size_t numberOfMatches(const std::string& text) const;

    ~RegularExpression();
    RegularExpression(const RegularExpression&);
    RegularExpression& operator=(const RegularExpression&);
    RegularExpression(RegularExpression&&) noexcept;
    RegularExpression& operator=(RegularExpression&&) noexcept;

private:
    struct Compiled;
    RegularExpression(std::string pattern, std::shared_ptr<const Compiled> compiled);

    std::string pattern_;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform
