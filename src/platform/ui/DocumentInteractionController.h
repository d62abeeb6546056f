#pragma once

#include "platform/base/Url.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class DocumentHandoff;
class DocumentInteractionControllerDelegate;
class View;

// The open-in and options menus for one file. Presenting answers whether a
// menu could be shown (not when no application takes the file). While a menu
// is shown it is the shownMenu(); the user (a test, the front-end) then picks
// an application or dismisses the menu. Picking calls, in order: will begin
// sending, the menu's did-dismiss, did end sending.
class DocumentInteractionController : public std::enable_shared_from_this<DocumentInteractionController> {
public:
    enum class Menu { None, OpenIn, Options };

    explicit DocumentInteractionController(platform::Url url);
    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(const platform::Url& url);

    const platform::Url& url() const { return url_; }
    void setUrl(platform::Url url) { url_ = std::move(url); }
    // The file's own name, shown to the receiving program; the URL's last
    // path component unless set.
    std::string name() const;
    void setName(std::string name) { name_ = std::move(name); }

    std::shared_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<DocumentInteractionControllerDelegate>& delegate) { delegate_ = delegate; }

    bool presentOpenInMenuFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated);
    bool presentOptionsMenuFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated);
    void dismissMenuAnimated(bool animated);

    Menu menu() const { return menu_; }
    const std::vector<std::string>& menuApplications() const { return applications_; }
    std::shared_ptr<View> anchorView() const { return anchorView_.lock(); }
    Rect anchorRect() const { return anchorRect_; }
    // False when no menu is shown or the application is not offered.
    bool chooseApplication(const std::string& application);

    // The controller whose menu is on screen; held while shown.
    static std::shared_ptr<DocumentInteractionController> shownMenu();
    static void setHandoff(std::shared_ptr<DocumentHandoff> handoff);
    static std::shared_ptr<DocumentHandoff> handoff();

private:
    bool present(Menu menu, const Rect& rect, const std::shared_ptr<View>& view);
    void notifyDismissed(Menu menu);

    platform::Url url_;
    std::string name_;
    std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
    Menu menu_ = Menu::None;
    std::vector<std::string> applications_;
    std::weak_ptr<View> anchorView_;
    Rect anchorRect_;
};

}  // namespace ui
