#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TraitCollection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

namespace Autoresizing {
constexpr unsigned None = 0;
constexpr unsigned FlexibleLeftMargin = 1;
constexpr unsigned FlexibleWidth = 2;
constexpr unsigned FlexibleRightMargin = 4;
constexpr unsigned FlexibleTopMargin = 8;
constexpr unsigned FlexibleHeight = 16;
constexpr unsigned FlexibleBottomMargin = 32;
constexpr unsigned FlexibleSize = FlexibleWidth | FlexibleHeight;
}  // namespace Autoresizing

// A rectangle in the view tree. A superview owns its subviews; a subview knows
// its superview weakly. Views are made with std::make_shared.
//
// Layout: setNeedsLayout marks a view; layoutIfNeeded lays out every marked view
// of its subtree, top down (the window does this before each drawing). A size
// change resizes the subviews by their autoresizing masks and marks the view.
class View : public Responder {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    // For automation dumps and the front-end's drawing.
    virtual std::string className() const { return "View"; }

    Rect frame() const { return frame_; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return frame_.center(); }
    void setCenter(Point center);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    // Inherited from the superview when not set; the system blue at the top.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    std::shared_ptr<View> viewWithTag(int tag);

    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // Hierarchy. Adding a view that has a superview moves it.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    // True for the view itself too.
    bool isDescendantOfView(const View& view) const;
    virtual std::shared_ptr<Window> window() const;

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    // The base places subviews from the constraints this view owns.
    virtual void layoutSubviews();
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesMask_ = translates; }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

    // Coordinates; a null view means the window.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // The deepest visible, interactive view under a point in this view's
    // coordinates, later subviews first.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // A tap that no gesture recogniser took, at a point in this view's
    // coordinates; true when the view handled it.
    virtual bool handleTap(Point point);
    // A press moved from one point to another and released, in this view's
    // coordinates, on a view that selects by dragging (text) rather than
    // letting the drag scroll; true when the view handled it.
    virtual bool selectsByDragging() const { return false; }
    virtual bool handleDrag(Point from, Point to);
    // The second tap of a double click or double tap, after the first went
    // through handleTap; true when the view handled it (a text selects the
    // word there). Otherwise it counts as one more tap.
    virtual bool handleDoubleTap(Point point);
    // The third click of a triple click (a text selects the paragraph there),
    // after the first two went through handleTap and handleDoubleTap.
    virtual bool handleTripleTap(Point point);

    // The window's traits; unspecified outside a window.
    TraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const TraitCollection& previous);

    // The controller whose root view this is, if any.
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
    std::shared_ptr<Responder> nextResponder() const override;

    static void animate(double duration, const Animation::Block& animations, Animation::Completion completion = {})
    {
        Animation::animate(duration, animations, std::move(completion));
    }

protected:
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    template <class T>
    std::shared_ptr<T> selfAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    friend class ViewController;
    friend class Window;
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void detachChild(const View& view);
    void resizeSubviews(Size oldSize);
    void applyConstraints();
    void notifyWindowChange(const std::shared_ptr<Window>& before, const std::shared_ptr<Window>& after);
    void notifyTraitChange(const TraitCollection& previous);

    Rect frame_;
    Rect bounds_;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    Layer layer_;
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    int tag_ = 0;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    bool needsLayout_ = true;
    unsigned autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ViewController> controller_;
};

}  // namespace ui
