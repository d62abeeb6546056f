#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace orvanta {

// Shows one panel at a time, each made fresh by a storyboard segue, and at most
// one pushed child covering it. Every change is a short cross-dissolve; while
// one runs the container is busy and the latest request waits in a slot one
// deep, replacing whatever waited before it.
class ContainerViewController : public ui::ViewController {
public:
    static constexpr double switchDuration = 0.2;

    std::string className() const override { return "ContainerViewController"; }

    // Shows the panel of the segue with this identifier, unless that panel is
    // the one last asked for.
    void requestSegue(const std::string& identifier);
    void prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender& sender) override;
    // Covers the panel with this child (never null).
    void requestChild(const std::shared_ptr<ui::ViewController>& child);
    // Uncovers the panel at once. During the push's own cross-dissolve it is
    // carried out as soon as that ends.
    void backToLastSegue();
    // Called just before a child is shown or pushed.
    virtual void transitioningToChild(const std::shared_ptr<ui::ViewController>& child);

    const std::optional<std::string>& requestedSegue() const { return requestedSegue_; }
    void setRequestedSegue(std::optional<std::string> identifier) { requestedSegue_ = std::move(identifier); }
    std::shared_ptr<ui::ViewController> segueChild() const { return segueChild_; }
    void setSegueChild(std::shared_ptr<ui::ViewController> child) { segueChild_ = std::move(child); }
    std::shared_ptr<ui::ViewController> requestedChild() const { return requestedChild_; }
    void setRequestedChild(std::shared_ptr<ui::ViewController> child) { requestedChild_ = std::move(child); }
    std::shared_ptr<ui::ViewController> pushedChild() const { return pushedChild_; }
    void setPushedChild(std::shared_ptr<ui::ViewController> child) { pushedChild_ = std::move(child); }
    std::shared_ptr<ui::ViewController> coveredChild() const { return coveredChild_; }
    void setCoveredChild(std::shared_ptr<ui::ViewController> child) { coveredChild_ = std::move(child); }
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

protected:
    // By value: callers pass the waiting slots, which these steps clear.
    void transitionToChild(std::shared_ptr<ui::ViewController> child);
    void pushChild(std::shared_ptr<ui::ViewController> child);
    void popChild();

private:
    ui::Rect childFrame();
    void serveWaitingRequest();

    std::optional<std::string> requestedSegue_;
    std::shared_ptr<ui::ViewController> segueChild_;
    std::shared_ptr<ui::ViewController> requestedChild_;
    std::shared_ptr<ui::ViewController> pushedChild_;
    std::shared_ptr<ui::ViewController> coveredChild_;
    bool busy_ = false;
    // A back request that came while the push cross-dissolve ran.
    bool backPending_ = false;
};

}  // namespace orvanta
