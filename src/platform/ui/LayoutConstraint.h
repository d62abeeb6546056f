#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

enum class LayoutAttribute { NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };

// A layout rule as an object: firstItem.firstAttribute = secondItem.secondAttribute
// * multiplier + constant. There is no solver. A view's base layoutSubviews places
// each subview from the active constraints that tie it to that view (edges, size,
// centre); anything else is read by the screen's own layout code.
//
// An active constraint belongs to the view it was added to (the superview for
// constraints between a view and its superview). Deactivating keeps it there,
// inactive, so weak outlets to it stay valid. Changing the constant or the
// active flag asks the owning view for a layout pass.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& firstItem, LayoutAttribute firstAttribute,
        const std::shared_ptr<View>& secondItem, LayoutAttribute secondAttribute, double multiplier = 1,
        double constant = 0);

    // Only edge pinning is understood: "H:|[name]|", "V:|-8-[name]-8-|" and
    // one-sided forms such as "H:|-20-[name]". Each "|" is the superview.
    static std::vector<std::shared_ptr<LayoutConstraint>> constraintsWithVisualFormat(const std::string& format,
        const std::map<std::string, std::shared_ptr<View>>& views);

    static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    std::shared_ptr<View> firstItem() const { return firstItem_.lock(); }
    std::shared_ptr<View> secondItem() const { return secondItem_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    void setConstant(double constant);
    bool isActive() const { return active_; }
    void setActive(bool active);
    double priority() const { return priority_; }
    void setPriority(double priority) { priority_ = priority; }
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    std::shared_ptr<View> owner() const { return owner_.lock(); }

private:
    friend class View;
    void markOwnerForLayout() const;

    std::weak_ptr<View> firstItem_;
    std::weak_ptr<View> secondItem_;
    std::weak_ptr<View> owner_;
    LayoutAttribute firstAttribute_ = LayoutAttribute::NotAnAttribute;
    LayoutAttribute secondAttribute_ = LayoutAttribute::NotAnAttribute;
    double multiplier_ = 1;
    double constant_ = 0;
    double priority_ = 1000;
    bool active_ = false;
    std::string identifier_;
};

}  // namespace ui
