#pragma once

#include "ui/home/ContainerViewController.h"

#include <memory>

namespace orvanta {

class HomeMenuControl;
class ViewTransition;

// The home screen's panel container: it hands itself and the side menu's owner
// to every child, and presents full-screen controllers with a slide.
class HomePanelSwitcher : public ContainerViewController {
public:
    std::string className() const override { return "HomePanelSwitcher"; }

    std::shared_ptr<HomeMenuControl> menuControl() const { return menuControl_.lock(); }
    void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) { menuControl_ = menuControl; }
    std::shared_ptr<ViewTransition> viewTransition() const { return viewTransition_; }
    void setViewTransition(std::shared_ptr<ViewTransition> transition) { viewTransition_ = std::move(transition); }

    // Whether this panel is the one on screen (perhaps under a pushed child) and
    // no other panel has been asked for: a slow opening that ends after the user
    // moved on must not push its preview over another panel.
    bool showsPanel(const ui::ViewController& panel) const;

    // Every child must be Switchable.
    void transitioningToChild(const std::shared_ptr<ui::ViewController>& child) override;

    using ui::ViewController::presentViewController;
    // Presents the controller modally, animated, sliding in from the right.
    void presentViewController(const std::shared_ptr<ui::ViewController>& controller);

private:
    std::weak_ptr<HomeMenuControl> menuControl_;
    // The presented controller holds its transitioning delegate weakly, so the
    // switcher keeps the latest one alive.
    std::shared_ptr<ViewTransition> viewTransition_;
};

}  // namespace orvanta
