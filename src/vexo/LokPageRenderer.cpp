#include "vexo/LokPageRenderer.h"

#include "vexo/LokEngineDocument.h"

#include "platform/base/Image.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vexo {

std::shared_ptr<platform::Image> LokPageRenderer::render(std::int64_t page, PageRect region, int pixelWidth,
    int pixelHeight)
{
    auto& ed = document_;
    std::shared_ptr<platform::Image> image;
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > MostPixelsASide || pixelHeight > MostPixelsASide
        || static_cast<long long>(pixelWidth) * pixelHeight > MostPixels)
        return image;
    try {
        // No wait for typing to settle: what the office has not drawn
        // yet it reports redrawn once it has, and the page renders
        // again then.
        if (ed.doc && page < static_cast<std::int64_t>(ed.pages.size())) {
            auto& rect = ed.pages[page];
            // Edges rounded, not lengths, so that tiles side by side take
            // twips that meet.
            auto twips = [](double points) { return std::lround(points * LokKit::TwipsPerPoint); };
            int x = static_cast<int>(std::lround(rect.x) + twips(region.x));
            int y = static_cast<int>(std::lround(rect.y) + twips(region.y));
            int width = std::max(1, static_cast<int>(twips(region.x + region.width) - twips(region.x)));
            int height = std::max(1, static_cast<int>(twips(region.y + region.height) - twips(region.y)));
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight * 4);
            if (ed.type == LOK_DOCTYPE_TEXT)
                ed.doc->paintTile(pixels.data(), pixelWidth, pixelHeight, x, y, width, height);
            else
                paintPart(pixels.data(), page, pixelWidth, pixelHeight, x, y, width, height);
            toStraightRgba(pixels, ed.bgra);
            image = std::make_shared<platform::Image>(pixelWidth, pixelHeight, std::move(pixels));
        }
    } catch (const std::exception& exception) {
        // A render that fails gives no image, as renders do when they fail.
        std::cerr << "orvanta: a page could not be drawn: " << exception.what() << std::endl;
        image.reset();
    }
    return image;
}

void LokPageRenderer::setScale(double pixelsPerPoint, int tilePixels)
{
    auto& ed = document_;
    if (!ed.doc || ed.type != LOK_DOCTYPE_SPREADSHEET || (pixelsPerPoint == scale_ && tilePixels == tilePixels_))
        return;
    scale_ = pixelsPerPoint;
    tilePixels_ = tilePixels;
    int tileTwips = static_cast<int>(std::lround(tilePixels / pixelsPerPoint * LokKit::TwipsPerPoint));
    ed.doc->setClientZoom(tilePixels, tilePixels, tileTwips, tileTwips);
    // Other sheets are drawn in the measuring view, at the same scale.
    if (int other = ed.sheets.probeView(); other >= 0) {
        int shown = ed.doc->getView();
        ed.doc->setView(other);
        ed.doc->setClientZoom(tilePixels, tilePixels, tileTwips, tileTwips);
        ed.doc->setView(shown);
    }
}

void LokPageRenderer::paintPart(unsigned char* pixels, std::int64_t part, int pixelWidth, int pixelHeight, int x,
    int y, int width, int height)
{
    auto* doc = document_.doc;
    auto& slides = document_.slides;
    slides.toUserView();
    int view = slides.userView() >= 0 && part != doc->getPart() ? slides.slideView(static_cast<int>(part)) : -1;
    if (view >= 0) {
        // Should the office make the user's view current again before
        // this draws, it draws in the view that shows the slide itself.
        // Now and then, while the office takes input in the user's view,
        // it draws nothing at all there; a slide is never wholly
        // transparent, so such a frame is drawn once more.
        std::size_t bytes = static_cast<std::size_t>(pixelWidth) * pixelHeight * 4;
        for (int attempt = 0; attempt < 2; ++attempt) {
            doc->setView(view);
            doc->paintPartTile(pixels, static_cast<int>(part), pixelWidth, pixelHeight, x, y, width, height);
            slides.toUserView();
            if (std::any_of(pixels, pixels + bytes, [](unsigned char byte) { return byte != 0; }))
                break;
        }
        return;
    }
    // Another sheet is drawn in a view of its own: the office draws it by
    // going to that sheet, which would end a cell being typed in the user's.
    int sheetView = document_.type == LOK_DOCTYPE_SPREADSHEET && part != doc->getPart()
        ? document_.sheets.probeView()
        : -1;
    if (sheetView >= 0) {
        int shown = doc->getView();
        doc->setView(sheetView);
        doc->paintPartTile(pixels, static_cast<int>(part), pixelWidth, pixelHeight, x, y, width, height);
        doc->setView(shown);
        return;
    }
    doc->paintPartTile(pixels, static_cast<int>(part), pixelWidth, pixelHeight, x, y, width, height);
}

void LokPageRenderer::toStraightRgba(std::vector<std::uint8_t>& pixels, bool bgra)
{
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::uint8_t* p = &pixels[i];
        if (bgra)
            std::swap(p[0], p[2]);
        unsigned alpha = p[3];
        if (alpha == 0 || alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
    }
}

}  // namespace vexo
