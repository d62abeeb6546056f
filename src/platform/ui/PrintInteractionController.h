#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class PrintPageRenderer;

// The shared print panel. Presenting shows it (isPresented); the user (a test,
// the front-end, which prints through the desktop's printing) ends it with
// finish(), which runs the completion once with whether it printed and an
// error text when it failed.
class PrintInteractionController {
public:
    using Completion = std::function<void(PrintInteractionController& controller, bool completed,
        const std::optional<std::string>& error)>;

    static PrintInteractionController& sharedPrintController();

    std::shared_ptr<PrintPageRenderer> printPageRenderer() const { return renderer_; }
    void setPrintPageRenderer(std::shared_ptr<PrintPageRenderer> renderer) { renderer_ = std::move(renderer); }
    bool showsPageRange() const { return showsPageRange_; }
    void setShowsPageRange(bool shows) { showsPageRange_ = shows; }

    // False (and no completion) while the panel is already shown.
    bool presentAnimated(bool animated, Completion completion);
    bool isPresented() const { return presented_; }
    void finish(bool completed, const std::optional<std::string>& error = std::nullopt);

    // Back to nothing presented, no renderer (for tests).
    void reset();

private:
    PrintInteractionController() = default;
    std::shared_ptr<PrintPageRenderer> renderer_;
    bool showsPageRange_ = false;
    bool presented_ = false;
    Completion completion_;
};

}  // namespace ui
