#pragma once

#include <cstdint>
#include <initializer_list>
#include <locale>
#include <string>

namespace platform {

// Fills each "%d" of a translated format in turn with a number written the way
// the locale writes numbers (its digit grouping: "1,234" or "1.234"). Extra
// numbers are ignored; a "%d" without a number stays as it is.
std::string localizedStringWithFormat(std::string format, std::initializer_list<std::int64_t> numbers,
    const std::locale& locale);
// The same in the user's locale.
std::string localizedStringWithFormat(std::string format, std::initializer_list<std::int64_t> numbers);

// Fills each "%@" of a translated format in turn with a text (a name, a
// reason) as it is. Extra texts are ignored; a "%@" without a text stays.
std::string stringWithTexts(std::string format, std::initializer_list<std::string> texts);

}  // namespace platform
