/*
 * Draws document pages for printing, one blocking call per page. It sizes the bitmap to the paper
 * and asks the backend to draw it. It then runs the main queue until the drawing arrives or the
 * wait runs out. The result is tagged with PrintPixelsPerPoint so that the bitmap keeps the page's
 * size in points.
 */
#include "vexo/TULKPrintPageRenderer.h"

#include "vexo/BackendDocument.h"
#include "vexo/VEXODoc.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// Printers want more than screen pixels.
constexpr double PrintPixelsPerPoint = 2.0;

}  // namespace

TULKPrintPageRenderer::TULKPrintPageRenderer(std::shared_ptr<VEXODoc> doc)
    : doc_(std::move(doc))
{
}

int TULKPrintPageRenderer::numberOfPages()
{
    // With no document there are no pages, so drawPage's range check refuses every index.
    return doc_ ? static_cast<int>(doc_->pageCount()) : 0;
}

std::shared_ptr<platform::Image> TULKPrintPageRenderer::drawPage(int pageIndex, ui::Size pageSize)
{
    if (!doc_ || pageIndex < 0 || pageIndex >= numberOfPages())
        return nullptr;
    auto size = doc_->getPage(pageIndex, nullptr).size;
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    // The smaller ratio fits the whole page on the paper and keeps its aspect. For example, a
    // 612×792 page on 595×842 paper gives fit 0.972 and a bitmap of 1190×1540 pixels.
    double fit = std::min(pageSize.width / size.width, pageSize.height / size.height);
    int width = std::max(1, static_cast<int>(std::lround(size.width * fit * PrintPixelsPerPoint)));
    int height = std::max(1, static_cast<int>(std::lround(size.height * fit * PrintPixelsPerPoint)));
    // The result and the flag live in shared_ptrs, so a callback that comes after this method has
    // returned still writes to live storage.
    auto result = std::make_shared<std::shared_ptr<platform::Image>>();
    auto done = std::make_shared<bool>(false);
    doc_->backendDocument().renderPage(pageIndex, width, height, [result, done](std::shared_ptr<platform::Image> image) {
        *result = std::move(image);
        *done = true;
    });
    // Spins the main queue here instead of returning, because the print controller needs the image
    // from this call. When the wait ends first, *result is still null.
    platform::MainQueue::main().runUntil([done] { return *done; }, 30);
    if (*result)
        *result = std::make_shared<platform::Image>((*result)->width(), (*result)->height(), (*result)->rgba(), PrintPixelsPerPoint);
    return *result;
}

}  // namespace vexo
