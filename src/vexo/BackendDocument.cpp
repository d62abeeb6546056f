/*
 * Renders a whole page as one region spanning its full size in points.
 */
#include "vexo/BackendDocument.h"

#include <utility>

namespace vexo {

void BackendDocument::renderPage(std::int64_t page, int pixelWidth, int pixelHeight, RenderCompletion completion)
{
    // A page not loaded yet falls back to a default-built PageSize.
    auto size = pageSize(page).value_or(PageSize {});
    renderRegion(page, PageRect { 0, 0, size.width, size.height }, pixelWidth, pixelHeight, std::move(completion));
}

}  // namespace vexo
