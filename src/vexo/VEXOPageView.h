#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace platform {
class Image;
}
namespace ui {
class ImageView;
}

namespace vexo {

class VEXODoc;

// A page cell: shows the image the renderer draws for it, fitted into the cell
// with the page's aspect, clamped to the largest aspect allowed.
class VEXOPageView : public ui::CollectionViewCell {
public:
    VEXOPageView();
    std::string className() const override { return "VEXOPageView"; }

    double maxAspect() const { return maxAspect_; }
    void setMaxAspect(double aspect) { maxAspect_ = aspect; }
    const std::shared_ptr<VEXODoc>& doc() const { return doc_; }
    void setDoc(std::shared_ptr<VEXODoc> doc) { doc_ = std::move(doc); }

    // Set by the renderer.
    void setPageImage(std::int64_t page, std::shared_ptr<platform::Image> image);
    std::int64_t page() const { return page_; }
    std::shared_ptr<platform::Image> pageImage() const;

    // The page drawn in tiles (the document screen): each tile's image shows
    // at its frame, in the page view's points. A tile set again keeps its
    // view; tiles not kept are let go, images and all.
    void setTile(std::int64_t key, ui::Rect frame, std::shared_ptr<platform::Image> image);
    std::shared_ptr<platform::Image> tileImage(std::int64_t key) const;
    void keepTiles(const std::set<std::int64_t>& keys);
    std::size_t tileCount() const { return tiles_.size(); }

    // Double and triple clicks, in the page view's points.
    using ClickHandler = std::function<void(ui::Point point, int clicks)>;
    void setClickHandler(ClickHandler handler) { clickHandler_ = std::move(handler); }
    bool handleDoubleTap(ui::Point point) override;
    bool handleTripleTap(ui::Point point) override;

    // A drag across the page, in the page view's points; the document screen
    // selects with it.
    using DragHandler = std::function<void(ui::Point from, ui::Point to)>;
    void setDragHandler(DragHandler handler) { dragHandler_ = std::move(handler); }
    bool selectsByDragging() const override { return static_cast<bool>(dragHandler_); }
    bool handleDrag(ui::Point from, ui::Point to) override;

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<VEXODoc> doc_;
    double maxAspect_ = 8.0;
    std::int64_t page_ = -1;
    DragHandler dragHandler_;
    ClickHandler clickHandler_;
    std::map<std::int64_t, std::shared_ptr<ui::ImageView>> tiles_;
};

}  // namespace vexo
