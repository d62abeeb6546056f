#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TraitCollection.h"

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class PopoverPresentationController;
class Storyboard;
class StoryboardSegue;
class View;
class ViewControllerTransitioningDelegate;

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext, Custom, OverFullScreen, OverCurrentContext, Popover };
enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// The sender of a segue or an action: anything, often a view, often empty.
using Sender = std::any;

// Manages one view and its place among the other controllers. A controller
// owns its view, its children and the controller it presents; the links back
// (parent, presenting controller) are weak.
//
// Appearance callbacks. A root controller appears when its window is made key
// and visible. Children appear and disappear with their parent, and on their
// own when their view enters or leaves a visible parent's view.
//
// Presentation. A controller presents from the top of its parent chain, one
// presented controller at a time; a second request while one is presented, or
// from a controller whose view is not in a window, is ignored (its completion
// is not called). A presentation or dismissal asked for while one runs there
// (the controller presenting or dismissing, or being presented or dismissed
// itself) waits for it to end, then takes place in the order asked; a waiting
// presentation goes over whatever shows by then. Styles FullScreen
// and CurrentContext cover the presenter: it gets viewWillDisappear and
// viewDidDisappear, its view leaves the window until the dismissal begins, and
// it gets viewWillAppear and viewDidAppear again then. Other styles (popover,
// over full screen, over current context, sheets, custom) leave the presenter
// alone. The order is, on presenting A -> B:
//     A willDisappear, B willAppear, B didAppear, A didDisappear, completion
// and on dismissing B:
//     B willDisappear, A willAppear, A didAppear, B didDisappear, completion.
// The will-callbacks run inside the call. An animated change without a
// transitioning delegate lasts modalTransitionDuration on the main queue's
// clock. A presentation that is not animated ends on the next turn of the
// queue; a dismissal that is not animated ends at once, so the presenter can
// present again in the same turn, and its completion runs on the next turn. With a
// transitioning delegate's animator, it ends when the animator completes the
// transition.
class ViewController : public Responder {
public:
    using Completion = std::function<void()>;
    using TransitionCompletion = std::function<void(bool finished)>;
    using UnwindAction = std::function<void(StoryboardSegue& segue)>;

    static constexpr double modalTransitionDuration = 0.3;

    ViewController();
    // Loads its view from the registered nib of that name.
    explicit ViewController(std::string nibName);
    ~ViewController() override;

    virtual std::string className() const { return "ViewController"; }

    // Loads the view on first use: loadView, embed segues, viewDidLoad.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    void setView(const std::shared_ptr<View>& view);
    const std::string& nibName() const { return nibName_; }
    std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    Size preferredContentSize() const { return preferredContentSize_; }
    // A popover already shown takes the new size at once.
    void setPreferredContentSize(Size size);

    // Life cycle, for subclasses; the bases do nothing apart from loadView,
    // which builds the storyboard scene's or the nib's view, or a plain view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    AppearanceState appearanceState() const { return appearanceState_; }
    // Runs the will-callback now and forwards it to the children in the view.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    TraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const TraitCollection& previous);

    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
    int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }

    // Presentation.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
        Completion completion = {});
    // Dismisses what this controller (or the top of its parent chain) presents,
    // or, when it presents nothing, the controller itself. With nothing to
    // dismiss the completion runs on the next turn.
    void dismissViewController(bool animated, Completion completion = {});
    // Through the parent chain, as the platform does.
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
    // Made when first asked for while the style is Popover; null otherwise.
    std::shared_ptr<PopoverPresentationController> popoverPresentationController();
    std::shared_ptr<ViewControllerTransitioningDelegate> transitioningDelegate() const { return transitioningDelegate_.lock(); }
    // Held weakly.
    void setTransitioningDelegate(const std::shared_ptr<ViewControllerTransitioningDelegate>& delegate) { transitioningDelegate_ = delegate; }

    // Containment. Adding calls willMoveToParentViewController with the new
    // parent; removing calls didMoveToParentViewController with null. The
    // other two calls are the container's.
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent);
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent);
    // Both must be children of this controller. The to view goes into from's
    // superview at once, the animations run (recorded with the options, e.g.
    // AnimationOptions::TransitionCrossDissolve), and after duration on the
    // queue's clock from's view leaves its superview, then completion(true).
    // While this controller is visible, to appears and from disappears.
    void transitionFromViewController(const std::shared_ptr<ViewController>& from,
        const std::shared_ptr<ViewController>& to, double duration, unsigned options,
        const std::function<void()>& animations, TransitionCompletion completion);
    std::shared_ptr<NavigationController> navigationController() const;

    // Storyboard segues. A segue makes a fresh destination from the storyboard,
    // calls prepareForSegue on this controller, then performs. An unknown
    // identifier throws platform::Exception.
    void performSegueWithIdentifier(const std::string& identifier, const Sender& sender);
    virtual void prepareForSegue(StoryboardSegue& segue, const Sender& sender);
    virtual bool shouldPerformSegueWithIdentifier(const std::string& identifier, const Sender& sender);

    // Unwinding: a controller declares the actions it takes; unwindToAction
    // walks up the parent and presenting chain from this controller to the
    // first that can perform it, calls prepareForSegue here, runs the action
    // there, and dismisses whatever that controller presents (animated).
    void addUnwindAction(const std::string& action, UnwindAction handler);
    virtual bool canPerformUnwindSegueAction(const std::string& action, ViewController& from, const Sender& sender);
    // True when a destination was found.
    bool unwindToAction(const std::string& action, const Sender& sender);

    // The scene this controller came from, for the storyboard.
    void setStoryboardScene(std::shared_ptr<Storyboard> storyboard, std::string sceneIdentifier);
    const std::string& sceneIdentifier() const { return sceneIdentifier_; }

protected:
    template <class T>
    std::shared_ptr<T> selfAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    std::shared_ptr<ViewController> self() { return selfAs<ViewController>(); }
    // A presentation is about to start; throws when it cannot.
    virtual void validatePresentation(const ViewController& presenter) const;

private:
    friend class View;
    friend class Window;
    friend class NavigationController;
    void viewDidMoveToWindow(bool inWindow);
    void notifyTraitChange(const TraitCollection& previous);
    void forwardMemoryWarning();
    std::shared_ptr<ViewController> topOfParentChain();
    // The controller whose presentation or dismissal a request here has to
    // wait for: this one while it presents or dismisses, or the presenter of
    // this one while it is being presented or dismissed; null when none runs.
    std::shared_ptr<ViewController> transitionUnderWay();
    // Runs the requests that waited for this controller's transition.
    void runAfterTransition();
    void runEmbedSegues();
    Rect presentedFrame(const ViewController& presenter) const;
    friend class Application;

    std::shared_ptr<View> view_;
    std::string nibName_;
    std::string title_;
    Size preferredContentSize_;
    std::shared_ptr<Storyboard> storyboard_;
    std::string sceneIdentifier_;
    AppearanceState appearanceState_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
    int statusBarUpdates_ = 0;
    TraitCollection lastTraits_;

    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    bool transitioning_ = false;
    std::deque<std::function<void()>> afterTransition_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    std::shared_ptr<PopoverPresentationController> popover_;
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate_;

    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> parent_;
    std::map<std::string, UnwindAction> unwindActions_;
};

}  // namespace ui
