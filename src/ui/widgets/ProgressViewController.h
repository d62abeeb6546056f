#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class ProgressView;
class View;
}

namespace orvanta {

// The cancellable progress overlay of a transfer: a panel with a title, a
// progress bar and a cancel button over a dimmed background that covers the host
// view. It stays invisible for the first half second, so a transfer that ends
// sooner never shows it. Whoever shows it removes its view when the transfer ends.
class ProgressViewController final : public ui::ViewController {
public:
    static constexpr const char* NibName = "ProgressViewController";
    static constexpr double AppearanceDelay = 0.5;
    static constexpr double FadeInDuration = 0.3;

    using CancelBlock = std::function<void()>;

    static std::shared_ptr<ProgressViewController> progressIndicatorForView(const std::shared_ptr<ui::View>& host,
        const std::string& title, CancelBlock onCancel);
    static void registerNib();

    ProgressViewController();
    std::string className() const override { return "ProgressViewController"; }

    // percent runs from 0 to 100.
    void setProgress(double percent);
    void onCancel();
    void viewWillAppear(bool animated) override;

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    void setTitleLabel(const std::shared_ptr<ui::Label>& label) { titleLabel_ = label; }
    std::shared_ptr<ui::Button> cancelButton() const { return cancelButton_.lock(); }
    void setCancelButton(const std::shared_ptr<ui::Button>& button) { cancelButton_ = button; }
    std::shared_ptr<ui::ProgressView> progressView() const { return progressView_.lock(); }
    void setProgressView(const std::shared_ptr<ui::ProgressView>& view) { progressView_ = view; }
    std::shared_ptr<ui::View> enclosingView() const { return enclosingView_.lock(); }
    void setEnclosingView(const std::shared_ptr<ui::View>& view) { enclosingView_ = view; }
    const CancelBlock& cancelBlock() const { return cancelBlock_; }
    void setCancelBlock(CancelBlock block) { cancelBlock_ = std::move(block); }

private:
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::Button> cancelButton_;
    std::weak_ptr<ui::ProgressView> progressView_;
    std::weak_ptr<ui::View> enclosingView_;
    CancelBlock cancelBlock_;
};

}  // namespace orvanta
