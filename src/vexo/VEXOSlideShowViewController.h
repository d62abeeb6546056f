#pragma once

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace platform {
class Image;
}

namespace ui {
class Button;
class ImageView;
class Label;
}

namespace vexo {

class VEXODocSession;

// A presentation full screen, one slide at a time, letterboxed. It takes the
// keys a presenter expects while it shows: Right, Down, Page Down, Space,
// Return and a click on the slide go on; Left, Up, Page Up and Backspace go
// back; Home and End go to the first and the last slide; Escape closes it.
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
    void first();
    void last();
    void close();

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    bool canBecomeFirstResponder() const override;
    bool canInsertText() const override { return true; }
    // A space goes on; other typing does nothing.
    void insertText(const std::string& text) override;
    void deleteBackward() override { previous(); }
    void returnKey() override { next(); }
    bool moveCaret(ui::CaretMovement movement, bool extendSelection) override;
    bool accessibilityPerformEscape() override;

private:
    void show();
    void goTo(std::int64_t slide);
    void fitSlide();
    // The slide's pixel size as it shows now; nothing before it can show.
    std::optional<std::pair<int, int>> pixelSize(std::int64_t slide) const;
    // Draws the slide unless it is drawn at that size or being drawn; shown
    // says whether it shows once drawn.
    void draw(std::int64_t slide);
    // The slides beside the one shown are drawn ahead, so that stepping to
    // them shows them at once; others are let go.
    void drawNeighbours();

    std::shared_ptr<VEXODocSession> session_;
    std::shared_ptr<ui::ImageView> slide_;
    std::shared_ptr<ui::Label> counter_;
    ui::Rect slideArea_;
    std::int64_t pages_ = 0;
    std::int64_t current_ = 0;
    bool loadingComplete_ = false;
    struct Drawn {
        std::pair<int, int> size;
        std::shared_ptr<platform::Image> image;
        bool inFlight = false;
    };
    std::map<std::int64_t, Drawn> drawn_;
};

}  // namespace vexo
