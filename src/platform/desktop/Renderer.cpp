#include "platform/desktop/Renderer.h"

#include "platform/desktop/CairoImage.h"
#include "platform/desktop/PathShapes.h"
#include "platform/desktop/PresentationPainter.h"
#include "platform/desktop/ViewPainter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

// A dark blue that stands out 3:1 and more against white and the light greys.
const ui::Color kFocusRing = ui::Color::rgba(0x1a / 255.0, 0x5f / 255.0, 0xb4 / 255.0);

void setColor(cairo_t* cr, const ui::Color& c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

bool clips(const ui::View& view)
{
    return view.clipsToBounds() || view.layer().masksToBounds() || dynamic_cast<const ui::ScrollView*>(&view);
}

// A view wholly outside what is being drawn, with nothing of its own that
// could reach in (subviews it does not clip), costs nothing: a long
// document's pages off screen are not drawn at all.
bool outsideClip(cairo_t* cr, const ui::View& view)
{
    if (!view.subviews().empty() && !clips(view))
        return false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    auto frame = view.frame();
    return frame.maxX() <= x1 || frame.x() >= x2 || frame.maxY() <= y1 || frame.y() >= y2;
}

}  // namespace

void Renderer::drawWindow(cairo_t* cr, ui::Window& window)
{
    window.layoutIfNeeded();
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (auto background = window.backgroundColor()) {
        setColor(cr, *background);
        cairo_paint(cr);
    }
    cairo_translate(cr, -window.bounds().x(), -window.bounds().y());
    for (const auto& subview : window.subviews()) {
        PresentationPainter::drawBehind(cr, *subview);
        drawView(cr, *subview);
    }
    // The keyboard's focus, over everything so that no clipping hides it.
    if (auto ring = window.keyboardFocus().focusRing()) {
        auto inner = ring->insetBy({ 1.5, 1.5, 1.5, 1.5 });
        PathShapes::roundedRect(cr, inner, 4);
        setColor(cr, kFocusRing);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

platform::Image Renderer::render(ui::Window& window, double scale)
{
    auto size = window.bounds().size;
    int width = std::max(1, static_cast<int>(size.width * scale + 0.5));
    int height = std::max(1, static_cast<int>(size.height * scale + 0.5));
    CairoImage::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!CairoImage::isUsable(surface.get()))
        return {};
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    drawWindow(cr, window);
    cairo_destroy(cr);
    return CairoImage::imageFromSurface(surface.get(), scale);
}

void Renderer::drawView(cairo_t* cr, ui::View& view)
{
    if (view.isHidden() || view.alpha() <= 0.01 || outsideClip(cr, view))
        return;
    auto frame = view.frame();
    auto bounds = view.bounds();
    const auto& layer = view.layer();
    double radius = std::min(layer.cornerRadius(), std::min(frame.width(), frame.height()) / 2);

    cairo_save(cr);
    cairo_translate(cr, frame.x(), frame.y());
    bool group = view.alpha() < 0.99;
    if (group)
        cairo_push_group(cr);

    {
        ui::Rect local(0, 0, frame.width(), frame.height());
        if (auto background = view.backgroundColor(); background && background->alpha > 0) {
            PathShapes::roundedRect(cr, local, radius);
            setColor(cr, *background);
            cairo_fill(cr);
        }
        ViewPainter::drawContent(cr, view);
        if (PresentationPainter::isAlertPanel(view))
            PresentationPainter::drawAlertPanel(cr, view);

        cairo_save(cr);
        if (clips(view)) {
            PathShapes::roundedRect(cr, local, radius);
            cairo_clip(cr);
        }
        cairo_translate(cr, -bounds.x(), -bounds.y());
        for (const auto& subview : view.subviews())
            drawView(cr, *subview);
        cairo_restore(cr);

        ViewPainter::drawOverlay(cr, view);
        if (layer.borderWidth() > 0) {
            double inset = layer.borderWidth() / 2;
            PathShapes::roundedRect(cr, local.insetBy({inset, inset, inset, inset}), std::max(0.0, radius - inset));
            setColor(cr, layer.borderColor());
            cairo_set_line_width(cr, layer.borderWidth());
            cairo_stroke(cr);
        }
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
    cairo_restore(cr);
}

}  // namespace desktop
