#pragma once

#include "platform/ui/PrintPageRenderer.h"

#include <memory>

namespace vexo {

class VEXODoc;

// Gives the print controller the document's pages, drawn at the paper's size.
class TULKPrintPageRenderer : public ui::PrintPageRenderer {
public:
    explicit TULKPrintPageRenderer(std::shared_ptr<VEXODoc> doc);

    int numberOfPages() override;
    // Waits on the main queue (up to 30 s) for the page to be drawn.
    std::shared_ptr<platform::Image> drawPage(int pageIndex, ui::Size pageSize) override;

private:
    std::shared_ptr<VEXODoc> doc_;
};

}  // namespace vexo
