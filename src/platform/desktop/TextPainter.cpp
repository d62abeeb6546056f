/*
 * Renders and measures text with Pango on cairo. Each call builds a fresh layout through
 * makeLayout, which sets the font family list, absolute size, weight and the wrap or ellipsis
 * policy chosen by width and maxLines. Drawing uses a layout made on the target cairo context,
 * while measuring uses a lazily built shared context so no surface is needed. draw turns an
 * attributed string's per-run colours into Pango attribute ranges over the joined text and paints
 * everything else in the style's colour.
 */
#include "platform/desktop/TextPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

namespace desktop {

namespace {

// Pango takes a comma-separated string as a family list, so fontconfig uses the first one
// installed.
constexpr const char* kFamily = "DejaVu Sans, Liberation Sans, Sans";

// These deleters let unique_ptr release the GObject, font description and attribute list handles
// on every return path.
struct ObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrListDeleter {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};

PangoWeight pangoWeight(ui::FontWeight weight)
{
    switch (weight) {
    case ui::FontWeight::Light: return PANGO_WEIGHT_LIGHT;
    case ui::FontWeight::Regular: return PANGO_WEIGHT_NORMAL;
    case ui::FontWeight::Medium: return PANGO_WEIGHT_MEDIUM;
    case ui::FontWeight::Semibold: return PANGO_WEIGHT_SEMIBOLD;
    case ui::FontWeight::Bold: return PANGO_WEIGHT_BOLD;
    }
    // Any weight not handled by the switch falls back to normal.
    return PANGO_WEIGHT_NORMAL;
}

// Layouts are made on a context of their own so measuring needs no surface.
PangoContext* sharedContext()
{
    // Built once on first use and never freed. Antialiasing is grey and metric hinting is off, so
    // measured widths are not snapped to whole pixels.
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

std::unique_ptr<PangoLayout, ObjectDeleter> makeLayout(cairo_t* cr, const std::string& text, const ui::Font& font,
    double width, int maxLines)
{
    // With a cairo context the layout takes that context's font options and transform, so drawn
    // text matches the target; without one it is used only for measuring.
    PangoLayout* layout = cr ? pango_cairo_create_layout(cr) : pango_layout_new(sharedContext());
    std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> description(pango_font_description_from_string(kFamily));
    // Absolute size is in Pango units, which are device units times PANGO_SCALE, so size 13
    // becomes 13312.
    pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
    pango_font_description_set_weight(description.get(), pangoWeight(font.weight));
    pango_layout_set_font_description(layout, description.get());
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    // A zero or negative width leaves the layout unbounded, with no wrap and no ellipsis.
    if (width > 0) {
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        // A value of 1 ellipsizes the end of a single line. A value of 0 wraps at words, breaking
        // inside a word only when that word alone is too wide, with no line limit.
        if (maxLines == 1) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        } else {
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            if (maxLines > 1) {
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                // A negative height caps the number of lines in each paragraph, so 3 allows three
                // lines and ellipsizes the last.
                pango_layout_set_height(layout, -maxLines);
            }
        }
    }
    return std::unique_ptr<PangoLayout, ObjectDeleter>(layout);
}

guint16 channel(double c)
{
    // Clamps a 0..1 component, then maps it to Pango's 16-bit range, so 0.5 gives 32767.
    return static_cast<guint16>(std::clamp(c, 0.0, 1.0) * 65535);
}

}  // namespace

void TextPainter::draw(cairo_t* cr, const std::string& text, const ui::Rect& rect, const TextStyle& style)
{
    ui::AttributedString attributed;
    attributed.append(text);
    draw(cr, attributed, rect, style);
}

void TextPainter::draw(cairo_t* cr, const ui::AttributedString& text, const ui::Rect& rect, const TextStyle& style)
{
    std::string plain = text.string();
    // Returns early, before any layout is built.
    if (plain.empty() || rect.isEmpty())
        return;
    auto layout = makeLayout(cr, plain, style.font, rect.width(), style.maxLines);
    pango_layout_set_alignment(layout.get(),
        style.align == TextAlign::Center ? PANGO_ALIGN_CENTER
                                         : (style.align == TextAlign::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT));

    std::unique_ptr<PangoAttrList, AttrListDeleter> attributes(pango_attr_list_new());
    // Attribute indices are UTF-8 byte offsets into the joined text, so start advances by each
    // run's byte size whether or not that run has a colour.
    guint start = 0;
    for (const auto& run : text.runs) {
        if (run.foregroundColor) {
            const auto& c = *run.foregroundColor;
            PangoAttribute* a = pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue));
            a->start_index = start;
            a->end_index = start + static_cast<guint>(run.text.size());
            pango_attr_list_insert(attributes.get(), a);
            // Opaque colours need no alpha attribute.
            if (c.alpha < 1) {
                PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(c.alpha));
                alpha->start_index = a->start_index;
                alpha->end_index = a->end_index;
                pango_attr_list_insert(attributes.get(), alpha);
            }
        }
        start += static_cast<guint>(run.text.size());
    }
    pango_layout_set_attributes(layout.get(), attributes.get());

    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    double y = rect.y();
    // Top keeps y at the rect's top. Center splits the spare height, so a 30-high rect holding
    // 18-high text moves down 6. Text taller than the rect moves up.
    if (style.verticalAlign == VerticalAlign::Center)
        y += (rect.height() - h) / 2;
    cairo_save(cr);
    // Sideways the text stays in its rectangle; up and down, ink that pokes
    // out of the line's box (a descender, an accent) still shows whole.
    double overhang = style.font.size * 0.3;
    // With size 10, the clip reaches 3 points above and 3 points below the rect.
    cairo_rectangle(cr, rect.x(), rect.y() - overhang, rect.width(), rect.height() + 2 * overhang);
    cairo_clip(cr);
    // Runs without their own colour attribute take this source colour.
    cairo_set_source_rgba(cr, style.color.red, style.color.green, style.color.blue, style.color.alpha);
    cairo_move_to(cr, rect.x(), y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

ui::Size TextPainter::measure(const std::string& text, const ui::Font& font, double width)
{
    // maxLines 0 means the text wraps at width with no line limit, so the height covers every
    // line.
    auto layout = makeLayout(nullptr, text, font, width, 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Logical extents measure the line boxes rather than the ink, and are converted from Pango
    // units back to points.
    return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

double TextPainter::advance(const std::string& text, const ui::Font& font)
{
    return measure(text, font).width;
}

}  // namespace desktop
