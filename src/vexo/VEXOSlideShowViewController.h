#pragma once

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

namespace vexo {

class VEXODocSession;

// A presentation full screen, one slide at a time, letterboxed.
class VEXOSlideShowViewController : public ui::ViewController {
public:
    static std::shared_ptr<VEXOSlideShowViewController> viewControllerForSession(const std::shared_ptr<VEXODocSession>& session);

    explicit VEXOSlideShowViewController(std::shared_ptr<VEXODocSession> session);
    std::string className() const override { return "VEXOSlideShowViewController"; }

    void updatePageCount(std::int64_t pages, bool loadingComplete);
    std::int64_t currentSlide() const { return current_; }
    std::int64_t slideCount() const { return pages_; }
    void next();
    void previous();
    void close();

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void show();
    void fitSlide();

    std::shared_ptr<VEXODocSession> session_;
    std::shared_ptr<ui::ImageView> slide_;
    std::shared_ptr<ui::Label> counter_;
    ui::Rect slideArea_;
    std::int64_t pages_ = 0;
    std::int64_t current_ = 0;
    bool loadingComplete_ = false;
    unsigned renderGeneration_ = 0;
};

}  // namespace vexo
