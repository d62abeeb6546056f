#pragma once

#include "vexo/VEXODocSession.h"

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>

namespace ui {
class CollectionViewCell;
class View;
}

namespace vexo {

// The screen a renderer draws for: it names its visible page cells and keeps
// the renderer's bitmaps (in the session).
class TULKViewRendererDelegate {
public:
    using PageVisitor = std::function<void(int page, ui::CollectionViewCell& cell, ui::Rect frame)>;

    virtual ~TULKViewRendererDelegate() = default;

    virtual void iteratePages(const PageVisitor& visitor) = 0;
    virtual ui::Point contentOffset() const = 0;
    virtual double zoomScale() const = 0;
    virtual VEXODocSession::Bitmaps bitmaps() const = 0;
    virtual void setBitmaps(VEXODocSession::Bitmaps bitmaps) = 0;
    virtual std::shared_ptr<ui::View> view() = 0;
};

}  // namespace vexo
