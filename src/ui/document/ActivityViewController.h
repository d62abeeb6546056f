#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class ActivityIndicatorView;
}

namespace orvanta {

// A spinning overlay that covers another view while work goes on behind it. Its
// root view takes every touch, so nothing under it can be tapped.
class ActivityViewController final : public ui::ViewController {
public:
    static constexpr const char* NibName = "ActivityViewController";

    // A new overlay loaded from its nib.
    static std::shared_ptr<ActivityViewController> newActivityIndicator();
    static void registerNib();

    ActivityViewController();
    std::string className() const override { return "ActivityViewController"; }

    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator() const { return activityIndicator_.lock(); }
    void setActivityIndicator(const std::shared_ptr<ui::ActivityIndicatorView>& view) { activityIndicator_ = view; }

    void viewDidLoad() override;

private:
    std::weak_ptr<ui::ActivityIndicatorView> activityIndicator_;
};

}  // namespace orvanta
