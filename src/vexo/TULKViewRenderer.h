#pragma once

#include <cstdint>
#include <memory>
#include <set>

namespace vexo {

class TULKViewRendererDelegate;
class VEXODoc;

// Draws the pages a delegate shows into its page cells. Drawing runs off the
// main thread in the backend; a render pass runs on the next turn of the main
// queue after triggerRender, so many requests make one pass.
class TULKViewRenderer : public std::enable_shared_from_this<TULKViewRenderer> {
public:
    // The scale of the screen's pixels to points.
    static constexpr double PixelScale = 2.0;

    // Holds the delegate weakly.
    TULKViewRenderer(const std::shared_ptr<TULKViewRendererDelegate>& delegate, std::shared_ptr<VEXODoc> doc);

    // Forgets what is drawn, so the next pass draws every visible page again.
    void forceRender();
    // Asks for a pass that draws the visible pages not drawn at their size yet.
    void triggerRender();

    int renderRequests() const { return renderRequests_; }

private:
    void renderPass();

    std::weak_ptr<TULKViewRendererDelegate> delegate_;
    std::shared_ptr<VEXODoc> doc_;
    std::set<std::int64_t> inFlight_;
    bool passQueued_ = false;
    bool forced_ = false;
    int renderRequests_ = 0;
};

}  // namespace vexo
