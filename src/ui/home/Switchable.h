#pragma once

#include <memory>

namespace orvanta {

class HomeMenuControl;
class HomePanelSwitcher;

// A child that the panel switcher shows or pushes: it knows the switcher that
// shows it, weakly, so that it can ask for other panels or pushes.
class Switchable {
public:
    virtual ~Switchable() = default;

    virtual std::shared_ptr<HomePanelSwitcher> switcher() const = 0;
    // Kept weakly.
    virtual void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) = 0;

    // Children with a menu button take the side menu's owner here and keep it
    // weakly; the rest (the preview) keep the default, which ignores it.
    virtual void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) { (void)menuControl; }
};

}  // namespace orvanta
