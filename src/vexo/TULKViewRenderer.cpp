/*
 * Keeps a screen's visible page cells showing bitmaps drawn at their current pixel size.
 * triggerRender merges requests into one pass on the main queue. Each pass works on a copy of the
 * delegate's bitmaps and writes it back at the end. It reuses a cached bitmap whose size still
 * fits and asks the backend for any that do not. A drawing that arrives later is stored straight
 * into the delegate and triggers another pass, which puts it into its cell. Queued work and
 * callbacks hold the renderer weakly, so they do nothing once it is gone.
 */
#include "vexo/TULKViewRenderer.h"

#include "vexo/BackendDocument.h"
#include "vexo/TULKViewRendererDelegate.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXOPageView.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <cmath>

namespace vexo {

TULKViewRenderer::TULKViewRenderer(const std::shared_ptr<TULKViewRendererDelegate>& delegate, std::shared_ptr<VEXODoc> doc)
    : delegate_(delegate)
    , doc_(std::move(doc))
{
}

void TULKViewRenderer::forceRender()
{
    forced_ = true;
}

void TULKViewRenderer::triggerRender()
{
    // A pass is already queued and will see the current state, so repeated calls cost nothing.
    if (passQueued_)
        return;
    passQueued_ = true;
    platform::MainQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->renderPass();
    });
}

void TULKViewRenderer::renderPass()
{
    // Cleared first so that a triggerRender from a drawing that finishes during or after this pass
    // queues a fresh one.
    passQueued_ = false;
    auto delegate = delegate_.lock();
    if (!delegate || !doc_)
        return;
    auto bitmaps = delegate->bitmaps();
    bool forced = std::exchange(forced_, false);
    // Keeps the vector's length but empties each slot, so every visible page fails the size check
    // below and is drawn again.
    if (forced)
        bitmaps.assign(bitmaps.size(), nullptr);
    delegate->iteratePages([&](int page, ui::CollectionViewCell& cell, ui::Rect frame) {
        auto* pageView = dynamic_cast<VEXOPageView*>(&cell);
        if (!pageView || page < 0)
            return;
        auto size = doc_->getPage(page, nullptr).size;
        if (size.width <= 0 || size.height <= 0 || frame.isEmpty())
            return;
        // A page taller than the cell shows (a long sheet) is drawn from its
        // top as far as the cell shows it, not whole and squeezed.
        size.height = std::min(size.height, size.width * pageView->maxAspect());
        // Example: a 600×1200 page (after the cap) in a 300×400 frame gives min(0.5, 0.333) × 2 =
        // 0.667, so 400×800 pixels.
        double scale = std::min(frame.width() / size.width, frame.height() / size.height) * PixelScale;
        int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
        int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
        if (static_cast<std::size_t>(page) >= bitmaps.size())
            bitmaps.resize(page + 1);
        auto& cached = bitmaps[page];
        if (cached && cached->width() == width && cached->height() == height) {
            // Touches the cell only when it shows something else, so a settled screen causes no
            // view updates.
            if (pageView->pageImage() != cached || pageView->page() != page)
                pageView->setPageImage(page, cached);
            return;
        }
        // A reused cell still showing another page gets this page's old bitmap, or none, so the
        // wrong page does not stay on screen while the new one draws.
        if (pageView->page() != page)
            pageView->setPageImage(page, cached);
        // One request per page at a time. If the size changed meanwhile, the pass after the
        // drawing arrives sees the mismatch and asks again.
        if (inFlight_.count(page))
            return;
        inFlight_.insert(page);
        ++renderRequests_;
        doc_->backendDocument().renderRegion(page, { 0, 0, size.width, size.height }, width, height,
            [weak = weak_from_this(), page](std::shared_ptr<platform::Image> image) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->inFlight_.erase(page);
                auto delegate = self->delegate_.lock();
                if (!delegate || !image)
                    return;
                // Reads the delegate's current bitmaps, not the pass's copy, which a later pass
                // may already have replaced.
                auto stored = delegate->bitmaps();
                if (static_cast<std::size_t>(page) >= stored.size())
                    stored.resize(page + 1);
                stored[page] = image;
                delegate->setBitmaps(std::move(stored));
                self->triggerRender();
            });
    });
    // Stores the forced clearing and any resizing made during the pass.
    delegate->setBitmaps(std::move(bitmaps));
}

}  // namespace vexo
