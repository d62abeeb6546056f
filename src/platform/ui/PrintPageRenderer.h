#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace platform {
class Image;
}

namespace ui {

// Draws the pages of a print job; subclasses know their document.
class PrintPageRenderer {
public:
    virtual ~PrintPageRenderer() = default;
    virtual int numberOfPages() { return 0; }
    // The page as an image of the given size in points (null when it cannot).
    virtual std::shared_ptr<platform::Image> drawPage(int pageIndex, Size pageSize)
    {
        (void)pageIndex, (void)pageSize;
        return nullptr;
    }
};

}  // namespace ui
