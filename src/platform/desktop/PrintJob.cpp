#include "platform/desktop/PrintJob.h"

#include "platform/base/Directories.h"
#include "platform/base/Image.h"
#include "platform/desktop/CairoImage.h"
#include "platform/ui/PrintPageRenderer.h"

#include <cairo-pdf.h>
#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace desktop {

namespace {

// A4 in points.
constexpr ui::Size kPage{595, 842};

}  // namespace

std::vector<std::string> PrintJob::printers()
{
    std::vector<std::string> names;
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        std::string name = dests[i].name;
        if (dests[i].is_default)
            names.insert(names.begin(), name);
        else
            names.push_back(name);
    }
    cupsFreeDests(count, dests);
    return names;
}

std::optional<std::string> PrintJob::writePdf(ui::PrintPageRenderer& renderer, const std::string& path,
    std::optional<std::pair<int, int>> pages)
{
    int count = renderer.numberOfPages();
    int first = pages ? std::max(0, pages->first) : 0;
    int last = pages ? std::min(count - 1, pages->second) : count - 1;
    if (count <= 0 || first > last)
        return "There are no pages to print.";
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), kPage.width, kPage.height);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf);
        return "The file cannot be written.";
    }
    cairo_t* cr = cairo_create(pdf);
    for (int i = first; i <= last; ++i) {
        if (auto image = renderer.drawPage(i, kPage); image && !image->isEmpty()) {
            auto surface = CairoImage::surfaceFromImage(*image);
            cairo_save(cr);
            cairo_scale(cr, kPage.width / image->width(), kPage.height / image->height());
            cairo_set_source_surface(cr, surface.get(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    if (!ok)
        return "The file cannot be written.";
    return std::nullopt;
}

std::optional<std::string> PrintJob::print(ui::PrintPageRenderer& renderer, const std::string& printer,
    std::optional<std::pair<int, int>> pages)
{
    std::string path = platform::Directories::temporary() + "/print-" + std::to_string(getpid()) + ".pdf";
    if (auto error = writePdf(renderer, path, pages))
        return error;
    int job = cupsPrintFile(printer.c_str(), path.c_str(), "Orvanta", 0, nullptr);
    std::remove(path.c_str());
    if (job == 0)
        return std::string(cupsLastErrorString());
    return std::nullopt;
}

}  // namespace desktop
