#pragma once

#include <memory>

namespace platform {
class Image;
}

namespace services::helpdesk {

// Which conversations button the help centre's navigation bar shows.
enum class ConversationsButton : unsigned { Text = 0, Image = 1, None = 2 };
// Where the help centre's contact button is active.
enum class ContactButtonPlacement : unsigned { ArticleListAndArticle = 0, ArticleListOnly = 1, Nowhere = 2 };

// Decides, for the help centre's screens, which of their buttons lead to the
// user's requests. Without a delegate the screens show both buttons.
class HelpCenterDelegate {
public:
    virtual ~HelpCenterDelegate() = default;
    virtual ConversationsButton navBarConversationsUIType() const = 0;
    // Shown when the button is an image button; nothing for none.
    virtual std::shared_ptr<platform::Image> conversationsBarButtonImage() const = 0;
    virtual ContactButtonPlacement active() const = 0;
};

}  // namespace services::helpdesk
