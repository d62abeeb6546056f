#pragma once

#include "platform/ui/ViewController.h"
#include "services/helpdesk/HelpCenterArticle.h"
#include "services/helpdesk/ui/HelpDeskColumn.h"

#include <functional>
#include <memory>
#include <vector>

namespace services::helpdesk {

class HelpCenterDelegate;

// The help centre's overview: the articles shipped with the program, and the
// buttons to the user's requests that the help-centre delegate allows (a
// conversations button at the top, a contact button under the articles).
class HelpCenterViewController : public ui::ViewController {
public:
    using Handler = std::function<void(ui::ViewController& from)>;

    HelpCenterViewController(bool helpDeskConfigured, std::shared_ptr<HelpCenterDelegate> delegate,
        std::vector<HelpCenterArticle> articles = HelpCenterArticle::localArticles());

    std::string className() const override { return "HelpCenterViewController"; }

    void setShowRequestsHandler(Handler handler) { showRequests_ = std::move(handler); }
    void setContactHandler(Handler handler) { contact_ = std::move(handler); }

    const std::vector<HelpCenterArticle>& articles() const { return articles_; }
    bool showsConversationsButton() const;
    bool showsContactButton() const;

    void loadView() override;
    // Escape is Back.
    bool accessibilityPerformEscape() override;
    // The articles wrap to the width and the page scrolls when they are longer
    // than the window.
    void viewWillLayoutSubviews() override;

private:
    bool configured_;
    std::shared_ptr<HelpCenterDelegate> delegate_;
    std::vector<HelpCenterArticle> articles_;
    Handler showRequests_;
    Handler contact_;
    HelpDeskColumn column_;
    std::weak_ptr<ui::View> page_;
};

}  // namespace services::helpdesk
