#pragma once

#include <string>
#include <vector>

namespace services::helpdesk {

// An article of the help centre. The help centre of this program shows the
// articles shipped with it (resources/config/helpdesk-articles.json), not the
// hosted knowledge base.
struct HelpCenterArticle {
    std::string title;
    std::string body;

    static constexpr const char* ResourceName = "helpdesk-articles";
    // The shipped articles in their order; none when the file is missing or
    // damaged.
    static std::vector<HelpCenterArticle> localArticles();
    // A JSON array of objects with "title" and "body"; entries without a title
    // are skipped.
    static std::vector<HelpCenterArticle> fromJson(const std::string& text);
};

}  // namespace services::helpdesk
