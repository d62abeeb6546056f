#include "platform/base/LocalizedFormat.h"

#include "platform/base/UserLocale.h"

#include <sstream>

namespace platform {

std::string localizedStringWithFormat(std::string format, std::initializer_list<std::int64_t> numbers,
    const std::locale& locale)
{
    std::size_t from = 0;
    for (auto number : numbers) {
        auto at = format.find("%d", from);
        if (at == std::string::npos)
            break;
        std::ostringstream out;
        out.imbue(locale);
        out << number;
        auto text = out.str();
        format.replace(at, 2, text);
        from = at + text.size();
    }
    return format;
}

std::string localizedStringWithFormat(std::string format, std::initializer_list<std::int64_t> numbers)
{
    return localizedStringWithFormat(std::move(format), numbers, userLocale());
}

std::string stringWithTexts(std::string format, std::initializer_list<std::string> texts)
{
    std::size_t from = 0;
    for (const auto& text : texts) {
        auto at = format.find("%@", from);
        if (at == std::string::npos)
            break;
        format.replace(at, 2, text);
        // A name that itself reads "%@" is never filled again.
        from = at + text.size();
    }
    return format;
}

}  // namespace platform
