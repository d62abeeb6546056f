#include "services/http/HttpHeaders.h"

#include <algorithm>
#include <cctype>

namespace services::http {

bool HttpHeaders::sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void HttpHeaders::set(const std::string& name, const std::string& value)
{
    remove(name);
    add(name, value);
}

void HttpHeaders::add(const std::string& name, const std::string& value)
{
    fields_.emplace_back(name, value);
}

void HttpHeaders::remove(std::string_view name)
{
    std::erase_if(fields_, [&](const Field& field) { return sameName(field.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const
{
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (sameName(fieldName, name))
            return fieldValue;
    }
    return std::nullopt;
}

}  // namespace services::http
